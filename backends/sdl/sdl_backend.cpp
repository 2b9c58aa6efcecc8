// SPDX-License-Identifier: GPL-3.0-or-later
// The real backend on SDL2.
//
// Implemented: the borderless window, its drawn black border around the 800 x 601 client area,
// centred in the display's usable area (top-left where it does not fit), with a taskbar entry,
// the icon, its title and the X11 class "quorvel"; the keyboard focus taken when the window first
// shows, on a click and when a message box closes, so that keys reach it with no window manager;
// the whole window, border included, shown at the picture's scale (framework/picture_scale.h):
// the largest that fits the usable area, or what --scale or QUORVEL_SCALE asks for up to that,
// exact blocks at whole factors and the sharp rule between them; fullscreen (F11, --fullscreen):
// the window over the whole display, the picture centred on black at the scale that fits, with
// or without a window manager; presenting the changed part of the framebuffer through the
// window surface, and re-presenting on expose without asking the program; an event-driven loop
// (SDL_WaitEvent, no polling); mouse messages in client coordinates (the window pixel's centre
// mapped back through the scale) with key-state flags and double clicks (the framework's count:
// within 2 client pixels and 500 ms, however long the run), the click that focuses the window
// included; the pointer held from press to release, the release delivered wherever it happens,
// and delivered at the last known point when the window loses the focus, is hidden or
// minimised, or a message box opens; Enter, Esc, F1, F10, F11, Space, Tab, the arrows, Home,
// End, Delete, Backspace, Menu, the + and - keys by their place, letters and digits, with Alt,
// Control and Shift, pressed (repeats marked as such: the framework decides which keys take
// them) and released; quit
// and close as WM_CLOSE (SDL's signal handlers off); the program's cursors and the framework's own
// arrow and west-east cursors at the picture's scale with their hot spots; the framework's own
// modal message box (one OK button, whatever the type), at the picture's scale; a file dropped on
// any of its windows as WM_DROPFILES; the microphone through sdl_capture_device, its progress as
// WM_CAPTURE; the no-display check; the user's login name, for the kept work; while frames are
// asked for (the playhead), waits that also end at the display's next frame, by its refresh rate
// (60 Hz where SDL does not know it).
// Missing on purpose: moves outside the client area (also while a button is held: only the
// release comes from there), the middle button's own messages (it shows in MK_MBUTTON only), the
// mouse wheel, text input and IME, resizing by the user, several displays (the window goes on
// the first), a grab that another client takes without taking the focus (SDL does not report
// it).
#include "backends/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "backends/sdl/sdl_capture_device.h"
#include "backends/sdl/sdl_font_engine.h"
#include "backends/sdl/sdl_present.h"
#include "backends/sdl/sdl_sound_device.h"
#include "backends/sdl/sdl_x11_errors.h"
#include "backends/sdl/sdl_x11_window.h"
#include "framework/gdi.h"
#include "framework/picture_scale.h"
#include "framework/program_text.h"
#include "framework/system_cursors.h"
#include "framework/wnd.h"
#include "posix/login_name.h"

namespace {

// The class of every window of the program, which a taskbar and the desktop entry know it by.
constexpr const char* WINDOW_CLASS = "quorvel";
constexpr ColourValue BOX_BACKGROUND = RGB(255, 255, 255);
constexpr ColourValue BOX_TEXT = RGB(0, 0, 0);
constexpr ColourValue BUTTON_FACE = RGB(232, 232, 232);

// The mouse buttons that become messages: SDL's button and the framework's.
struct SdlButton {
    Uint8 button;
    const CMouseButton& mouse;
};
constexpr SdlButton BUTTONS[] = {
    {SDL_BUTTON_LEFT, MOUSE_BUTTONS[0]},
    {SDL_BUTTON_RIGHT, MOUSE_BUTTONS[1]},
};

const SdlButton* FindButton(Uint8 button) {
    for (const SdlButton& b : BUTTONS)
        if (b.button == button)
            return &b;
    return nullptr;
}

struct KeyCode {
    SDL_Keycode sdl;
    std::uint32_t key;
};
constexpr KeyCode KEYS[] = {
    {SDLK_RETURN, VK_RETURN}, {SDLK_KP_ENTER, VK_RETURN},  {SDLK_ESCAPE, VK_ESCAPE},
    {SDLK_F1, VK_F1},         {SDLK_F10, VK_F10},          {SDLK_F11, VK_F11},
    {SDLK_SPACE, VK_SPACE},   {SDLK_TAB, VK_TAB},          {SDLK_BACKSPACE, VK_BACK},
    {SDLK_DELETE, VK_DELETE}, {SDLK_HOME, VK_HOME},        {SDLK_END, VK_END},
    {SDLK_LEFT, VK_LEFT},     {SDLK_RIGHT, VK_RIGHT},      {SDLK_UP, VK_UP},
    {SDLK_DOWN, VK_DOWN},     {SDLK_APPLICATION, VK_APPS}, {SDLK_MENU, VK_APPS},
};

// The keys that carry + and -, by their place: the keypad's, and the main row's on the layouts
// of Italy, Germany and Spain (right of P and of the full stop's key) and of the United States
// and the United Kingdom (the two right of 0). The place's other character does nothing.
struct ScancodeKey {
    SDL_Scancode scancode;
    std::uint32_t key;
};
constexpr ScancodeKey PLACED_KEYS[] = {
    {SDL_SCANCODE_KP_PLUS, VK_ADD},      {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT},
    {SDL_SCANCODE_RIGHTBRACKET, VK_ADD}, {SDL_SCANCODE_SLASH, VK_SUBTRACT},
    {SDL_SCANCODE_EQUALS, VK_ADD},       {SDL_SCANCODE_MINUS, VK_SUBTRACT},
};

// The framework's key code for SDL's, or 0 for a key the program has no use for.
std::uint32_t KeyFor(const SDL_Keysym& keysym) {
    for (const ScancodeKey& k : PLACED_KEYS)
        if (k.scancode == keysym.scancode)
            return k.key;
    const SDL_Keycode sym = keysym.sym;
    for (const KeyCode& k : KEYS)
        if (k.sdl == sym)
            return k.key;
    if (sym >= SDLK_a && sym <= SDLK_z)
        return static_cast<std::uint32_t>('A' + (sym - SDLK_a));
    if (sym >= SDLK_0 && sym <= SDLK_9)
        return static_cast<std::uint32_t>('0' + (sym - SDLK_0));
    return 0;
}

// The modifiers held with a key, and whether it is the key's automatic repeat.
std::uint32_t KeyFlagsFor(const SDL_KeyboardEvent& key) {
    const Uint16 mods = key.keysym.mod;
    return ((mods & KMOD_ALT) ? KEY_ALT : 0u) | ((mods & KMOD_CTRL) ? KEY_CONTROL : 0u) |
           ((mods & KMOD_SHIFT) ? KEY_SHIFT : 0u) | (key.repeat ? KEY_REPEAT : 0u);
}

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// An image with its alpha as an SDL surface (icons and cursors).
Surface ImageWithAlpha(const CSurface& image) {
    Surface s(SDL_CreateRGBSurfaceWithFormat(0, image.Width(), image.Height(), 32,
                                             SDL_PIXELFORMAT_ARGB8888));
    if (!s)
        return s;
    SDL_LockSurface(s.get());
    for (std::int32_t y = 0; y < s->h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (std::int32_t x = 0; x < s->w; ++x) {
            const ColourValue c = image.At(x, y);
            row[x] = (Uint32{image.AlphaAt(x, y)} << 24) | (Uint32{GetRValue(c)} << 16) |
                     (Uint32{GetGValue(c)} << 8) | GetBValue(c);
        }
    }
    SDL_UnlockSurface(s.get());
    return s;
}

// A length of the picture's at the scale, in whole window pixels.
std::int32_t Scaled(std::int32_t length, double scale) {
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(length * scale)));
}

// Puts part of a framebuffer (and of its border) on a window as the presentation places it, and
// shows that part.
void Blit(SDL_Window* window, const CSurface& screen, const CRect& part,
          const CPresentation& presentation, std::vector<ColourValue>& staging) {
    const CRect shown = presentation.Present(screen, part, SDL_GetWindowSurface(window), staging);
    if (shown.IsRectEmpty())
        return;
    const SDL_Rect r{shown.left, shown.top, shown.Width(), shown.Height()};
    SDL_UpdateWindowSurfaceRects(window, &r, 1);
}

// The wake event's codes: the microphone has more, or GLib has something to dispatch.
constexpr Sint32 WAKE_CAPTURE = 0, WAKE_GLIB = 1;

// Layout of a message box, in its own client pixels.
constexpr std::int32_t BOX_MARGIN = 20;
constexpr std::int32_t BOX_MIN_WIDTH = 220;
constexpr std::int32_t BOX_TEXT_WIDTH = 380;  // wrapping width of the text
constexpr CSize BOX_BUTTON{75, 23};

bool IsBoxKey(SDL_Keycode sym) {
    return sym == SDLK_RETURN || sym == SDLK_KP_ENTER || sym == SDLK_ESCAPE || sym == SDLK_SPACE;
}

}  // namespace

void CSdlBackend::WindowDeleter::operator()(SDL_Window* window) const {
    SDL_DestroyWindow(window);
}
void CSdlBackend::CursorDeleter::operator()(SDL_Cursor* cursor) const {
    SDL_FreeCursor(cursor);
}

CSdlBackend::CVideo::~CVideo() {
    if (m_state == State::Running)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

bool CSdlBackend::CVideo::Start() {
    if (m_state != State::NotTried)
        return m_state == State::Running;
    m_state = State::Failed;
    // The click that brings the window to the front is a click like any other (SDL drops it
    // by default on X11), so that no press of the child's is lost.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The window surface is a shared-memory image on X11: no GPU context to start.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Only the drivers of a real display are tried, unless one is named on purpose: with no
    // display SDL would fall back to its invisible "offscreen" driver, and its wayland attempt
    // without a session prints to standard error.
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (!(chosen && *chosen))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, std::getenv("WAYLAND_DISPLAY") ? "x11,wayland" : "x11");
    IgnoreStaleWakeupErrors();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool real =
        driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
    if (!real && !(chosen && *chosen)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // The program reads keys, never text: no input method is needed.
    SDL_StopTextInput();
    m_state = State::Running;
    return true;
}

CSdlBackend::CSdlBackend(int argc, char** argv) : m_fonts(CreateSdlFontEngine()) {
    // SIGINT and SIGTERM keep their own meaning, ending the program (at a session's logout, in a
    // kiosk too), rather than becoming a quit event that a kiosk's window would ignore.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    for (int i = 0; i < argc; ++i) {
        if (i > 0)
            m_commandLine += ' ';
        m_commandLine += argv[i];
    }
}

CSdlBackend::~CSdlBackend() = default;

bool CSdlBackend::HasDisplay() {
    return m_video.Start();
}

CFileSystem& CSdlBackend::Files() {
    return PosixFileSystem();
}

CSoundDevice* CSdlBackend::SoundDevice() {
    // Null when there is no output: the program then runs silent.
    if (!std::exchange(m_soundOpened, true))
        m_sound = CreateSdlSoundDevice();
    return m_sound.get();
}

bool CSdlBackend::OpenWindow(CSize client) {
    if (!m_video.Start())
        return false;
    const CRect frame = PlaceWindow(client);
    // The dialog's template gives it no title: the program sets one for panels.
    m_window.reset(SDL_CreateWindow("", frame.left, frame.top, frame.Width(), frame.Height(),
                                    SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN));
    if (!m_window)
        return false;
    SetX11WindowClass(m_window.get(), WINDOW_CLASS);
    if (!m_title.empty())
        SetTitle(m_title);
    m_windowId = SDL_GetWindowID(m_window.get());
    m_client = client;
    m_fullscreen = false;
    UpdatePresentation();
    m_shown = false;
    m_buttons.Reset();
    m_clicks.Reset();
    m_pending.clear();
    if (SDL_Surface* s = SDL_GetWindowSurface(m_window.get()))
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
    ApplyIcon();
    if (!m_accessibility && WakeEvent() != 0) {
        m_accessibility = CSdlAccessibility::Start(*this);
        if (m_accessibility)
            m_accessibility->SetTitle(m_title);
    }
    return true;
}

// The window's frame on the first display: the picture at the scale asked for (--scale, or else
// QUORVEL_SCALE) where it fits, otherwise at the largest that fits, never below 1.
CRect CSdlBackend::PlaceWindow(CSize client) {
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
        SDL_GetDisplayBounds(0, &usable);
    const CRect area{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
    const char* setting = std::getenv("QUORVEL_SCALE");
    const CScaleRequest request = RequestedScale(AfxGetApp()->WindowOptions().scale, setting);
    if (request.badSetting)
        std::fprintf(stderr,
                     "quorvel: QUORVEL_SCALE=%s non è una scala (un numero come 1.5): "
                     "ignorata\n",
                     setting);
    const CSize picture{client.cx + 2 * PICTURE_BORDER, client.cy + 2 * PICTURE_BORDER};
    return FitPicture(picture, area, request.scale, 1).shown;
}

void CSdlBackend::UpdatePresentation() {
    if (!m_window)
        return;
    int width = 0, height = 0;
    SDL_GetWindowSize(m_window.get(), &width, &height);
    const CSize picture{m_client.cx + 2 * PICTURE_BORDER, m_client.cy + 2 * PICTURE_BORDER};
    const CRect shown = m_fullscreen ? FitPicture(picture, {0, 0, width, height}, {}, 1).shown
                                     : CRect{0, 0, width, height};
    if (shown == m_presentation.Shown())
        return;
    m_presentation = CPresentation(m_client, PICTURE_BORDER, shown);
    // Cursors made at another scale go.
    if (m_presentation.Scale() != m_scale) {
        SDL_SetCursor(SDL_GetDefaultCursor());
        m_shownCursor = nullptr;
        m_imageCursors.clear();
        m_systemCursors.clear();
        m_scale = m_presentation.Scale();
    }
}

CPoint CSdlBackend::ClientPoint(std::int32_t x, std::int32_t y) const {
    return m_presentation.ScreenPoint({x, y});
}

void CSdlBackend::SetFullscreen(bool fullscreen) {
    if (!m_window || fullscreen == m_fullscreen)
        return;
    // The window itself covers the display, and the window manager, where there is one, is asked
    // for its fullscreen state too (so that its panels go); without one (a kiosk session, SDL's
    // own fullscreen does nothing there) the move and the size alone do it. The size the window
    // ends up with comes back as a size change, which places the picture again.
    SDL_Window* window = m_window.get();
    RequestX11Fullscreen(window, fullscreen);
    if (fullscreen) {
        SDL_GetWindowPosition(window, &m_windowed.left, &m_windowed.top);
        int width = 0, height = 0;
        SDL_GetWindowSize(window, &width, &height);
        m_windowed.right = m_windowed.left + width;
        m_windowed.bottom = m_windowed.top + height;
        const int index = std::max(0, SDL_GetWindowDisplayIndex(window));
        SDL_Rect display{0, 0, width, height};
        SDL_GetDisplayBounds(index, &display);
        SDL_SetWindowPosition(window, display.x, display.y);
        SDL_SetWindowSize(window, display.w, display.h);
    } else {
        SDL_SetWindowSize(window, m_windowed.Width(), m_windowed.Height());
        SDL_SetWindowPosition(window, m_windowed.left, m_windowed.top);
    }
    m_fullscreen = fullscreen;
    UpdatePresentation();
    Redraw();
}

void CSdlBackend::CloseWindow() {
    if (m_buttons.Held() != 0)
        SDL_CaptureMouse(SDL_FALSE);
    m_buttons.Reset();
    m_pending.clear();
    m_screen = nullptr;
    m_window.reset();
    m_windowId = 0;
}

void CSdlBackend::SetTitle(std::string_view utf8) {
    // On X11 set by hand: SDL's own setting leaves _NET_WM_NAME empty in the "C" locale.
    m_title = utf8;
    if (m_window && !SetX11WindowTitle(m_window.get(), m_title))
        SDL_SetWindowTitle(m_window.get(), m_title.c_str());
    if (m_accessibility)
        m_accessibility->SetTitle(m_title);
}

void CSdlBackend::SetIcon(const CSurface* icon, bool big) {
    // X11 shows one icon: the big one when there is one.
    if (big || !m_bigIcon) {
        m_icon = icon;
        m_bigIcon = m_bigIcon || big;
    }
    ApplyIcon();
}

void CSdlBackend::ApplyIcon() {
    if (!m_window || !m_icon)
        return;
    if (Surface s = ImageWithAlpha(*m_icon))
        SDL_SetWindowIcon(m_window.get(), s.get());
}

bool CSdlBackend::IsIconic() const {
    return m_window && (SDL_GetWindowFlags(m_window.get()) & SDL_WINDOW_MINIMIZED) != 0;
}

void CSdlBackend::Present(const CSurface& screen, const CRect& changed) {
    if (!m_window)
        return;
    m_screen = &screen;
    Blit(m_window.get(), screen, changed, m_presentation, m_staging);
    // The first picture is ready: the window appears with it rather than empty.
    ShowOnce();
}

void CSdlBackend::ShowOnce() {
    if (!m_window || std::exchange(m_shown, true))
        return;
    SDL_ShowWindow(m_window.get());
    TakeFocus(m_window.get());
}

void CSdlBackend::TakeFocus(SDL_Window* window) {
    // A window manager is asked to raise and activate it; where there is none (a kiosk
    // session), nobody gives a window the keyboard, so it takes the input focus itself.
    SDL_RaiseWindow(window);
    SDL_SetWindowInputFocus(window);
}

void CSdlBackend::Redraw() {
    if (!m_window)
        return;
    // Black around the picture (in fullscreen), its border, then the framebuffer.
    if (SDL_Surface* s = SDL_GetWindowSurface(m_window.get()))
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
    if (m_screen)
        Blit(m_window.get(), *m_screen, m_screen->Bounds(), m_presentation, m_staging);
    SDL_UpdateWindowSurface(m_window.get());
}

void CSdlBackend::RequestFrames(bool on) {
    if (on && m_framePeriod == 0) {
        SDL_DisplayMode mode{};
        const int display = m_window ? SDL_GetWindowDisplayIndex(m_window.get()) : 0;
        const int rate =
            SDL_GetCurrentDisplayMode(std::max(display, 0), &mode) == 0 && mode.refresh_rate > 0
                ? mode.refresh_rate
                : 60;
        m_framePeriod = SDL_GetPerformanceFrequency() / static_cast<Uint64>(rate);
        m_nextFrame = SDL_GetPerformanceCounter() + m_framePeriod;
    } else if (!on) {
        m_framePeriod = 0;
    }
}

bool CSdlBackend::WaitEvent(SDL_Event& event) {
    while (m_framePeriod != 0) {
        const Uint64 now = SDL_GetPerformanceCounter();
        if (now >= m_nextFrame) {
            m_nextFrame += m_framePeriod;
            if (m_nextFrame <= now)  // a late frame is not made up for
                m_nextFrame = now + m_framePeriod;
            m_pending.push_back({.message = WM_FRAME});
            return false;
        }
        const Uint64 ms = (m_nextFrame - now) * 1000 / SDL_GetPerformanceFrequency();
        if (WaitSdlEvent(event, static_cast<int>(std::max<Uint64>(ms, 1))))
            return true;
    }
    if (!WaitSdlEvent(event, -1))
        m_quit = true;
    return !m_quit;
}

bool CSdlBackend::NextMessage(CMessage& message, bool wait) {
    ShowOnce();
    while (m_pending.empty()) {
        if (m_accessibility)
            m_accessibility->Dispatch();  // may post what a screen reader asked for
        if (!m_pending.empty())
            break;
        SDL_Event event;
        if (wait ? WaitEvent(event) : SDL_PollEvent(&event) != 0)
            Translate(event);
        else if (!wait || m_quit)
            return false;
    }
    message = m_pending.front();
    m_pending.pop_front();
    return true;
}

bool CSdlBackend::WaitSdlEvent(SDL_Event& event, int timeout) {
    if (m_accessibility)
        m_accessibility->BeforeWait();
    const int got = timeout < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, timeout);
    if (m_accessibility)
        m_accessibility->AfterWait();
    return got != 0;
}

std::uint32_t CSdlBackend::WakeEvent() {
    if (m_wakeEvent == 0) {
        m_wakeEvent = SDL_RegisterEvents(1);
        if (m_wakeEvent == static_cast<std::uint32_t>(-1))
            m_wakeEvent = 0;
    }
    return m_wakeEvent;
}

void CSdlBackend::Wake() {
    SDL_Event wake{};
    wake.type = m_wakeEvent;
    wake.user.code = WAKE_GLIB;
    SDL_PushEvent(&wake);  // safe from any thread
}

CRect CSdlBackend::ScreenRect(const CRect& client) const {
    if (!m_window)
        return {};
    int x = 0, y = 0;
    SDL_GetWindowPosition(m_window.get(), &x, &y);
    return m_presentation.Covering(client).Offset(x, y);
}

void CSdlBackend::SetAccessibleItems(const CAccessibleItems& items) {
    m_items = items;
    if (m_accessibility)
        m_accessibility->SetItems(items);
}

void CSdlBackend::AnnounceText(std::string_view text) {
    if (m_accessibility)
        m_accessibility->Announce(text);
}

std::uint32_t CSdlBackend::KeyStateFlags(std::uint32_t buttons) const {
    std::uint32_t flags = 0;
    if (buttons & SDL_BUTTON_LMASK)
        flags |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK)
        flags |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK)
        flags |= MK_MBUTTON;
    const std::uint16_t mods = m_keyMods;
    if (mods & KMOD_SHIFT)
        flags |= MK_SHIFT;
    if (mods & KMOD_CTRL)
        flags |= MK_CONTROL;
    return flags;
}

void CSdlBackend::ReleaseHeldButtons() {
    if (m_buttons.Held() == 0)
        return;
    for (CMessage& release : m_buttons.ReleaseAll(KeyStateFlags(0)))
        m_pending.push_back(std::move(release));
    SDL_CaptureMouse(SDL_FALSE);
}

void CSdlBackend::Translate(const SDL_Event& e) {
    const CRect client{0, 0, m_client.cx, m_client.cy};
    switch (e.type) {
        case SDL_MOUSEMOTION: {
            if (e.motion.windowID != m_windowId)
                break;
            const CPoint p = ClientPoint(e.motion.x, e.motion.y);
            m_buttons.Moved(p);
            // Moves over the border, and outside while the pointer is held, are not the
            // client's.
            if (client.PtInRect(p))
                m_pending.push_back({.message = WM_MOUSEMOVE,
                                     .keyFlags = KeyStateFlags(e.motion.state),
                                     .point = p});
            break;
        }
        case SDL_MOUSEBUTTONDOWN: {
            const SdlButton* b = FindButton(e.button.button);
            if (e.button.windowID != m_windowId || !b)
                break;
            const CPoint p = ClientPoint(e.button.x, e.button.y);
            m_buttons.Moved(p);
            if (!client.PtInRect(p))
                break;
            // A click on the window gives it the keyboard, with or without a window manager.
            if (SDL_GetKeyboardFocus() != m_window.get())
                TakeFocus(m_window.get());
            // The pointer stays ours until the release, wherever that happens.
            if (m_buttons.Held() == 0)
                SDL_CaptureMouse(SDL_TRUE);
            m_buttons.Pressed(b->mouse, p);
            const std::uint32_t buttons =
                SDL_GetMouseState(nullptr, nullptr) | SDL_BUTTON(b->button);
            // The framework's own count, in client pixels: SDL's stops at 255 clicks, and its
            // radius is in window pixels.
            const bool twice = m_clicks.Press(b->button, p, e.button.timestamp);
            m_pending.push_back({.message = twice ? b->mouse.doubleClick : b->mouse.down,
                                 .keyFlags = KeyStateFlags(buttons),
                                 .point = p});
            break;
        }
        case SDL_MOUSEBUTTONUP: {
            const SdlButton* b = FindButton(e.button.button);
            // Only the release of a press that was delivered, in or out of the window.
            const CPoint p = e.button.windowID == m_windowId ? ClientPoint(e.button.x, e.button.y)
                                                             : m_buttons.LastPoint();
            if (!b || !m_buttons.Released(b->mouse, p))
                break;
            if (m_buttons.Held() == 0)
                SDL_CaptureMouse(SDL_FALSE);
            const std::uint32_t buttons =
                SDL_GetMouseState(nullptr, nullptr) & ~SDL_BUTTON(b->button);
            m_pending.push_back(
                {.message = b->mouse.up, .keyFlags = KeyStateFlags(buttons), .point = p});
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            m_keyMods = e.key.keysym.mod;
            const std::uint32_t key = KeyFor(e.key.keysym);
            if (e.key.windowID != m_windowId || key == 0)
                break;
            m_pending.push_back({.message = e.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP,
                                 .keyFlags = KeyFlagsFor(e.key),
                                 .key = key});
            break;
        }
        case SDL_DROPFILE:
            if (e.drop.file) {
                m_pending.push_back({.message = WM_DROPFILES, .text = e.drop.file});
                SDL_free(e.drop.file);
            }
            break;
        case SDL_QUIT:
            // The last window closed (SDL's own signal handlers are off: no signal comes here).
            m_pending.push_back({.message = WM_CLOSE});
            break;
        case SDL_WINDOWEVENT:
            if (e.window.windowID != m_windowId)
                break;
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:  // a new window surface starts empty
                    UpdatePresentation();
                    Redraw();
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                    Redraw();
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    m_pending.push_back({.message = WM_CLOSE});
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    m_keyMods = SDL_GetModState();  // keys held while another window had them
                    if (m_accessibility)
                        m_accessibility->SetActive(true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    if (m_accessibility)
                        m_accessibility->SetActive(false);
                    ReleaseHeldButtons();
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    // Another window took the pointer: the drag ends where it was last seen.
                    ReleaseHeldButtons();
                    break;
                default:
                    break;
            }
            break;
        default:
            if (m_wakeEvent != 0 && e.type == m_wakeEvent && e.user.code == WAKE_CAPTURE)
                m_pending.push_back({.message = WM_CAPTURE});
            break;
    }
}

std::unique_ptr<CCaptureDevice> CSdlBackend::OpenCapture(std::string& error) {
    if (WakeEvent() == 0)
        return CBackend::OpenCapture(error);
    return OpenSdlCaptureDevice(m_wakeEvent, error);
}

SDL_Cursor* CSdlBackend::CursorFor(CursorHandle cursor) {
    if (cursor && cursor->image) {
        auto [it, fresh] = m_imageCursors.try_emplace(cursor->image);
        if (fresh)
            it->second = ScaledCursor(*cursor->image);
        if (it->second)
            return it->second.get();
    }
    const SystemCursor shape =
        cursor && cursor->system != SystemCursor::None ? cursor->system : SystemCursor::Arrow;
    auto [it, fresh] = m_systemCursors.try_emplace(shape);
    if (fresh) {
        // The arrow and the double arrow are the framework's own, at the picture's scale as the
        // program's are, so that all cursors match; the desktop's own where one is missing.
        if (const CCursorImage* image = SystemCursorImage(shape))
            it->second = ScaledCursor(*image);
        if (!it->second) {
            const SDL_SystemCursor id = shape == SystemCursor::SizeWE ? SDL_SYSTEM_CURSOR_SIZEWE
                                        : shape == SystemCursor::Hand ? SDL_SYSTEM_CURSOR_HAND
                                                                      : SDL_SYSTEM_CURSOR_ARROW;
            it->second.reset(SDL_CreateSystemCursor(id));
        }
    }
    return it->second.get();
}

CSdlBackend::Cursor CSdlBackend::ScaledCursor(const CCursorImage& cursor) const {
    // Drawn by the sharp rule, the hot spot on the same image pixel.
    const CSize size{Scaled(cursor.image.Width(), m_scale), Scaled(cursor.image.Height(), m_scale)};
    const Surface s = ImageWithAlpha(ScaleSharp(cursor.image, size));
    if (!s)
        return nullptr;
    const auto hot = [&](std::int32_t at, std::int32_t length) {
        // The first window pixel that shows the image's hot-spot pixel.
        return std::min(length - 1, static_cast<std::int32_t>(std::ceil(at * m_scale - 0.5)));
    };
    return Cursor(SDL_CreateColorCursor(s.get(), hot(cursor.hotSpot.x, size.cx),
                                        hot(cursor.hotSpot.y, size.cy)));
}

void CSdlBackend::SetCursor(CursorHandle cursor) {
    if (!m_window)
        return;
    SDL_Cursor* c = CursorFor(cursor);
    if (c && c != m_shownCursor) {
        SDL_SetCursor(c);
        m_shownCursor = c;
    }
}

std::string CSdlBackend::LoginName() const {
    return ::LoginName();
}

int CSdlBackend::MessageBox(CWnd&, std::string_view text, std::string_view caption, std::uint32_t) {
    if (!m_video.Start())
        return IDOK;

    CFont font;
    font.CreateFontSpec({-11, FW_NORMAL, false, FF_SWISS, "Verdana"});
    const CFontFace& face = font.Face(Fonts());
    std::vector<std::string> lines =
        WrapText(text, BOX_TEXT_WIDTH, [&](std::string_view line) { return face.Extent(line).cx; });
    const std::int32_t lineHeight = face.Extent("Ag").cy;
    // The box never outgrows the screen, so that its OK is always there: the lines that would
    // take it further give way to an ellipsis.
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
        SDL_GetDisplayBounds(0, &usable);
    if (usable.h > 0) {
        const std::int32_t room = static_cast<std::int32_t>(usable.h / std::max(m_scale, 1.0)) -
                                  (2 * BOX_MARGIN + BOX_BUTTON.cy + 12);
        const auto fit = static_cast<std::size_t>(std::max(room / lineHeight, 1));
        if (lines.size() > fit) {
            lines.resize(fit - 1);
            lines.push_back("\x85");  // the program's 8-bit text: an ellipsis
        }
    }
    std::int32_t textWidth = 0;
    for (const std::string& line : lines)
        textWidth = std::max(textWidth, face.Extent(line).cx);
    const std::int32_t width = std::max(BOX_MIN_WIDTH, textWidth + 2 * BOX_MARGIN);
    const std::int32_t textHeight = static_cast<std::int32_t>(lines.size()) * lineHeight;
    const std::int32_t height = BOX_MARGIN + textHeight + BOX_MARGIN + BOX_BUTTON.cy + 12;
    const CRect button{(width - BOX_BUTTON.cx) / 2, height - 12 - BOX_BUTTON.cy,
                       (width + BOX_BUTTON.cx) / 2, height - 12};

    // Painted once with the framework's own painting: the box never changes.
    CCanvas canvas(width, height, Fonts(), BOX_BACKGROUND);
    {
        CDC dc(canvas, canvas.Surface().Bounds());
        dc.SelectObject(&font);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(BOX_TEXT);
        std::int32_t y = BOX_MARGIN;
        for (const std::string& line : lines) {
            dc.TextOut(BOX_MARGIN, y, line);
            y += lineHeight;
        }
        CPen frame(PS_SOLID, 1, RGB(0, 0, 0));
        CBrush fill(BUTTON_FACE);
        dc.SelectObject(&frame);
        dc.SelectObject(&fill);
        dc.Rectangle(button);
        const CSize ok = dc.GetTextExtent("OK");
        dc.TextOut(button.left + (button.Width() - ok.cx) / 2,
                   button.top + (button.Height() - ok.cy) / 2, "OK");
        dc.DrawFocusRect({button.left + 3, button.top + 3, button.right - 3, button.bottom - 3});
        // An edge of its own, so that the box stands out over the white dialog also where no
        // window manager frames it.
        CPen edge(PS_SOLID, 1, RGB(128, 128, 128));
        dc.SelectObject(&edge);
        dc.MoveTo({0, 0});
        for (CPoint corner : {CPoint{width - 1, 0}, CPoint{width - 1, height - 1},
                              CPoint{0, height - 1}, CPoint{0, 0}})
            dc.LineTo(corner);
    }

    int left = 0, top = 0, ownerWidth = 0, ownerHeight = 0;
    if (m_window) {
        SDL_GetWindowPosition(m_window.get(), &left, &top);
        SDL_GetWindowSize(m_window.get(), &ownerWidth, &ownerHeight);
    } else {
        SDL_Rect area{0, 0, width, height};
        SDL_GetDisplayUsableBounds(0, &area);
        left = area.x, top = area.y, ownerWidth = area.w, ownerHeight = area.h;
    }
    // Shown at the picture's scale, drawn as the picture is.
    const CRect shown{0, 0, Scaled(width, m_scale), Scaled(height, m_scale)};
    const CPresentation presentation({width, height}, 0, shown);
    const std::string title = ProgramTextToUtf8(caption);
    Window box(SDL_CreateWindow(title.c_str(), left + (ownerWidth - shown.Width()) / 2,
                                top + (ownerHeight - shown.Height()) / 2, shown.Width(),
                                shown.Height(), SDL_WINDOW_HIDDEN));
    if (!box)
        return IDOK;
    SetX11WindowClass(box.get(), WINDOW_CLASS);
    if (m_window)
        SDL_SetWindowModalFor(box.get(), m_window.get());
    const std::uint32_t boxId = SDL_GetWindowID(box.get());
    std::vector<ColourValue> staging;
    Blit(box.get(), canvas.Surface(), canvas.Surface().Bounds(), presentation, staging);
    SDL_ShowWindow(box.get());
    TakeFocus(box.get());

    if (m_accessibility)
        m_accessibility->BoxOpened(caption, text);
    bool pressedOnButton = false;
    for (bool open = true; open;) {
        SDL_Event e;
        if (!WaitSdlEvent(e, -1))
            break;
        // A screen reader pressed OK.
        if (m_accessibility && m_accessibility->BoxPressed())
            break;
        switch (e.type) {
            case SDL_WINDOWEVENT:
                if (e.window.windowID == boxId && e.window.event == SDL_WINDOWEVENT_EXPOSED)
                    SDL_UpdateWindowSurface(box.get());
                else if (e.window.windowID == boxId && e.window.event == SDL_WINDOWEVENT_CLOSE)
                    open = false;
                else if (e.window.windowID == m_windowId &&
                         e.window.event == SDL_WINDOWEVENT_EXPOSED)
                    Redraw();
                break;
            case SDL_KEYDOWN:
                if (e.key.windowID == boxId && IsBoxKey(e.key.keysym.sym))
                    open = false;
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.windowID == boxId && e.button.button == SDL_BUTTON_LEFT)
                    pressedOnButton =
                        button.PtInRect(presentation.ScreenPoint({e.button.x, e.button.y}));
                break;
            case SDL_MOUSEBUTTONUP:
                // A click is a press and a release both on the button, as buttons behave.
                if (e.button.windowID == boxId && e.button.button == SDL_BUTTON_LEFT) {
                    open = !(pressedOnButton &&
                             button.PtInRect(presentation.ScreenPoint({e.button.x, e.button.y})));
                    pressedOnButton = false;
                }
                break;
            case SDL_QUIT:
                // The box closes and the dialog gets the quit after it.
                SDL_PushEvent(&e);
                open = false;
                break;
            default:
                break;  // the dialog's own input waits: it is dropped
        }
    }
    if (m_accessibility)
        m_accessibility->BoxClosed();
    box.reset();
    if (m_window)
        TakeFocus(m_window.get());
    return IDOK;
}
