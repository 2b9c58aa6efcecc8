// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog framework: the modal loop, default dialog handling, controls, invalidation and
// painting, and the application object.
#include "framework/wnd.h"

#include <algorithm>
#include <cctype>

#include "framework/modal_box.h"
#include "framework/program_text.h"

namespace {

// Runs a modal dialog on top of a CBackend, which supplies messages, window, fonts and screen. The
// application object must exist and be attached before a dialog is created, since nearly
// everything here reaches the backend through it. DoModal pumps messages; each goes to the focus
// groups, becomes a command, or is dispatched to OnWndMsg and, if unclaimed, to DefaultHandling.
// Invalidating only records what is stale. UpdateWindow later repaints it into the canvas, and
// PresentChanges sends accessible items, announcements and the composed picture to the backend.
CWinApp* g_app = nullptr;  // the one application object, registered by its constructor

// Every dialog's shortcuts; holding Ctrl+Z or Ctrl+Y goes on undoing or redoing.
constexpr std::uint32_t MODIFIER_FLAGS = KEY_ALT | KEY_CONTROL | KEY_SHIFT;
constexpr CShortcut SHORTCUTS[] = {
    // Ends the program also in kiosk, where Enter, Esc and Exit do not: a key no child presses
    // by accident.
    {WM_KEYDOWN, 'Q', KEY_CONTROL | KEY_ALT, IDCANCEL},
    {WM_KEYDOWN, 'Z', KEY_CONTROL, ID_EDIT_UNDO},
    {WM_KEYDOWN, 'Y', KEY_CONTROL, ID_EDIT_REDO},
    {WM_KEYDOWN, 'Z', KEY_CONTROL | KEY_SHIFT, ID_EDIT_REDO},
    {WM_TOUCHTAP, 2, 0, ID_EDIT_UNDO},
    {WM_TOUCHTAP, 3, 0, ID_EDIT_REDO},
};

// Modifiers are compared exactly, and only for keys: Ctrl+Shift+Z fails the Ctrl+Z entry and
// reaches the redo entry. A held key matches only entries that allow repeats. The result points
// into the given table, so the table must outlive its use.
const CShortcut* FindShortcut(std::span<const CShortcut> shortcuts, const CMessage& m) {
    for (const CShortcut& s : shortcuts)
        if (s.message == m.message && s.key == m.key &&
            (m.message != WM_KEYDOWN || s.modifiers == (m.keyFlags & MODIFIER_FLAGS)) &&
            (s.repeats || !(m.keyFlags & KEY_REPEAT)))
            return &s;
    return nullptr;
}

// The owner of a box shown when the program has no window: the desktop.
class CDesktopWnd final : public CWnd {
public:
    CDialog* Dialog() override { return nullptr; }
};

bool Kiosk() {
    return AfxGetApp()->WindowOptions().kiosk;
}

}  // namespace

// Greedy wrapping, paragraph by paragraph; words are not split. With one unit per character and
// width 5, "ab cd ef" gives "ab cd" (5 is not over 5) and then "ef". Empty text gives one empty
// line, and a final line feed adds one.
std::vector<std::string> WrapText(std::string_view text, std::int32_t width,
                                  const std::function<std::int32_t(std::string_view)>& measure) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        // No further line feed means the paragraph runs to the end; start then becomes size + 1
        // and the outer loop stops.
        const std::size_t feed = std::min(text.find('\n', start), text.size());
        const std::string_view paragraph = text.substr(start, feed - start);
        std::string line;
        std::size_t at = 0;
        while (at <= paragraph.size()) {
            const std::size_t blank = std::min(paragraph.find(' ', at), paragraph.size());
            const std::string word(paragraph.substr(at, blank - at));
            const std::string candidate = line.empty() ? word : line + " " + word;
            // The test for an empty line lets a word wider than the width stand alone, without an
            // empty line before it.
            if (!line.empty() && measure(candidate) > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
            at = blank + 1;
        }
        lines.push_back(line);
        start = feed + 1;
    }
    return lines;
}

std::vector<std::string> WrapText(CDC& dc, std::string_view text, std::int32_t width) {
    return WrapText(text, width, [&](std::string_view line) { return dc.GetTextExtent(line).cx; });
}

// "E&xit" gives the text "Exit", position 1 and key 'X'. Only the first '&' counts, and one at the
// very end stays in the text. The key is upper case because TranslateKey compares it with key
// codes such as 'Q'.
CMnemonic ReadMnemonic(std::string_view caption) {
    const std::size_t amp = caption.find('&');
    if (amp == std::string_view::npos || amp + 1 >= caption.size())
        return {std::string(caption), std::string_view::npos, 0};
    const char c = caption[amp + 1];
    return {std::string(caption.substr(0, amp)) + std::string(caption.substr(amp + 1)), amp,
            c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c};
}

// When the backend keeps Alt with this letter for itself, the caption loses its key and its mark
// position but still shows without the '&'.
CMnemonic ReadButtonMnemonic(std::string_view caption) {
    CMnemonic mnemonic = ReadMnemonic(caption);
    if (mnemonic.key != 0 && AfxGetApp()->Backend().KeepsAltKey(mnemonic.key))
        return {std::move(mnemonic.text), std::string_view::npos, 0};
    return mnemonic;
}

int GetSystemMetrics(int index) {
    return index == SM_CXICON || index == SM_CYICON ? 32 : 0;
}

// ---- CWnd

CWnd* CWnd::GetDlgItem(int) {
    return nullptr;
}
void CWnd::SetWindowText(std::string_view text) {
    m_text = text;
}
void CWnd::InvalidateRect(const CRect*, bool) {}

int CWnd::MessageBox(const char* text, const char* caption, std::uint32_t type) {
    CBackend& backend = AfxGetApp()->Backend();
    // The box takes the input: a drag in progress ends now, where the pointer was.
    backend.ReleaseHeldButtons();
    return backend.MessageBox(*this, text ? text : "", caption ? caption : "Errore", type);
}

std::intptr_t CWnd::Default() {
    // Nothing that the program passes on needs more than the dialog has already done: painting
    // was validated when the paint device context began, and mouse messages have no default
    // action over a dialog.
    return 0;
}

bool CWnd::IsIconic() const {
    return AfxGetApp()->Backend().IsIconic() ? true : false;
}
std::intptr_t CWnd::SendMessage(std::uint32_t, std::uintptr_t, std::intptr_t) {
    return 0;
}
void CWnd::GetClientRect(CRect* rect) const {
    *rect = {0, 0, m_rect.Width(), m_rect.Height()};
}

// ---- CControl

CControl::CControl(CDialog& owner, const DialogControl& d)
    : m_owner(owner), m_kind(d.kind), m_style(d.style) {
    m_id = d.id;
    m_rect = ControlRect(d);
    m_text = d.text;
    // The template gives a bitmap only its position; its size follows the image, and is zero
    // without one, so it covers nothing until STM_SETIMAGE brings one.
    if (d.kind == ControlKind::StaticBitmap) {
        m_image = d.bitmapId ? LoadBitmap(AfxGetInstanceHandle(), d.bitmapId) : nullptr;
        m_rect.right = m_rect.left + (m_image ? m_image->Width() : 0);
        m_rect.bottom = m_rect.top + (m_image ? m_image->Height() : 0);
    }
}

void CControl::SetWindowText(std::string_view text) {
    // Compared before the assignment: setting the same text again repaints the control but does
    // not announce it a second time.
    const bool changed = m_text != text;
    m_text = text;
    m_owner.InvalidateControl(*this);
    if (changed && m_kind == ControlKind::StaticText)
        m_owner.Announce(text);
}

void CControl::InvalidateRect(const CRect*, bool) {
    m_owner.InvalidateControl(*this);
}

std::intptr_t CControl::SendMessage(std::uint32_t message, std::uintptr_t wParam,
                                    std::intptr_t lParam) {
    // Swapping a bitmap is the one message a control answers. The handle travels in lParam, null
    // removes the image, and the previous handle goes back to the caller.
    if (message != STM_SETIMAGE || wParam != IMAGE_BITMAP || m_kind != ControlKind::StaticBitmap)
        return 0;
    const BitmapHandle previous = m_image;
    const CRect before = m_rect;
    m_image = reinterpret_cast<BitmapHandle>(lParam);
    m_rect.right = m_rect.left + (m_image ? m_image->Width() : 0);
    m_rect.bottom = m_rect.top + (m_image ? m_image->Height() : 0);
    // The area the old image covered is uncovered: the dialog repaints it with the new one.
    const CRect changed = before.Union(m_rect);
    m_owner.InvalidateRect(&changed, true);
    return reinterpret_cast<std::intptr_t>(previous);
}

char CControl::Mnemonic() const {
    return ReadButtonMnemonic(m_text).key;
}

void CControl::Paint(CDC& dc) {
    if (!IsVisible())
        return;
    switch (m_kind) {
        case ControlKind::StaticBitmap:
            if (m_image)
                dc.DrawImage({m_rect.left, m_rect.top}, *m_image);
            break;
        case ControlKind::StaticText: {
            // Colours as the dialog answers its controls' colour requests.
            dc.FillSolidRect(m_rect, AfxGetApp()->DialogBkColour());
            dc.SetBkMode(TRANSPARENT);
            dc.SetTextColor(AfxGetApp()->DialogTextColour());
            CFont* old = dc.SelectObject(&m_owner.DialogFont());
            std::int32_t y = m_rect.top;
            for (const std::string& line : WrapText(dc, m_text, m_rect.Width())) {
                const CSize extent = dc.GetTextExtent(line);
                // Each wrapped line is centred on its own: a 140-pixel line in a 200-pixel control
                // starts 30 pixels in.
                const std::int32_t x = (m_style & SS_CENTER)
                                           ? m_rect.left + (m_rect.Width() - extent.cx) / 2
                                           : m_rect.left;
                dc.TextOut(x, y, line);
                y += extent.cy;
            }
            if (old)
                dc.SelectObject(old);
            break;
        }
        case ControlKind::PushButton:
            break;  // the program's buttons are never shown
    }
}

// ---- CDialog

CDialog::CDialog(std::uint16_t templateId, CWnd*) : m_templateId(templateId) {}
CDialog::~CDialog() = default;

// Builds the dialog in dependency order: the template gives the window size, the window comes
// before the canvas, and the controls exist before WM_INITDIALOG, whose handler may look them up.
// False means no template or no window, and then no message has been dispatched.
bool CDialog::Create() {
    CWinApp& app = *AfxGetApp();
    m_template = app.Resources().FindDialog(m_templateId);
    if (!m_template)
        return false;
    m_rect = {0, 0, UnitsToPixelsX(m_template->cx), UnitsToPixelsY(m_template->cy)};
    if (!app.Backend().OpenWindow({m_rect.Width(), m_rect.Height()}))
        return false;
    if (app.WindowOptions().fullscreen)
        app.Backend().SetFullscreen(true);
    m_canvas = std::make_unique<CCanvas>(m_rect.Width(), m_rect.Height(), app.Backend().Fonts(),
                                         app.DialogBkColour());
    // Points at 96 dots per inch, as a character height.
    m_font.CreateFont(-(m_template->fontPoints * 96 + 36) / 72, 0, 0, 0, FW_NORMAL, 0, 0, 0,
                      ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                      DEFAULT_PITCH | FF_SWISS, std::string(m_template->fontName).c_str());
    for (const DialogControl& d : m_template->controls)
        m_controls.push_back(std::make_unique<CControl>(*this, d));
    // Set before the first dispatch because UpdateWindow and PresentChanges do nothing while it is
    // false.
    m_created = true;
    // Makes the first PresentChanges send the accessible items even if the list is empty.
    m_itemsPublished = false;
    m_overlays.Add(m_ring, OverlayLayer::Focus);
    // Runs before the first painting, so what the handler changes is already in the first picture.
    Dispatch({.message = WM_INITDIALOG});
    InvalidateRect(nullptr, true);
    UpdateWindow();
    return true;
}

// Returns -1 if the dialog could not be created. A handler that calls EndDialog during
// WM_INITDIALOG skips the loop altogether. If the backend stops delivering messages before
// EndDialog, the result is IDCANCEL.
std::intptr_t CDialog::DoModal() {
    if (!Create())
        return -1;
    OnModalStart();
    while (!m_ended && PumpMessage(true)) {
    }
    DestroyWindow();
    return m_ended ? m_endCode : IDCANCEL;
}

// Asks without waiting first and paints only when the queue is empty, so ten queued mouse moves
// cost one repaint. With wait false, false means that nothing was queued; with wait true, that the
// backend has no more messages.
bool CDialog::PumpMessage(bool wait) {
    CBackend& backend = AfxGetApp()->Backend();
    CMessage message;
    if (!backend.NextMessage(message, false)) {
        if (!wait)
            return false;
        // The batch of waiting messages is done: paint and show what it changed before waiting.
        UpdateWindow();
        if (!backend.NextMessage(message, true))
            return false;
    }
    CMessage command;
    // The order sets the priority: an accessibility request moves the focus directly, then focus
    // navigation may consume the message, and only then are shortcuts tried. What none of them
    // takes is dispatched unchanged.
    if (message.message == WM_ACCESSIBLE_FOCUS)
        m_focus.FocusItem(message.key);
    else if (m_focus.Navigate(message))
        ;  // the focus moved, or left the groups
    else if ((message.message == WM_KEYDOWN || message.message == WM_TOUCHTAP) &&
             TranslateKey(message, command))
        Dispatch(command);
    else
        Dispatch(message);
    return true;
}

// May be called again after the window is closed; only the first call reaches the backend.
void CDialog::DestroyWindow() {
    if (!m_created)
        return;
    AfxGetApp()->Backend().CloseWindow();
    m_created = false;
}

void CDialog::ToggleFullscreen() {
    CWinApp& app = *AfxGetApp();
    // A kiosk's screen stays as it was set.
    if (!Kiosk())
        app.Backend().SetFullscreen(!app.Backend().IsFullscreen());
}

// Only records the result. The window stays open until the current handler returns and DoModal
// sees m_ended.
void CDialog::EndDialog(std::intptr_t result) {
    m_ended = true;
    m_endCode = result;
}

bool CDialog::OnInitDialog() {
    return true;
}

// A failed exchange keeps the dialog open.
void CDialog::OnOK() {
    if (UpdateData(true))
        EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

bool CDialog::UpdateData(bool) {
    CDataExchange exchange;
    DoDataExchange(&exchange);
    return true;
}

// The stored text keeps the program's own encoding; only the title handed to the backend is
// converted to UTF-8.
void CDialog::SetWindowText(std::string_view text) {
    CWnd::SetWindowText(text);
    AfxGetApp()->Backend().SetTitle(ProgramTextToUtf8(text));
}

// The first control with the id, or null. The dialog owns it, so the pointer is good only as long
// as the dialog.
CWnd* CDialog::GetDlgItem(int id) {
    for (auto& c : m_controls)
        if (c->GetDlgCtrlID() == id)
            return c.get();
    return nullptr;
}

void CDialog::InvalidateRect(const CRect* rect, bool erase) {
    const CRect client{0, 0, m_rect.Width(), m_rect.Height()};
    const CRect area = rect ? rect->Intersect(client) : client;
    if (area.IsRectEmpty())
        return;
    // One rectangle holds all stale areas: corners at (0,0)-(10,10) and (90,90)-(100,100) make the
    // whole (0,0)-(100,100) repaint. A single request to erase holds for the joined area.
    m_invalid = m_invalid.Union(area);
    m_eraseInvalid = m_eraseInvalid || erase;
}

// Queues the control once, however often it changes before the next painting. The dialog's own
// area is left alone, so no WM_PAINT is caused.
void CDialog::InvalidateControl(CControl& control) {
    if (std::find(m_invalidControls.begin(), m_invalidControls.end(), &control) ==
        m_invalidControls.end())
        m_invalidControls.push_back(&control);
}

// Runs the handler at once and returns its result, passing by the queue, the focus groups and the
// shortcuts. An icon goes straight to the backend and does not reach OnWndMsg.
std::intptr_t CDialog::SendMessage(std::uint32_t message, std::uintptr_t wParam,
                                   std::intptr_t lParam) {
    if (message == WM_SETICON) {
        AfxGetApp()->Backend().SetIcon(reinterpret_cast<const CSurface*>(lParam),
                                       wParam == ICON_BIG);
        return 0;
    }
    CMessage m{.message = message};
    if (message == WM_COMMAND)
        m.commandId = static_cast<std::uint16_t>(wParam);
    return Dispatch(m);
}

// An override returns true to claim a message and sets the result; false leaves the message to
// DefaultHandling.
bool CDialog::OnWndMsg(const CMessage&, std::intptr_t&) {
    return false;
}

std::intptr_t CDialog::Dispatch(const CMessage& message) {
    // Handlers can send further messages, so calls nest; the outer message is kept here and put
    // back at the end.
    const CMessage* outer = std::exchange(m_current, &message);
    const bool mouseMove = message.message == WM_MOUSEMOVE;
    // Cleared before the handler runs, so that only a cursor chosen during this very move
    // suppresses the arrow below.
    if (mouseMove)
        m_cursorSet = false;
    std::intptr_t result = 0;
    if (!OnWndMsg(message, result))
        DefaultHandling(message);
    // The standard arrow unless the handler chose a cursor for this move.
    if (mouseMove && !m_cursorSet)
        AfxGetApp()->ShowCursor(SystemCursorHandle(SystemCursor::Arrow));
    m_current = outer;
    return result;
}

void CDialog::DefaultHandling(const CMessage& message) {
    switch (message.message) {
        case WM_INITDIALOG:
            OnInitDialog();
            break;
        case WM_CLOSE:
            // As the dialog's cancel, but a kiosk holds: the window manager's close is a click
            // away for a child. Ctrl+Alt+Q, and the session's end, still end it.
            if (!Kiosk())
                OnCancel();
            break;
        // Ctrl+Alt+Q arrives here as IDCANCEL and not as WM_CLOSE, which is why it ends the
        // program in kiosk too. Commands the dialog does not know go to the application, which
        // answers ID_HELP.
        case WM_COMMAND:
            if (message.commandId == IDOK)
                OnOK();
            else if (message.commandId == IDCANCEL)
                OnCancel();
            else if (message.commandId == ID_VIEW_FULLSCREEN)
                ToggleFullscreen();
            else
                AfxGetApp()->OnCmdMsg(message.commandId);
            break;
        default:
            break;
    }
}

// Turns a key or tap into a command; command is meaningful only when the result is true. The tests
// run from the most general rule to the narrowest, and each early return false sends the key on to
// Dispatch as an ordinary message.
bool CDialog::TranslateKey(const CMessage& key, CMessage& command) const {
    command = {.message = WM_COMMAND};
    const CShortcut* shortcut = FindShortcut(SHORTCUTS, key);
    // The dialog's own table comes second, so it cannot redefine a shared shortcut.
    if (!shortcut)
        shortcut = FindShortcut(m_shortcuts, key);
    if (shortcut) {
        command.commandId = shortcut->command;
        return true;
    }
    if (key.message != WM_KEYDOWN)
        return false;
    // Inside a group the keys without Alt are the focused item's, held ones too; F1 and F11
    // stay the window's.
    if (m_focus.InGroup() && !(key.keyFlags & KEY_ALT) && key.key != VK_F1 && key.key != VK_F11)
        return false;
    // From here on a held key gives no command; the shortcuts that may repeat were matched above.
    if (key.keyFlags & KEY_REPEAT)
        return false;
    // In kiosk neither Enter nor Esc ends the program.
    if (Kiosk() && (key.key == VK_RETURN || key.key == VK_ESCAPE))
        return false;
    if (key.key == VK_RETURN && !(key.keyFlags & KEY_ALT)) {
        command.commandId = IDOK;
        return true;
    }
    if (key.key == VK_ESCAPE && !(key.keyFlags & KEY_ALT)) {
        command.commandId = IDCANCEL;
        return true;
    }
    if (key.key == VK_F1) {
        command.commandId = ID_HELP;
        return true;
    }
    // F11 counts only without modifiers, whereas F1 asks for help with any of them.
    if (key.key == VK_F11 && !(key.keyFlags & MODIFIER_FLAGS)) {
        command.commandId = ID_VIEW_FULLSCREEN;
        return true;
    }
    // The push buttons are not drawn, but their captions still define keys: a button "&Nuova"
    // makes Alt+N send its id. With equal letters the first control in template order wins.
    if (key.keyFlags & KEY_ALT) {
        for (const auto& c : m_controls) {
            if (c->Kind() == ControlKind::PushButton && c->Mnemonic() != 0 &&
                static_cast<std::uint32_t>(c->Mnemonic()) == key.key) {
                command.commandId = static_cast<std::uint16_t>(c->GetDlgCtrlID());
                return true;
            }
        }
    }
    return false;
}

// Paints in layers: background, the dialog's WM_PAINT, the controls over it, then controls queued
// on their own. Everything goes into the canvas first, and PresentChanges shows it in one step.
void CDialog::UpdateWindow() {
    if (!m_created)
        return;
    // A minimised window shows only what the dialog paints itself (its icon): the controls
    // wait, and once it is restored the whole client area is painted again.
    const bool iconic = IsIconic();
    // The flag is set by a painting while minimised and stays set until the first update after the
    // restore, which then invalidates everything once.
    if (!iconic && std::exchange(m_paintedIconic, false))
        InvalidateRect(nullptr, true);
    if (!m_invalid.IsRectEmpty()) {
        // Emptied before WM_PAINT is dispatched, so an area that the handler invalidates stays for
        // the next update instead of being lost. CPaintDC takes its clip from m_paintRect during
        // the handler.
        m_paintRect = std::exchange(m_invalid, CRect{});
        if (std::exchange(m_eraseInvalid, false)) {
            CDC eraser(*m_canvas, m_paintRect);
            eraser.FillSolidRect(m_paintRect, AfxGetApp()->DialogBkColour());
        }
        // A copy, because m_paintRect is reset after the handler while the controls still need the
        // area.
        const CRect painting = m_paintRect;
        Dispatch({.message = WM_PAINT});
        m_paintRect = {};
        m_paintedIconic = m_paintedIconic || iconic;
        // Controls lie on top of the dialog: those in the painted area paint over it.
        for (auto& c : m_controls) {
            if (iconic || c->WindowRect().Intersect(painting).IsRectEmpty())
                continue;
            CDC dc(*m_canvas, painting.Intersect(c->WindowRect()));
            c->Paint(dc);
        }
    }
    // While minimised the queue is kept, and its controls are painted after the restore.
    if (!iconic) {
        for (CControl* c : std::exchange(m_invalidControls, {})) {
            CDC dc(*m_canvas, c->WindowRect());
            c->Paint(dc);
        }
    }
    PresentChanges();
}

// Sends the backend only what differs from last time. It has no effect before Create has set up
// the window or after DestroyWindow.
void CDialog::PresentChanges() {
    if (!m_created)
        return;
    CBackend& backend = AfxGetApp()->Backend();
    CAccessibleItems items;
    DescribeItems(items);
    // With a box open no item of the dialog is marked as focused, even if a focus group still
    // remembers one.
    if (m_openBox) {
        m_openBox->DescribeItems(items);  // the box has the focus while it is open
    } else if (const std::uint32_t focused = m_focus.Focused()) {
        for (CAccessibleItem& item : items)
            if (item.id == focused)
                item.state |= ACCESSIBLE_FOCUSED;
    }
    // The comparison includes the state bits, so a mere move of the focus also publishes the list
    // again.
    if (!m_itemsPublished || items != m_items) {
        m_items = std::move(items);
        m_itemsPublished = true;
        backend.SetAccessibleItems(m_items);
    }
    for (const std::string& text : std::exchange(m_announcements, {}))
        backend.AnnounceText(text);
    // Must follow the update of m_items: the focus ring is one of the overlays and looks up its
    // item's bounds there, so composing earlier would place it by the old list.
    const CRect shown = m_overlays.Compose(m_canvas->Surface(), m_canvas->TakeChanged());
    if (!shown.IsRectEmpty())
        backend.Present(m_overlays.Presented(), shown);
}

// Empty when there is nothing to mark. For a line of 2 the reach is 4, so an item at
// (10,10)-(50,30) gives (6,6)-(54,34). An item at the left edge is clipped to 0, and the lines
// then cover its first pixels.
CRect CDialog::CFocusRing::Extent() const {
    if (m_dialog.m_openBox || !m_dialog.m_focus.RingShown())
        return {};
    const CAccessibleItem* item = FindItem(m_dialog.m_items, m_dialog.m_focus.Focused());
    if (!item || item->bounds.IsRectEmpty())
        return {};
    // The dark line next to the item, the light one outside it; at the window's edge both come
    // over the item's own edge instead.
    constexpr std::int32_t reach = 2 * FOCUS_RING_LINE;
    const CRect& b = item->bounds;
    return CRect{b.left - reach, b.top - reach, b.right + reach, b.bottom + reach}.Intersect(
        {0, 0, m_dialog.m_rect.Width(), m_dialog.m_rect.Height()});
}

// The extent is the light frame's outer edge, and the dark frame lies one line further in. In the
// example of Extent the dark one is (8,8)-(52,32), and its inner side touches the item.
void CDialog::CFocusRing::Apply(CSurface& picture, const CRect& clip) const {
    const CRect light = Extent();
    constexpr std::int32_t line = FOCUS_RING_LINE;
    FrameOnPicture(picture, light, line, FOCUS_RING_LIGHT, clip);
    FrameOnPicture(picture,
                   {light.left + line, light.top + line, light.right - line, light.bottom - line},
                   line, FOCUS_RING_DARK, clip);
}

// Copied and held until the next PresentChanges, which sends the texts in order after the items.
void CDialog::Announce(std::string_view text) {
    m_announcements.emplace_back(text);
}

void CDialog::RequestFrames(bool on) {
    AfxGetApp()->Backend().RequestFrames(on);
}

// ---- device contexts of a window

CPaintDC::CPaintDC(CWnd* window)
    : CDC(*window->Dialog()->Canvas(), window->Dialog()->PaintRect()) {}

// Covers the whole canvas and needs no WM_PAINT, unlike CPaintDC, which is limited to the area
// being painted. What it draws shows at the next PresentChanges.
CClientDC::CClientDC(CWnd* window)
    : CDC(*window->Dialog()->Canvas(), window->Dialog()->Canvas()->Surface().Bounds()) {}

// ---- CWinApp

CWinApp::CWinApp(const char* appName) : m_appName(appName ? appName : "") {
    g_app = this;
}

CWinApp::~CWinApp() {
    // Unregisters only itself: a later application object may have taken the place.
    if (g_app == this)
        g_app = nullptr;
}

bool CWinApp::OnCmdMsg(std::uint16_t id) {
    if (id != ID_HELP)
        return false;
    OnHelp();
    return true;
}

void CWinApp::SetDialogBkColor(ColourValue background, ColourValue text) {
    m_dialogBk = background;
    m_dialogText = text;
}

const CSurface* CWinApp::LoadIcon(std::uint16_t id) {
    return m_resources->LoadIcon(id);
}

// Only pointers are kept, so the backend and the resources must outlive the application's use of
// them. Missing resources are fetched here, before InitInstance can load any.
void CWinApp::Attach(CBackend& backend, CResourceModule& resources) {
    m_backend = &backend;
    m_resources = &resources;
    resources.FetchMissingFrom(backend);
    m_commandLine = backend.CommandLine();
}

// Returns the cursor shown before. Dispatch calls this directly for the arrow, because going
// through SetCursor would count as a handler's choice.
CursorHandle CWinApp::ShowCursor(CursorHandle cursor) {
    m_backend->SetCursor(cursor);
    return std::exchange(m_cursor, cursor);
}

CWinApp* AfxGetApp() {
    return g_app;
}
ModuleHandle AfxGetInstanceHandle() {
    return &g_app->Resources();
}

// Before a main window exists, or without one, a temporary desktop window stands in as the owner
// for the length of the call.
int AfxMessageBox(const char* text, std::uint32_t type) {
    if (CWnd* main = g_app->m_pMainWnd)
        return main->MessageBox(text, g_app->AppName().c_str(), type);
    CDesktopWnd desktop;
    return desktop.MessageBox(text, g_app->AppName().c_str(), type);
}

const char* GetCommandLineA() {
    return g_app->CommandLine().c_str();
}

BitmapHandle LoadBitmap(ModuleHandle instance, std::uint16_t id) {
    return instance ? instance->LoadBitmap(id) : nullptr;
}

// A null module means the system's own cursors, of which only the arrow and the west-east one are
// known; other ids give null.
CursorHandle LoadCursor(ModuleHandle instance, std::uint16_t id) {
    if (instance)
        return instance->LoadCursor(id);
    if (id == IDC_SIZEWE)
        return SystemCursorHandle(SystemCursor::SizeWE);
    if (id == IDC_ARROW)
        return SystemCursorHandle(SystemCursor::Arrow);
    return nullptr;
}

// The note tells Dispatch that the handler chose a cursor; without it the arrow would replace this
// one at the end of the same mouse move.
CursorHandle SetCursor(CursorHandle cursor) {
    if (CWnd* main = g_app->m_pMainWnd)
        main->Dialog()->NoteCursorSet();
    return g_app->ShowCursor(cursor);
}

// Converts CSS pixels to the program's by dividing: 20 at scale 0.5 is 40, and at scale 3 it is 6,
// since the fraction is dropped. The tiny addition keeps a quotient just under a whole number from
// losing one. A scale of zero or less leaves the length unchanged.
std::int32_t TouchReach(std::int32_t cssPixels) {
    const double scale = g_app->Backend().TouchScale();
    return scale > 0 ? static_cast<std::int32_t>(cssPixels / scale + 1e-9) : cssPixels;
}

// False means that the backend has no sound device, and the pointer is then null.
bool DirectSoundCreate(CSoundDevice** device) {
    *device = g_app->Backend().SoundDevice();
    return *device != nullptr;
}

// The application object must already be constructed, or the result is 1. Attach comes first
// because InitInstance may use the backend and the resources; the exit code is the one from
// ExitInstance.
int AfxWinMain(CBackend& backend, CResourceModule& resources) {
    CWinApp* app = AfxGetApp();
    if (!app)
        return 1;
    app->Attach(backend, resources);
    app->InitInstance();
    return app->ExitInstance();
}
