// SIGINT, SIGTERM and SIGHUP as the close command of the process's main
// window, so that a program ends the normal way and saves what it keeps.
// The start-up code turns this on before the program runs; a program with
// a main of its own (a test's helper) turns it on itself.
#ifndef TIPSOGRAPH_PLATFORM_SIGNALS_H
#define TIPSOGRAPH_PLATFORM_SIGNALS_H

namespace platform::signals {

// From now on; calling it again changes nothing. A signal the process was
// started ignoring (nohup) stays ignored.
void Install();

}  // namespace platform::signals

#endif
