// SPDX-License-Identifier: GPL-3.0-or-later
// A guard against one harmless X11 protocol error that would otherwise end the program.
#pragma once

// Call before SDL's video starts, so that SDL's own handler, which it installs then, passes
// errors on to this one and keeps it to the end of SDL_Quit. SDL wakes its event wait with a
// message sent over a second connection to the window it waits on; when that window has just
// been destroyed (a message box closing, the window at exit) the server answers BadWindow, and
// Xlib's default handler would print it and exit with status 1. Only that error is ignored;
// any other goes on to Xlib's default handler as before.
void IgnoreStaleWakeupErrors();
