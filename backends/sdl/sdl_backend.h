// SPDX-License-Identifier: GPL-3.0-or-later
// The real backend: one borderless SDL window showing the framework's framebuffer inside a
// drawn border, as large as the display has room for (or over the whole screen), its input as the
// framework's messages, cursors, icons, the framework's own message boxes, fonts through SDL2_ttf
// and fontconfig. Only SDL's type names appear here.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backends/sdl/sdl_accessibility.h"
#include "backends/sdl/sdl_present.h"
#include "framework/backend.h"
#include "framework/click_counter.h"
#include "framework/held_buttons.h"

struct SDL_Window;
struct SDL_Cursor;
typedef union SDL_Event SDL_Event;

class CSdlBackend final : public CBackend, private CSdlAccessibility::CHost {
public:
    CSdlBackend(int argc, char** argv);
    ~CSdlBackend() override;
    CSdlBackend(const CSdlBackend&) = delete;
    CSdlBackend& operator=(const CSdlBackend&) = delete;

    // Whether there is a display to show windows on: SDL's video starts, on x11 or wayland
    // (or on whatever driver SDL_VIDEODRIVER names on purpose).
    bool HasDisplay();

    std::string CommandLine() const override { return m_commandLine; }
    CFontEngine& Fonts() override { return *m_fonts; }
    CFileSystem& Files() override;
    CSoundDevice* SoundDevice() override;
    bool OpenWindow(CSize client) override;
    void CloseWindow() override;
    void SetIcon(const CSurface* icon, bool big) override;
    void SetTitle(std::string_view utf8) override;
    bool IsIconic() const override;
    void SetFullscreen(bool fullscreen) override;
    bool IsFullscreen() const override { return m_fullscreen; }
    bool NextMessage(CMessage& message, bool wait) override;
    void RequestFrames(bool on) override;
    void Present(const CSurface& screen, const CRect& changed) override;
    void SetCursor(CursorHandle cursor) override;
    double TouchScale() const override { return 1; }  // no fingers: the mouse only
    void ReleaseHeldButtons() override;
    int MessageBox(CWnd& owner, std::string_view text, std::string_view caption,
                   std::uint32_t type) override;
    std::string LoginName() const override;
    std::unique_ptr<CCaptureDevice> OpenCapture(std::string& error) override;
    void AnnounceText(std::string_view text) override;
    void SetAccessibleItems(const CAccessibleItems& items) override;

    struct WindowDeleter {
        void operator()(SDL_Window* window) const;
    };
    struct CursorDeleter {
        void operator()(SDL_Cursor* cursor) const;
    };
    using Window = std::unique_ptr<SDL_Window, WindowDeleter>;
    using Cursor = std::unique_ptr<SDL_Cursor, CursorDeleter>;

private:
    // SDL's video, started at the first need and ended with the backend.
    class CVideo {
    public:
        ~CVideo();
        bool Start();

    private:
        enum class State { NotTried, Running, Failed } m_state = State::NotTried;
    };

    // The accessibility's host: what a screen reader asks of the program, where a part of the
    // client area is on the screen, and the loop's wake.
    void PostMessage(const CMessage& message) override { m_pending.push_back(message); }
    CRect ScreenRect(const CRect& client) const override;
    void Wake() override;
    // Waits for the next event (at most timeout milliseconds, -1 for no limit), GLib's main
    // context dispatched meanwhile where it runs.
    bool WaitSdlEvent(SDL_Event& event, int timeout);
    // The wake event, registered at the first need; 0 where SDL has none left.
    std::uint32_t WakeEvent();

    // Turns one SDL event into the messages it means (none, one, or the releases that focus
    // loss implies) at the end of m_pending.
    void Translate(const SDL_Event& event);
    // Waits for the next event; false with a frame's WM_FRAME queued instead, or when the wait
    // failed (m_quit).
    bool WaitEvent(SDL_Event& event);
    std::uint32_t KeyStateFlags(std::uint32_t buttons) const;
    // Chooses the window's scale for the display and returns the window's frame.
    CRect PlaceWindow(CSize client);
    // Shows the picture on the window at its present size: filling it, or in fullscreen at the
    // largest scale that fits, centred.
    void UpdatePresentation();
    // The client point under a window pixel.
    CPoint ClientPoint(std::int32_t x, std::int32_t y) const;
    // Puts the framebuffer and the border on the window again, as after an expose.
    void Redraw();
    // Shows the window with its first picture, and gives it the keyboard.
    void ShowOnce();
    static void TakeFocus(SDL_Window* window);
    void ApplyIcon();
    SDL_Cursor* CursorFor(CursorHandle cursor);
    Cursor ScaledCursor(const CCursorImage& cursor) const;

    std::string m_commandLine;
    std::string m_title;
    CVideo m_video;  // first member: SDL ends after everything that uses it
    std::unique_ptr<CFontEngine> m_fonts;
    std::map<const CCursorImage*, Cursor> m_imageCursors;
    std::map<SystemCursor, Cursor> m_systemCursors;
    SDL_Cursor* m_shownCursor = nullptr;
    Window m_window;
    std::uint32_t m_windowId = 0;
    CSize m_client;
    CPresentation m_presentation;  // the picture on the window
    double m_scale = 1;            // the picture's scale, which boxes and cursors share
    bool m_fullscreen = false;
    CRect m_windowed;                    // the window's frame before it went fullscreen
    std::vector<ColourValue> m_staging;  // working memory of the present
    bool m_shown = false;
    const CSurface* m_screen = nullptr;  // the framebuffer last presented, while the window lives
    const CSurface* m_icon = nullptr;
    bool m_bigIcon = false;
    CHeldButtons m_buttons;
    CClickCounter m_clicks;
    std::deque<CMessage> m_pending;
    std::uint64_t m_framePeriod = 0;  // in SDL's counter; 0 while no frames are asked for
    std::uint64_t m_nextFrame = 0;
    bool m_quit = false;  // SDL's wait failed: the window system has gone
    // The modifiers as of the last key event taken: SDL's own state is already past every event
    // of the batch it read, so a Control released just after a click would be missed by it.
    std::uint16_t m_keyMods = 0;
    std::uint32_t m_wakeEvent = 0;  // the microphone's and GLib's SDL event, see WakeEvent
    CAccessibleItems m_items;       // as the program last described them
    std::unique_ptr<CSdlAccessibility> m_accessibility;  // null without a session bus
    bool m_soundOpened = false;
    std::unique_ptr<CSoundDevice> m_sound;  // last member: the device stops before SDL ends
};
