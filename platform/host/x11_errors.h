// See x11_errors.cpp.
#ifndef TIPSOGRAPH_PLATFORM_HOST_X11_ERRORS_H
#define TIPSOGRAPH_PLATFORM_HOST_X11_ERRORS_H

namespace platform::host {

// From now on, for the whole process (the handler is Xlib's, one for every
// connection). Called before SDL's video starts.
void IgnoreLateWakeupErrors();

}  // namespace platform::host

#endif
