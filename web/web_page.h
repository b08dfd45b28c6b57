// The web page around the device screen, for what a web program shows
// beside it and keeps in the page's own storage. Only the web host defines
// it.
#ifndef TIPSOGRAPH_WEB_WEB_PAGE_H
#define TIPSOGRAPH_WEB_WEB_PAGE_H

#include <cstdint>

namespace platform::web {

// Shows a line of text under the screen, in place of the one before. Any
// thread; it never waits for the page. The text is copied: utf8 may go as
// soon as this returns.
void ShowBesideScreen(const char* utf8);

// The log on the screen in numbers, for the page's words and its buttons
// over the controls: count values, copied, in the order and under the names
// that the program's description gives them. Any thread; it never waits for
// the page.
void ShowLog(const int32_t* values, int count);

// The panel's next drink, kept in the page's own storage (not in the
// program's registry) for the next start. Any thread; it never waits for
// the page.
void KeepPanel(int32_t timeMinutes, int32_t grams, int32_t withMeal);

// The panel's values that an earlier run kept: false when there are none,
// or none that read as three 32-bit numbers. Called as the program starts,
// off the page's thread, which it waits for.
bool KeptPanel(int32_t* timeMinutes, int32_t* grams, int32_t* withMeal);

// What the page's own controls beside the screen ask of the log.
enum class PageRequestKind : int32_t {
  kDrink = 0,       // a drink of `grams` at the clock's minute `value` (0 to 1439)
  kNewEvening = 1,  // RESET
  kSex = 2,         // the person's sex: `value`
  kWeight = 3,      // the person's weight: `value` kg
  kLimit = 4,       // the limit: `value` mg/L
};

struct PageRequest {
  PageRequestKind kind;
  int32_t value;
  int32_t grams;
};

// The page's oldest request not yet taken, once the screen's input that
// the page sent before it has been handled, so that requests and taps
// reach the log in the order the page made them: false when none is due.
// Called as a frame takes its copy of the log, with the log's lock held;
// it never waits for the page.
bool TakePageRequest(PageRequest* request);

// The limit in mg/L that the page keeps for the next start: false when it
// keeps none. Called as the program starts, off the page's thread, which
// it waits for.
bool KeptLimit(int32_t* limit);

}  // namespace platform::web

#endif
