// The program's description for the page (description.h), which reads it
// once its screen is open.
#include <emscripten.h>

#include "description.h"

extern "C" EMSCRIPTEN_KEEPALIVE const char* tipsograph_web_description() {
  return ProgramDescription().c_str();
}
