// The screen's controls for the page, which lays a named button over each:
// their rectangles from the program's own layout table, in the order the
// page names them.
#include <emscripten.h>

#include <cstdint>

#include "estimator/ScreenLayout.h"

namespace {

constexpr int kFixed = 12;
constexpr int kValues = 1 + 4 * (kFixed + 2 * kMaxDrinks);

struct LayoutNumbers {
  int32_t values[kValues];
};

constexpr LayoutNumbers MakeNumbers() {
  const ScreenLayout& l = kScreenLayout;
  const RECT fixed[kFixed] = {l.maleButton, l.femaleButton, l.weightUp,   l.weightDown,
                              l.resetButton, l.closeButton, l.timeUp,     l.timeDown,
                              l.gramsUp,    l.gramsDown,   l.mealToggle, l.addButton};
  LayoutNumbers numbers{};
  int n = 0;
  numbers.values[n++] = kValues - 1;
  auto put = [&](const RECT& r) {
    numbers.values[n++] = r.left;
    numbers.values[n++] = r.top;
    numbers.values[n++] = r.right;
    numbers.values[n++] = r.bottom;
  };
  for (const RECT& r : fixed) put(r);
  for (const RECT& r : l.rowDelete) put(r);
  for (const RECT& r : l.rowEdit) put(r);
  return numbers;
}

constexpr LayoutNumbers kNumbers = MakeNumbers();

}  // namespace

// The count of values, then left, top, right, bottom of the man, the woman,
// the weight's up and down, RESET, close, the clock's up and down, the
// glass's up and down, the meal square, add, each row's delete, each row's
// pencil.
extern "C" EMSCRIPTEN_KEEPALIVE const int32_t* tipsograph_web_layout() {
  return kNumbers.values;
}
