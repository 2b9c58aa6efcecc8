// SPDX-License-Identifier: GPL-3.0-or-later
// The browser backend.
//
// Implemented: the 800 x 601 framebuffer presented into the page's canvas, only where it
// changed; an event-driven loop that sleeps in the page's event queue (Asyncify: no polling, no
// timers); pointer events as mouse messages in client coordinates with key-state flags and
// double clicks (a 5 x 5 box and 500 ms, as on the desktop), the pointer captured from press to
// release, the release delivered wherever it happens and at the last known point when the page
// loses the focus; touch gestures that the page has already told apart (a tap, a double tap, a
// drag, a long press as a right click, taps of two or three fingers), flagged MK_TOUCH; keys by
// character (and the named keys the program uses) with Alt, Control, Shift and repeat, and
// their releases; the accessible items as the page's elements over the canvas, their focus and
// their clicks by assistive technology (the page's accessible.js); the cursors as
// CSS cursors; the message box as a modal HTML dialog; the icon as the page's icon; a static
// text's change said in the page's live region; the composition's code kept in the page's
// address; the class's own sounds through web_class_sounds (the microphone, a chosen or dropped
// file, the database's store of sounds).
// Missing on purpose: moves outside the client area (also while a button is held: only the
// release comes from there), the middle button's own messages (it shows in MK_MBUTTON only),
// the wheel, text input and IME; minimising (a hidden tab keeps its canvas, IsIconic is false).
#include "backends/web/web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "backends/web/web_class_sounds.h"
#include "backends/web/web_file_system.h"
#include "backends/web/web_font_engine.h"
#include "backends/web/web_sound_device.h"
#include "framework/picture_scale.h"
#include "framework/program_text.h"
#include "framework/wnd.h"

namespace {

// The framework's pointer buttons, by the page's button number.
struct PageButton {
    std::int32_t button;
    const CMouseButton& mouse;
};
constexpr PageButton BUTTONS[] = {
    {0, MOUSE_BUTTONS[0]},
    {2, MOUSE_BUTTONS[1]},
};

const PageButton* FindButton(std::int32_t button) {
    for (const PageButton& b : BUTTONS)
        if (b.button == button)
            return &b;
    return nullptr;
}

// Letters and digits as their upper-case characters (as the page sends them), and the named keys
// the dialog uses (the page sends their framework codes); 0 for any other key.
std::uint32_t KeyFor(std::int32_t code) {
    // Named first: some codes (F1's, the + key's) are lower-case letters' characters, which the
    // page never sends.
    for (std::uint32_t named :
         {VK_RETURN, VK_ESCAPE, VK_SPACE, VK_F1, VK_F10, VK_TAB, VK_BACK, VK_DELETE, VK_HOME,
          VK_END, VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_APPS, VK_ADD, VK_SUBTRACT})
        if (static_cast<std::uint32_t>(code) == named)
            return named;
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
        return static_cast<std::uint32_t>(code);
    return 0;
}

// The accessible items as the page reads them: JSON, names in UTF-8.
void AppendJsonString(std::string& json, std::string_view programText) {
    json += '"';
    for (const char c : ProgramTextToUtf8(programText)) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            json += ' ';
        } else {
            json += c;
        }
    }
    json += '"';
}

constexpr const char* ROLE_NAMES[] = {"text",    "grid",   "row",   "gridcell",
                                      "toolbar", "button", "dialog"};

std::string ItemsJson(const CAccessibleItems& items) {
    std::string json = "[";
    for (const CAccessibleItem& item : items) {
        if (json.size() > 1)
            json += ',';
        json += "{\"id\":" + std::to_string(item.id) +
                ",\"parent\":" + std::to_string(item.parent) + ",\"role\":\"" +
                ROLE_NAMES[static_cast<std::size_t>(item.role)] + "\",\"name\":";
        AppendJsonString(json, item.name);
        json += ",\"state\":" + std::to_string(item.state) + ",\"bounds\":[" +
                std::to_string(item.bounds.left) + "," + std::to_string(item.bounds.top) + "," +
                std::to_string(item.bounds.right) + "," + std::to_string(item.bounds.bottom) +
                "],\"action\":" + std::to_string(static_cast<int>(item.action)) + ",\"shortcut\":";
        AppendJsonString(json, item.shortcut);
        json += '}';
    }
    return json + "]";
}

// The page's side of each call (quorvel_page.js). The framebuffer's ColourValue 0x00BBGGRR is,
// byte by byte, the canvas's R, G, B and an alpha that the page sets. Text goes as UTF-8.
// clang-format off
// The part of the picture at (x, y), w x h pixels of the canvas's own RGBA, row after row.
EM_JS(void, web_present, (const void* rgba, int x, int y, int w, int h), {
    Module.page.present(HEAPU8, rgba, x, y, w, h);
});
// The page lays the canvas out by the framework's rule (quorvel_fit_canvas below), with the
// scale asked for (0 for none), into the six numbers at `layout`.
EM_JS(void, web_open_window, (int w, int h, double scale, double* layout), {
    Module.page.openWindow(w, h, scale, layout);
});
EM_JS(double, web_touch_scale, (), { return Module.page.touchScale(); });
EM_JS(void, web_program_ended, (), { Module.page.programEnded(); });
EM_JS(void, web_set_title, (const char* utf8), { document.title = UTF8ToString(utf8); });
EM_JS(void, web_close_window, (), { Module.page.closeWindow(); });
EM_JS(void, web_keep_score_code, (const char* code), {
    Module.page.keepScoreCode(UTF8ToString(code));
});
EM_JS(void, web_keep_setting, (const char* name, const char* value), {
    Module.page.keepSetting(UTF8ToString(name), UTF8ToString(value));
});
EM_JS(void, web_request_frames, (int on), { Module.page.requestFrames(on !== 0); });
EM_JS(int, web_poll_event, (std::int32_t* out), {
    const e = Module.page.pollEvent();
    if (!e) return 0;
    HEAP32.set(e, out >> 2);
    return 1;
});
// Sleeps, keeping the program's stack, until the page has an event.
EM_ASYNC_JS(int, web_wait_event, (std::int32_t* out), {
    const e = await Module.page.waitEvent();
    HEAP32.set(e, out >> 2);
    return 1;
});
EM_JS(int, web_define_cursor, (const void* rgba, int w, int h, int hx, int hy), {
    return Module.page.defineCursor(HEAPU8.slice(rgba, rgba + w * h * 4), w, h, hx, hy);
});
// A file of the site that the page has already (it asks for the scene's while the program
// loads): its length, kept for web_take_site_file, or -1 where it has not come.
EM_JS(int, web_site_file_here, (const char* path, int n), {
    const bytes = Module.page.siteFileHere(UTF8ToString(path, n));
    if (!bytes)
        return -1;
    Module.siteFile = bytes;
    return bytes.length;
});
// The same fetched (through the offline copy, once it has one) while the program waits; -1
// where it cannot be had.
EM_ASYNC_JS(int, web_fetch_site_file, (const char* path, int n), {
    const bytes = await Module.page.fetchSiteFile(UTF8ToString(path, n));
    if (!bytes)
        return -1;
    Module.siteFile = bytes;
    return bytes.length;
});
EM_JS(void, web_take_site_file, (std::uint8_t* out), {
    HEAPU8.set(Module.siteFile, out);
    Module.siteFile = null;
});
EM_JS(void, web_set_cursor, (int id), { Module.page.setCursor(id); });
EM_JS(void, web_announce, (const char* text, int n), {
    Module.page.announce(UTF8ToString(text, n));
});
EM_JS(void, web_set_items, (const char* json, int n), {
    Module.page.setItems(JSON.parse(UTF8ToString(json, n)));
});
EM_JS(void, web_set_icon, (const void* rgba, int w, int h), {
    Module.page.setIcon(HEAPU8.slice(rgba, rgba + w * h * 4), w, h);
});
EM_ASYNC_JS(void, web_message_box, (const char* text, int textBytes, const char* caption, int captionBytes), {
    await Module.page.messageBox(UTF8ToString(text, textBytes), UTF8ToString(caption, captionBytes));
});
// clang-format on

// The page's cursor numbers of the system cursors; image cursors get theirs from the page.
constexpr int CURSOR_ARROW = 0, CURSOR_SIZE_WE = 1, CURSOR_HAND = 2;

std::vector<std::uint8_t> Rgba(const CSurface& image) {
    std::vector<std::uint8_t> rgba;
    rgba.reserve(static_cast<std::size_t>(image.Width()) * image.Height() * 4);
    for (std::int32_t y = 0; y < image.Height(); ++y)
        for (std::int32_t x = 0; x < image.Width(); ++x) {
            const ColourValue c = image.At(x, y);
            rgba.insert(rgba.end(),
                        {GetRValue(c), GetGValue(c), GetBValue(c), image.AlphaAt(x, y)});
        }
    return rgba;
}

}  // namespace

CWebBackend::CWebBackend(int argc, char** argv)
    : m_fonts(CreateWebFontEngine()),
      m_files(CreateWebFileSystem()),
      m_classSounds(std::make_unique<CWebClassSounds>()) {
    for (int i = 0; i < argc; ++i) {
        if (i > 0)
            m_commandLine += ' ';
        m_commandLine += argv[i];
    }
}

CWebBackend::~CWebBackend() = default;

CSoundDevice* CWebBackend::SoundDevice() {
    // Null when the browser has no Web Audio: the program then runs silent.
    if (!std::exchange(m_soundOpened, true))
        m_sound = CreateWebSoundDevice();
    return m_sound.get();
}

bool CWebBackend::OpenWindow(CSize client) {
    m_client = client;
    m_open = true;
    m_buttons.Reset();
    m_clicks.Reset();
    m_pending.clear();
    web_open_window(client.cx, client.cy, AfxGetApp()->WindowOptions().scale.value_or(0),
                    m_canvasLayout.data());
    return true;
}

double CWebBackend::TouchScale() const {
    return m_open ? web_touch_scale() : 1;
}

void CWebBackend::CloseWindow() {
    m_open = false;
    m_buttons.Reset();
    m_pending.clear();
    web_close_window();
}

void CWebBackend::SetIcon(const CSurface* icon, bool big) {
    // A page shows one icon: the big one.
    if (!icon || !big)
        return;
    const std::vector<std::uint8_t> rgba = Rgba(*icon);
    web_set_icon(rgba.data(), icon->Width(), icon->Height());
}

void CWebBackend::ShowScoreCode(std::string_view code) {
    web_keep_score_code(std::string(code).c_str());
}

void CWebBackend::KeepSessionSetting(std::string_view name, std::string_view value) {
    web_keep_setting(std::string(name).c_str(), std::string(value).c_str());
}

void CWebBackend::RequestFrames(bool on) {
    web_request_frames(on ? 1 : 0);
}

void CWebBackend::SetTitle(std::string_view utf8) {
    // The tab's title, which the page's own markup leaves to the program.
    web_set_title(std::string(utf8).c_str());
}

void CWebBackend::Present(const CSurface& screen, const CRect& changed) {
    const CRect part = changed.Intersect(screen.Bounds());
    if (!m_open || part.IsRectEmpty())
        return;
    // The framebuffer's fourth byte is unused; the canvas takes it as the alpha: opaque.
    const std::span<const ColourValue> pixels = screen.Pixels();
    const std::int32_t w = part.Width(), h = part.Height();
    m_shown.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    auto into = m_shown.begin();
    for (std::int32_t y = part.top; y < part.bottom; ++y) {
        const auto row = pixels.begin() + static_cast<std::ptrdiff_t>(y) * screen.Width();
        into = std::transform(row + part.left, row + part.right, into,
                              [](ColourValue c) { return c | 0xFF000000u; });
    }
    web_present(m_shown.data(), part.left, part.top, w, h);
}

bool CWebBackend::NextMessage(CMessage& message, bool wait) {
    while (m_pending.empty()) {
        std::int32_t raw[7] = {};
        if (!web_poll_event(raw) && !(wait && web_wait_event(raw)))
            return false;
        Translate({raw[0], raw[1], {raw[2], raw[3]}, raw[4], raw[5], raw[6]});
    }
    message = m_pending.front();
    m_pending.pop_front();
    return true;
}

std::uint32_t CWebBackend::KeyStateFlags(std::int32_t web) const {
    std::uint32_t flags = 0;
    if (web & WEB_LEFT_HELD)
        flags |= MK_LBUTTON;
    if (web & WEB_RIGHT_HELD)
        flags |= MK_RBUTTON;
    if (web & WEB_MIDDLE_HELD)
        flags |= MK_MBUTTON;
    if (web & WEB_SHIFT)
        flags |= MK_SHIFT;
    if (web & WEB_CONTROL)
        flags |= MK_CONTROL;
    if (web & WEB_TOUCH)
        flags |= MK_TOUCH;
    return flags;
}

void CWebBackend::ReleaseHeldButtons() {
    for (CMessage& release : m_buttons.ReleaseAll(0))
        m_pending.push_back(std::move(release));
}

void CWebBackend::Translate(const CWebEvent& e) {
    const CRect client{0, 0, m_client.cx, m_client.cy};
    switch (e.kind) {
        case CWebEvent::Move:
            m_buttons.Moved(e.point);
            // Moves outside the client area, also while the pointer is held, are not the
            // client's.
            if (client.PtInRect(e.point))
                m_pending.push_back({.message = WM_MOUSEMOVE,
                                     .keyFlags = KeyStateFlags(e.flags),
                                     .point = e.point});
            break;
        case CWebEvent::Down: {
            const PageButton* b = FindButton(e.button);
            m_buttons.Moved(e.point);
            if (!b || !client.PtInRect(e.point))
                break;
            m_buttons.Pressed(b->mouse, e.point);
            // The page tells a finger's double tap; a mouse press after it starts a run of its
            // own.
            bool twice = (e.flags & WEB_DOUBLE) != 0;
            if (e.flags & WEB_TOUCH)
                m_clicks.Reset();
            else
                twice = m_clicks.Press(b->button, e.point, static_cast<std::uint32_t>(e.time));
            m_pending.push_back({.message = twice ? b->mouse.doubleClick : b->mouse.down,
                                 .keyFlags = KeyStateFlags(e.flags) | b->mouse.held,
                                 .point = e.point});
            break;
        }
        case CWebEvent::Up: {
            const PageButton* b = FindButton(e.button);
            // Only the release of a press that was delivered, in or out of the canvas.
            if (!b || !m_buttons.Released(b->mouse, e.point))
                break;
            m_pending.push_back({.message = b->mouse.up,
                                 .keyFlags = KeyStateFlags(e.flags) & ~b->mouse.held,
                                 .point = e.point});
            break;
        }
        case CWebEvent::Blur:
            // The page lost the pointer or the focus: a drag ends where it was last seen.
            ReleaseHeldButtons();
            break;
        case CWebEvent::Capture:
            m_pending.push_back({.message = WM_CAPTURE});
            break;
        case CWebEvent::Frame:
            m_pending.push_back({.message = WM_FRAME});
            break;
        case CWebEvent::Contrast:
            m_pending.push_back({.message = WM_CONTRAST_WISH, .key = e.key != 0 ? 1u : 0u});
            break;
        case CWebEvent::Drop:
            m_pending.push_back({.message = WM_DROPFILES, .text = std::to_string(e.key)});
            break;
        case CWebEvent::ItemFocus:
        case CWebEvent::ItemAction:
            m_pending.push_back({.message = e.kind == CWebEvent::ItemFocus ? WM_ACCESSIBLE_FOCUS
                                                                           : WM_ACCESSIBLE_ACTION,
                                 .key = static_cast<std::uint32_t>(e.key)});
            break;
        case CWebEvent::Key:
        case CWebEvent::KeyUp: {
            const std::uint32_t key = KeyFor(e.key);
            if (key == 0)
                break;
            std::uint32_t flags = 0;
            if (e.flags & WEB_ALT)
                flags |= KEY_ALT;
            if (e.flags & WEB_CONTROL)
                flags |= KEY_CONTROL;
            if (e.flags & WEB_SHIFT)
                flags |= KEY_SHIFT;
            if (e.flags & WEB_REPEAT)
                flags |= KEY_REPEAT;
            m_pending.push_back({.message = e.kind == CWebEvent::Key ? WM_KEYDOWN : WM_KEYUP,
                                 .keyFlags = flags,
                                 .key = key});
            break;
        }
        case CWebEvent::Tap:
            m_pending.push_back({.message = WM_TOUCHTAP,
                                 .keyFlags = MK_TOUCH,
                                 .point = e.point,
                                 .key = static_cast<std::uint32_t>(e.key)});
            break;
        default:
            break;
    }
}

int CWebBackend::CursorFor(CursorHandle cursor) {
    if (cursor && cursor->image) {
        auto [it, fresh] = m_cursorIds.try_emplace(cursor->image, -1);
        if (fresh) {
            const CSurface& image = cursor->image->image;
            const std::vector<std::uint8_t> rgba = Rgba(image);
            it->second = web_define_cursor(rgba.data(), image.Width(), image.Height(),
                                           cursor->image->hotSpot.x, cursor->image->hotSpot.y);
        }
        if (it->second >= 0)
            return it->second;
    }
    const SystemCursor shape =
        cursor && cursor->system != SystemCursor::None ? cursor->system : SystemCursor::Arrow;
    return shape == SystemCursor::SizeWE ? CURSOR_SIZE_WE
           : shape == SystemCursor::Hand ? CURSOR_HAND
                                         : CURSOR_ARROW;
}

void CWebBackend::SetCursor(CursorHandle cursor) {
    if (!m_open)
        return;
    const int id = CursorFor(cursor);
    if (id != m_shownCursor) {
        web_set_cursor(id);
        m_shownCursor = id;
    }
}

void CWebBackend::AnnounceText(std::string_view text) {
    const std::string utf8 = ProgramTextToUtf8(text);
    web_announce(utf8.data(), static_cast<int>(utf8.size()));
}

void CWebBackend::SetAccessibleItems(const CAccessibleItems& items) {
    const std::string json = ItemsJson(items);
    web_set_items(json.data(), static_cast<int>(json.size()));
}

int CWebBackend::MessageBox(CWnd&, std::string_view text, std::string_view caption, std::uint32_t) {
    const std::string utf8Text = ProgramTextToUtf8(text), utf8Caption = ProgramTextToUtf8(caption);
    web_message_box(utf8Text.data(), static_cast<int>(utf8Text.size()), utf8Caption.data(),
                    static_cast<int>(utf8Caption.size()));
    return IDOK;
}

// The canvas's layout for the client area in a viewport of device pixels, by the framework's
// rule: the scale, the canvas's width and height, the border's width and the border element's
// corner, into `layout`. The page asks at every change of the viewport; `scale` is the one
// asked for, 0 for none.
extern "C" EMSCRIPTEN_KEEPALIVE void quorvel_fit_canvas(std::int32_t clientWidth,
                                                        std::int32_t clientHeight,
                                                        std::int32_t viewportWidth,
                                                        std::int32_t viewportHeight, double scale,
                                                        double* layout) {
    const CCanvasLayout fit =
        FitCanvas({clientWidth, clientHeight}, {viewportWidth, viewportHeight},
                  scale > 0 ? std::optional<double>(scale) : std::nullopt);
    const double values[] = {fit.scale,
                             static_cast<double>(fit.canvas.cx),
                             static_cast<double>(fit.canvas.cy),
                             static_cast<double>(fit.border),
                             static_cast<double>(fit.corner.x),
                             static_cast<double>(fit.corner.y)};
    std::copy(std::begin(values), std::end(values), layout);
}

std::unique_ptr<CCaptureDevice> CWebBackend::OpenCapture(std::string& error) {
    return OpenWebMicrophone(error);
}

bool CWebBackend::ChooseSoundFile() {
    return ChooseWebSoundFile();
}

std::vector<std::uint8_t> CWebBackend::SiteFile(std::string_view path) {
    const int n = static_cast<int>(path.size());
    int length = web_site_file_here(path.data(), n);
    if (length < 0)
        length = web_fetch_site_file(path.data(), n);
    if (length < 0)
        return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    web_take_site_file(bytes.data());
    return bytes;
}

void TellPageProgramEnded() {
    web_program_ended();
}
