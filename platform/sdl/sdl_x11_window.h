// What a window needs on X11 beyond what SDL sets: its class, by which a taskbar and a desktop
// entry name it, and a title that does not depend on the C library's locale.
#pragma once

#include <string>

struct SDL_Window;

// Sets WM_CLASS's res_name and res_class to the name; nothing on any other video driver.
void SetX11WindowClass(SDL_Window* window, const char* name);

// Sets _NET_WM_NAME (UTF-8) and WM_NAME (the same, converted to Latin-1 as ICCCM has it, a '-'
// for what Latin-1 lacks). SDL's own setting converts through the locale first and leaves
// _NET_WM_NAME empty in the "C" locale the program runs in. False on any other video driver.
bool SetX11WindowTitle(SDL_Window* window, const std::string& utf8);
