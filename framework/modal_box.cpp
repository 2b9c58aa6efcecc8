// SPDX-License-Identifier: GPL-3.0-or-later
// The framework's modal box over the dialog: layout, painting, and its own message loop.
#include "framework/modal_box.h"

#include <algorithm>

#include "framework/wnd.h"

namespace {

// Geometry is fixed once in the constructor, which leaves m_buttons and m_buttonRects parallel by
// index for painting, hit testing and accessibility. DoModal then alternates between painting when
// m_dirty is set and passing one message to Handle, which turns keys, clicks and accessibility
// requests into Press and so into the derived box's OnCommand. State changes only mark the box
// dirty; nothing is drawn until the loop comes round again. The loop ends once EndBox has been
// called, normally from OnCommand, or when the backend has no more messages.
constexpr ColourValue BOX_BACKGROUND = RGB(255, 255, 255);
constexpr ColourValue BOX_EDGE = RGB(0, 0, 0);
constexpr ColourValue CAPTION_BAND = RGB(46, 84, 150);
constexpr ColourValue CAPTION_TEXT = RGB(255, 255, 255);
constexpr ColourValue BUTTON_FACE = RGB(232, 232, 232);
constexpr ColourValue BUTTON_TEXT = RGB(0, 0, 0);
constexpr ColourValue DISABLED_TEXT = RGB(150, 150, 150);
constexpr std::int32_t MARGIN = 12;
constexpr std::int32_t CAPTION_HEIGHT = 24;
constexpr CSize BUTTON_SIZE{92, 24};
constexpr std::int32_t BUTTON_GAP = 8;

}  // namespace

// Lays everything out in the owner's client coordinates, centred on its size at this moment; a
// later change of that size does not move the box. The result depends only on contentSize, the
// caption height and the button grid, not on how long the captions are.
CModalBox::CModalBox(CDialog& owner, std::string caption, CSize contentSize,
                     std::vector<Button> buttons, std::size_t perRow)
    : m_owner(owner), m_caption(std::move(caption)), m_buttons(std::move(buttons)) {
    // At least 1, because perRow is a divisor below, and no more than the number of buttons, so
    // that a short list does not widen the box.
    perRow = std::clamp<std::size_t>(perRow, 1, std::max<std::size_t>(m_buttons.size(), 1));
    const auto columns = static_cast<std::int32_t>(perRow);
    // Division rounding up: 5 buttons at 3 per row give (5 + 2) / 3 = 2 rows. The row is then 3 *
    // 92 + 2 * 8 = 292 wide, so the box is at least 316 with its margins.
    const auto rows = static_cast<std::int32_t>((m_buttons.size() + perRow - 1) / perRow);
    const std::int32_t rowWidth = columns * BUTTON_SIZE.cx + (columns - 1) * BUTTON_GAP;
    const std::int32_t width = std::max(contentSize.cx, rowWidth) + 2 * MARGIN;
    const std::int32_t height = CAPTION_HEIGHT + MARGIN + contentSize.cy + MARGIN +
                                rows * BUTTON_SIZE.cy + (rows - 1) * BUTTON_GAP + MARGIN;
    const CRect& client = owner.WindowRect();
    const std::int32_t left = (client.Width() - width) / 2;
    const std::int32_t top = (client.Height() - height) / 2;
    m_rect = {left, top, left + width, top + height};
    m_content = {left + MARGIN, top + CAPTION_HEIGHT + MARGIN, left + width - MARGIN,
                 top + CAPTION_HEIGHT + MARGIN + contentSize.cy};
    // Rows centred, the last one too.
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        const auto row = static_cast<std::int32_t>(i / perRow);
        // The last row may be short: with 5 buttons at 3 per row, row 1 holds min(3, 5 - 3) = 2,
        // spanning 192. In a box 316 wide it starts 62 from the left edge, and its second button
        // at 162.
        const auto inRow = static_cast<std::int32_t>(
            std::min(perRow, m_buttons.size() - static_cast<std::size_t>(row) * perRow));
        const std::int32_t span = inRow * BUTTON_SIZE.cx + (inRow - 1) * BUTTON_GAP;
        const std::int32_t x =
            left + (width - span) / 2 +
            static_cast<std::int32_t>(i % perRow) * (BUTTON_SIZE.cx + BUTTON_GAP);
        const std::int32_t y = m_content.bottom + MARGIN + row * (BUTTON_SIZE.cy + BUTTON_GAP);
        m_buttonRects.push_back({x, y, x + BUTTON_SIZE.cx, y + BUTTON_SIZE.cy});
    }
    m_font.CreateFontSpec(owner.DialogFont().Spec());
    CFontSpec bold = owner.DialogFont().Spec();
    bold.weight = FW_BOLD;
    m_captionFont.CreateFontSpec(bold);
    // The first enabled button starts with the focus; m_focus stays 0 when there is none.
    for (const Button& b : m_buttons) {
        if (b.enabled) {
            m_focus = b.id;
            break;
        }
    }
}

// An unknown id gives an empty rectangle, static so that the returned reference stays valid.
const CRect& CModalBox::ButtonRect(std::uint16_t id) const {
    static const CRect none;
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i].id == id)
            return m_buttonRects[i];
    return none;
}

CModalBox::Button* CModalBox::Find(std::uint16_t id) {
    for (Button& b : m_buttons)
        if (b.id == id)
            return &b;
    return nullptr;
}

const CModalBox::Button* CModalBox::Find(std::uint16_t id) const {
    return const_cast<CModalBox*>(this)->Find(id);
}

// The flag is changed before the focus moves, so MoveFocus already passes over the disabled
// button. If no other button is enabled the focus stays on it, and Press then ignores it.
void CModalBox::EnableButton(std::uint16_t id, bool enabled) {
    Button* b = Find(id);
    if (!b || b->enabled == enabled)
        return;
    b->enabled = enabled;
    m_dirty = true;
    if (!enabled && m_focus == id)
        MoveFocus(1);
}

bool CModalBox::IsEnabled(std::uint16_t id) const {
    const Button* b = Find(id);
    return b && b->enabled;
}

void CModalBox::SetFocus(std::uint16_t id) {
    if (IsEnabled(id) && m_focus != id) {
        m_focus = id;
        m_dirty = true;
    }
}

// Steps cyclically from the focused button to the next enabled one, trying the starting button
// last. The second modulo brings negative positions back into range: from 0 with step -1 and 3
// buttons, (-1 + 3) % 3 = 2.
void CModalBox::MoveFocus(int step) {
    const auto count = static_cast<int>(m_buttons.size());
    int at = 0;
    for (int i = 0; i < count; ++i)
        if (m_buttons[static_cast<std::size_t>(i)].id == m_focus)
            at = i;
    for (int n = 1; n <= count; ++n) {
        const Button& b =
            m_buttons[static_cast<std::size_t>(((at + step * n) % count + count) % count)];
        if (b.enabled) {
            m_focus = b.id;
            m_dirty = true;
            return;
        }
    }
}

// Disabled buttons are not hit. As 0 stands for no button, 0 cannot serve as the id of a clickable
// one.
std::uint16_t CModalBox::ButtonAt(CPoint point) const {
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i].enabled && m_buttonRects[i].PtInRect(point))
            return m_buttons[i].id;
    return 0;
}

// Only records the end: the handler that called this still runs to its close, and the loop stops
// at its next test.
void CModalBox::EndBox(std::intptr_t result) {
    m_ended = true;
    m_result = result;
}

// The gate for disabled and unknown ids. The box must outlive OnCommand, since m_dirty is written
// after it.
void CModalBox::Press(std::uint16_t id) {
    if (IsEnabled(id))
        OnCommand(id);
    m_dirty = true;
}

// The box comes first, as the parent the buttons name. A button's item id is BOX_BUTTON_ITEM plus
// its command, so IDOK becomes 0xB101; Handle subtracts the same base.
void CModalBox::DescribeItems(CAccessibleItems& items) const {
    items.push_back(
        {.id = BOX_ITEM, .role = AccessibleRole::Dialog, .name = m_caption, .bounds = m_rect});
    DescribeContent(items);
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        const Button& b = m_buttons[i];
        const CMnemonic caption = ReadButtonMnemonic(b.caption);
        items.push_back(
            {.id = BOX_BUTTON_ITEM + b.id,
             .parent = BOX_ITEM,
             .role = AccessibleRole::Button,
             .name = caption.text,
             .state = ACCESSIBLE_FOCUSABLE | (b.enabled ? 0 : ACCESSIBLE_DISABLED) |
                      (b.id == m_focus && b.enabled ? ACCESSIBLE_FOCUSED : 0),
             .bounds = m_buttonRects[i],
             .action = AccessibleAction::Click,
             .shortcut = caption.key ? std::string("Alt+") + caption.key : std::string()});
    }
}

std::intptr_t CModalBox::DoModal() {
    CBackend& backend = AfxGetApp()->Backend();
    m_ended = false;
    m_result = IDCANCEL;
    // A box may open over another: the earlier one is remembered here and put back as the owner's
    // open box afterwards.
    CModalBox* const under = m_owner.OpenBox();
    m_owner.SetOpenBox(this);
    while (!m_ended) {
        if (m_dirty)
            Paint();
        CMessage message;
        if (!backend.NextMessage(message, true))
            break;
        Handle(message);
    }
    m_owner.SetOpenBox(under);
    m_owner.InvalidateRect(&m_rect, true);
    m_owner.UpdateWindow();
    return m_result;
}

void CModalBox::Handle(const CMessage& m) {
    switch (m.message) {
        case WM_KEYDOWN: {
            // Automatic repeats are dropped, so a key held down acts once.
            if (m.keyFlags & KEY_REPEAT)
                break;
            if (m.keyFlags & KEY_ALT) {
                for (const Button& b : m_buttons)
                    if (ReadButtonMnemonic(b.caption).key == static_cast<char>(m.key) &&
                        b.enabled) {
                        SetFocus(b.id);
                        m_focusByKey = false;
                        Press(b.id);
                        break;
                    }
            } else if (m.key == VK_ESCAPE) {
                Press(IDCANCEL);
                // Without a cancel button the command still goes out, but a disabled one blocks
                // Esc.
                if (!Find(IDCANCEL))
                    OnCommand(IDCANCEL);
            } else if (m.key == VK_RETURN) {
                // The default command also passes through Press, so it has effect only if an
                // enabled button carries that id.
                if (const std::uint16_t command = m_focusByKey ? m_focus : DefaultCommand();
                    command != 0)
                    Press(command);
            } else if (m.key == VK_SPACE) {
                Press(m_focus);
            } else if (m.key == VK_TAB) {
                MoveFocus(m.keyFlags & KEY_SHIFT ? -1 : 1);
                m_focusByKey = true;
            }
            break;
        }
        // A double click's second press counts as a press too, so quick clicking loses none.
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            m_pressed = ButtonAt(m.point);
            break;
        case WM_LBUTTONUP:
            if (m_pressed != 0 && ButtonAt(m.point) == m_pressed) {
                SetFocus(m_pressed);
                m_focusByKey = false;
                Press(m_pressed);
            }
            m_pressed = 0;
            break;
        case WM_MOUSEMOVE:
            AfxGetApp()->ShowCursor(SystemCursorHandle(SystemCursor::Arrow));
            break;
        case WM_ACCESSIBLE_FOCUS:
        case WM_ACCESSIBLE_ACTION:
            // Assistive technology on one of the buttons: as a click on it.
            if (m.key > BOX_BUTTON_ITEM && m.key <= BOX_BUTTON_ITEM + 0xFFFF) {
                const auto id = static_cast<std::uint16_t>(m.key - BOX_BUTTON_ITEM);
                SetFocus(id);
                m_focusByKey = true;
                if (m.message == WM_ACCESSIBLE_ACTION)
                    Press(id);
            }
            break;
        // Bypasses Press, so a disabled cancel button cannot hold this back; other command ids are
        // dropped.
        case WM_COMMAND:
            // The window closed under the box: the box ends as cancelled.
            if (m.commandId == IDCANCEL)
                OnCommand(IDCANCEL);
            break;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
        case WM_TOUCHTAP:
            break;  // the dialog's own gestures wait until the box is closed
        default:
            OnMessage(m);
            break;
    }
}

void CModalBox::Paint() {
    // Cleared before drawing, so that an InvalidateContent made while painting leads to another
    // paint.
    m_dirty = false;
    CCanvas& canvas = *m_owner.Canvas();
    CDC dc(canvas, m_rect);
    CPen edge(PS_SOLID, 1, BOX_EDGE);
    CBrush background(BOX_BACKGROUND);
    dc.SelectObject(&edge);
    dc.SelectObject(&background);
    dc.Rectangle(m_rect);
    dc.FillSolidRect(
        {m_rect.left + 1, m_rect.top + 1, m_rect.right - 1, m_rect.top + CAPTION_HEIGHT},
        CAPTION_BAND);
    dc.SetBkMode(TRANSPARENT);
    dc.SelectObject(&m_captionFont);
    dc.SetTextColor(CAPTION_TEXT);
    const CSize captionSize = dc.GetTextExtent(m_caption);
    dc.TextOut(m_rect.left + MARGIN, m_rect.top + (CAPTION_HEIGHT - captionSize.cy) / 2, m_caption);

    dc.SelectObject(&m_font);
    dc.SetTextColor(BUTTON_TEXT);
    {
        // The content gets its own device context, so pens, brushes and colours the derived box
        // selects do not carry over to the buttons.
        CDC content(canvas, m_content);
        content.SelectObject(&m_font);
        content.SetBkMode(TRANSPARENT);
        OnPaintContent(content);
    }

    CBrush face(BUTTON_FACE);
    dc.SelectObject(&face);
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        const Button& b = m_buttons[i];
        const CRect& r = m_buttonRects[i];
        dc.Rectangle(r);
        const auto [text, at, key] = ReadButtonMnemonic(b.caption);
        const CSize size = dc.GetTextExtent(text);
        const std::int32_t x = r.left + (r.Width() - size.cx) / 2;
        const std::int32_t y = r.top + (r.Height() - size.cy) / 2;
        dc.SetTextColor(b.enabled ? BUTTON_TEXT : DISABLED_TEXT);
        dc.TextOut(x, y, text);
        if (at != std::string::npos) {
            // The Alt letter underlined, as buttons show it.
            const std::int32_t from = x + dc.GetTextExtent(text.substr(0, at)).cx;
            // The widths of the text before the letter and through it give the underline's two
            // ends.
            const std::int32_t to = x + dc.GetTextExtent(text.substr(0, at + 1)).cx;
            CPen underline(PS_SOLID, 1, b.enabled ? BUTTON_TEXT : DISABLED_TEXT);
            dc.SelectObject(&underline);
            dc.MoveTo({from, y + size.cy - 1});
            dc.LineTo({to, y + size.cy - 1});
            // The edge pen goes back before underline is destroyed, and the next button's outline
            // needs it.
            dc.SelectObject(&edge);
        }
        if (b.id == m_focus && b.enabled)
            dc.DrawFocusRect({r.left + 3, r.top + 3, r.right - 3, r.bottom - 3});
    }
    m_owner.PresentChanges();
}
