// What a window needs on X11 beyond what SDL sets: its class, by which a taskbar and a desktop
// entry name it.
#pragma once

struct SDL_Window;

// Sets WM_CLASS's res_name and res_class to the name; nothing on any other video driver.
void SetX11WindowClass(SDL_Window* window, const char* name);
