// SPDX-License-Identifier: GPL-3.0-or-later
// What a window needs on X11 beyond what SDL sets: its class, by which a taskbar and a desktop
// entry name it, a title that does not depend on the C library's locale, and the window
// manager's fullscreen state.
#pragma once

#include <string>

struct SDL_Window;

// Sets WM_CLASS's res_name and res_class to the name; nothing on any other video driver.
void SetX11WindowClass(SDL_Window* window, const char* name);

// Sets _NET_WM_NAME (UTF-8) and WM_NAME (the same, converted to Latin-1 as ICCCM has it, a '-'
// for what Latin-1 lacks). SDL's own setting converts through the locale first and leaves
// _NET_WM_NAME empty in the "C" locale the program runs in. False on any other video driver.
bool SetX11WindowTitle(SDL_Window* window, const std::string& utf8);

// Asks the window manager to show the window over the whole screen, above its panels, or no
// longer; nothing where there is none (the caller moves and sizes the window itself) or on any
// other video driver.
void RequestX11Fullscreen(SDL_Window* window, bool fullscreen);
