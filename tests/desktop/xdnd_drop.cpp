// SPDX-License-Identifier: GPL-3.0-or-later
// Drops a file on a window as a file manager does, by the X drag-and-drop protocol (XDND): the
// window is offered text/uri-list at a point, and when it accepts, the drop; it then asks this
// tool for the data and says when it has finished. For the tests, which have no file manager.
//
//   xdnd_drop WINDOW X Y PATH    (WINDOW in decimal, X Y on the screen)
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr long kVersion = 5;

Atom Intern(Display* display, const char* name) {
    return XInternAtom(display, name, False);
}

void SendClient(Display* display, Window target, Atom type, long a, long b, long c, long d,
                long e) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    long* l = event.xclient.data.l;
    l[0] = a, l[1] = b, l[2] = c, l[3] = d, l[4] = e;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

// The path as a file: URI, each byte outside the unreserved set escaped.
std::string FileUri(const std::string& path) {
    std::string uri = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) ||
            std::string("/-._~").find(static_cast<char>(c)) != std::string::npos) {
            uri += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        }
    }
    return uri + "\r\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: xdnd_drop WINDOW X Y PATH\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "xdnd_drop: no display\n");
        return 1;
    }
    const Window target = std::strtoul(argv[1], nullptr, 10);
    const long x = std::atol(argv[2]), y = std::atol(argv[3]);
    const std::string data = FileUri(argv[4]);
    const Window source =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = Intern(display, "XdndSelection");
    const Atom uriList = Intern(display, "text/uri-list");
    const Atom copy = Intern(display, "XdndActionCopy");
    XSetSelectionOwner(display, selection, source, CurrentTime);

    SendClient(display, target, Intern(display, "XdndEnter"), static_cast<long>(source),
               kVersion << 24, static_cast<long>(uriList), 0, 0);
    SendClient(display, target, Intern(display, "XdndPosition"), static_cast<long>(source), 0,
               (x << 16) | y, CurrentTime, static_cast<long>(copy));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool dropped = false;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!XPending(display)) {
            pollfd wait{ConnectionNumber(display), POLLIN, 0};
            poll(&wait, 1, 100);  // wakes now and then to look at the deadline
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ClientMessage &&
            event.xclient.message_type == Intern(display, "XdndStatus") && !dropped) {
            if (!(event.xclient.data.l[1] & 1)) {
                std::fprintf(stderr, "xdnd_drop: the window refused the drop\n");
                return 1;
            }
            SendClient(display, target, Intern(display, "XdndDrop"), static_cast<long>(source), 0,
                       CurrentTime, 0, 0);
            dropped = true;
        } else if (event.type == SelectionRequest) {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XChangeProperty(display, request.requestor, request.property, request.target, 8,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(data.data()),
                            static_cast<int>(data.size()));
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.property = request.property;
            reply.xselection.time = request.time;
            XSendEvent(display, request.requestor, False, NoEventMask, &reply);
            XFlush(display);
        } else if (event.type == ClientMessage &&
                   event.xclient.message_type == Intern(display, "XdndFinished")) {
            XCloseDisplay(display);
            return 0;
        }
    }
    std::fprintf(stderr, "xdnd_drop: the window did not finish the drop in time\n");
    return 1;
}
