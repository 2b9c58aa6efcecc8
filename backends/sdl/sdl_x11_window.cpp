// SPDX-License-Identifier: GPL-3.0-or-later
// The X11 class hint and title, set on the window SDL made: SDL's own class comes from the
// executable's file name, which a launcher or a renamed copy changes, and its title from the
// locale; and the fullscreen state asked of the window manager as the desktop's conventions
// (EWMH) have it.
#include "backends/sdl/sdl_x11_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <string>

#include "framework/program_text.h"

namespace {

bool X11Window(SDL_Window* window, Display*& display, Window& x11) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    display = info.info.x11.display;
    x11 = info.info.x11.window;
    return true;
}

// ICCCM's STRING is Latin-1: a '-' for each character it lacks.
std::string Latin1(const std::string& utf8) {
    std::string text;
    for (std::size_t at = 0; at < utf8.size();) {
        const Utf8Character c = DecodeUtf8(utf8, at);
        text += c.code <= 0xFF ? static_cast<char>(c.code) : '-';
        at += c.length;
    }
    return text;
}

}  // namespace

bool SetX11WindowTitle(SDL_Window* window, const std::string& utf8) {
    Display* display = nullptr;
    Window x11 = 0;
    if (!X11Window(window, display, x11))
        return false;
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8String = XInternAtom(display, "UTF8_STRING", False);
    XChangeProperty(display, x11, name, utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()),
                    static_cast<int>(utf8.size()));
    const std::string latin1 = Latin1(utf8);
    XChangeProperty(display, x11, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(latin1.data()),
                    static_cast<int>(latin1.size()));
    XFlush(display);
    return true;
}

void SetX11WindowClass(SDL_Window* window, const char* name) {
    Display* display = nullptr;
    Window x11 = 0;
    if (!X11Window(window, display, x11))
        return;
    std::string text(name);  // Xlib takes non-const strings
    XClassHint hint{text.data(), text.data()};
    XSetClassHint(display, x11, &hint);
}

void RequestX11Fullscreen(SDL_Window* window, bool fullscreen) {
    Display* display = nullptr;
    Window x11Window = 0;
    if (!X11Window(window, display, x11Window))
        return;
    Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    Atom full = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    if (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) {
        // A shown window asks the window manager, which owns its state now.
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = x11Window;
        e.xclient.message_type = state;
        e.xclient.format = 32;
        e.xclient.data.l[0] = fullscreen ? 1 : 0;  // add or remove
        e.xclient.data.l[1] = static_cast<long>(full);
        e.xclient.data.l[3] = 1;  // asked by an application
        XSendEvent(display, DefaultRootWindow(display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &e);
    } else if (fullscreen) {
        // One not shown yet carries the state it is to be shown in.
        XChangeProperty(display, x11Window, state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&full), 1);
    } else {
        XDeleteProperty(display, x11Window, state);
    }
    XFlush(display);
}
