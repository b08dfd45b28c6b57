// The web page around the device screen, for what a web program shows
// beside it. Only the web host defines it.
#ifndef TIPSOGRAPH_PLATFORM_WEB_PAGE_H
#define TIPSOGRAPH_PLATFORM_WEB_PAGE_H

namespace platform::web {

// Shows a line of text under the screen, in place of the one before. Any
// thread; it never waits for the page. The text is copied: utf8 may go as
// soon as this returns.
void ShowBesideScreen(const char* utf8);

}  // namespace platform::web

#endif
