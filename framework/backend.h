// SPDX-License-Identifier: GPL-3.0-or-later
// What the framework needs from a window system: one window showing the framebuffer, its input
// as messages, cursors, message boxes, fonts, files and a sound device. backends/sdl/ serves
// the real program, backends/web/ the page, backends/headless/ the tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/accessible_items.h"
#include "framework/capture_device.h"
#include "framework/file_system.h"
#include "framework/font_engine.h"
#include "framework/geometry.h"
#include "framework/messages.h"
#include "framework/resources.h"
#include "framework/sound_device.h"
#include "framework/surface.h"

class CWnd;

class CBackend {
public:
    virtual ~CBackend() = default;

    // The whole command line: argv joined by single blanks.
    virtual std::string CommandLine() const = 0;
    virtual CFontEngine& Fonts() = 0;
    virtual CFileSystem& Files() = 0;
    // The default output device, opened at the first call and kept until the backend ends;
    // null when there is none.
    virtual CSoundDevice* SoundDevice() = 0;

    // Opens the main window with a client area of the given size; false when there is no
    // display to open it on.
    virtual bool OpenWindow(CSize client) = 0;
    virtual void CloseWindow() = 0;
    virtual void SetIcon(const CSurface* icon, bool big) = 0;
    // The main window's title in UTF-8, for panels and window lists: the window has no caption
    // bar to show it.
    virtual void SetTitle(std::string_view utf8) = 0;
    virtual bool IsIconic() const = 0;
    // Shows the picture over the whole screen, centred on black at the largest scale that fits,
    // or back in its window. A backend without a screen of its own to fill keeps its place.
    virtual void SetFullscreen(bool fullscreen) = 0;
    virtual bool IsFullscreen() const = 0;

    // The next input message. With wait, blocks until there is one; returns false when there is
    // none (without wait), or when the window system has gone away.
    virtual bool NextMessage(CMessage& message, bool wait) = 0;
    // Shows what changed of the framebuffer.
    virtual void Present(const CSurface& screen, const CRect& changed) = 0;
    // While on, a wait of NextMessage also ends at each frame the display is ready for, with
    // WM_FRAME (never more than one waiting), so that what moves by itself (the playhead) keeps
    // the display's pace; off, the waits are for input alone.
    virtual void RequestFrames(bool on) { (void)on; }
    virtual void SetCursor(CursorHandle cursor) = 0;
    // CSS pixels per client pixel where fingers touch the picture (a CSS pixel is about a
    // quarter of a millimetre on any screen); 1 where nothing is touched.
    virtual double TouchScale() const = 0;
    // Something for a screen reader to say now, politely (the program's 8-bit text): a static
    // text's new words, a step of the user's (framework/accessible_items.h).
    virtual void AnnounceText(std::string_view) {}
    // The window's accessible items, whole, each time they changed (framework/accessible_items.h).
    virtual void SetAccessibleItems(const CAccessibleItems& items) { (void)items; }
    // An Alt letter (upper case) that the platform keeps for itself, as a browser keeps Alt+D for
    // its address bar: no button of the program's takes it there.
    virtual bool KeepsAltKey(char key) const {
        (void)key;
        return false;
    }

    // The user's login name, which keeps each user's work apart in a shared class folder; empty
    // where there is none.
    virtual std::string LoginName() const { return {}; }

    // The release of every mouse button held, at the pointer's last known place, as the next
    // input (framework/held_buttons.h): the framework asks for it as a box takes the input, a
    // backend when its window loses the pointer or the focus.
    virtual void ReleaseHeldButtons() {}
    // A modal box owned by the window with the text, the caption and one OK button; returns
    // IDOK when closed.
    virtual int MessageBox(CWnd& owner, std::string_view text, std::string_view caption,
                           std::uint32_t type) = 0;

    // The microphone, opened now (asking the user where the platform asks); null when there is
    // none or it is refused, with the reason in Italian where the platform knows one.
    virtual std::unique_ptr<CCaptureDevice> OpenCapture(std::string& error);

    // A resource the build left beside the program rather than in it (the browser fetches the
    // scenes' pictures from its site when one is shown); empty where there is none.
    virtual std::vector<std::uint8_t> SiteFile(std::string_view path) {
        (void)path;
        return {};
    }
};
