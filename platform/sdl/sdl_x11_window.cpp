// The X11 class hint, set on the window SDL made: SDL's own comes from the executable's file
// name, which a launcher or a renamed copy changes.
#include "platform/sdl/sdl_x11_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>

#include <string>

void SetX11WindowClass(SDL_Window* window, const char* name) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    std::string text(name);  // Xlib takes non-const strings
    XClassHint hint{text.data(), text.data()};
    XSetClassHint(info.info.x11.display, info.info.x11.window, &hint);
}
