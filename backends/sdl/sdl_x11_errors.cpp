// SPDX-License-Identifier: GPL-3.0-or-later
// The X11 error filter: BadWindow from a wakeup sent to a window already gone is dropped.
#include "backends/sdl/sdl_x11_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace {

int FilterError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent)
        return 0;
    // Xlib's default handler, found by installing it for a moment: no handler is kept in a
    // variable. SDL's own handler, replaced here, only restores display modes, which this
    // program never changes.
    XSetErrorHandler(nullptr);
    const XErrorHandler fallback = XSetErrorHandler(FilterError);
    return fallback(display, error);
}

}  // namespace

void IgnoreStaleWakeupErrors() {
    XSetErrorHandler(FilterError);
}
