// SPDX-License-Identifier: GPL-3.0-or-later
// A modal box of the framework over the dialog, for a box with more to it than a message: drawn
// into the dialog's framebuffer (so it is the same on every backend and at every scale), it takes
// all input until it ends, while the sound goes on.
//
// Under its caption the derived box paints its own content; under that a row of buttons, each
// with its Alt letter ("&Registra": Alt+R). Esc is IDCANCEL; Enter is the default command, when
// there is one; Space presses the focused button and Tab moves the focus on. A click is a press
// and a release on the same enabled button.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/accessible_items.h"
#include "framework/gdi.h"
#include "framework/messages.h"

class CDialog;

// The accessible items of an open box: the box itself, the ones its content describes (ids
// from BOX_ITEM + 1 up to BOX_BUTTON_ITEM, exclusive), and its buttons (BOX_BUTTON_ITEM plus the
// button's command).
constexpr std::uint32_t BOX_ITEM = 0xB000;
constexpr std::uint32_t BOX_BUTTON_ITEM = 0xB100;

class CModalBox {
public:
    struct Button {
        std::uint16_t id;
        std::string caption;  // with & before the Alt letter
        bool enabled = true;
    };

    // The content area is contentSize; the buttons are laid out in rows of at most perRow.
    CModalBox(CDialog& owner, std::string caption, CSize contentSize, std::vector<Button> buttons,
              std::size_t perRow);
    virtual ~CModalBox() = default;
    CModalBox(const CModalBox&) = delete;
    CModalBox& operator=(const CModalBox&) = delete;

    // Shows the box and runs its loop until EndBox; the dialog under it is painted again. IDCANCEL
    // when the window system goes away first.
    std::intptr_t DoModal();
    void EndBox(std::intptr_t result);

    // Where the box lies in the dialog's client area, and its content area.
    const CRect& BoxRect() const { return m_rect; }
    const CRect& ContentRect() const { return m_content; }
    const CRect& ButtonRect(std::uint16_t id) const;
    // The box, its content's items and its buttons, as a dialog with its buttons.
    void DescribeItems(CAccessibleItems& items) const;

protected:
    virtual void OnPaintContent(CDC& dc) = 0;
    // A button's command, Enter's default or IDCANCEL.
    virtual void OnCommand(std::uint16_t id) = 0;
    // Any other message: a dropped file, the microphone's progress.
    virtual void OnMessage(const CMessage&) {}
    // Enter's command where the keyboard has not put the focus on a button, 0 for none.
    virtual std::uint16_t DefaultCommand() const { return 0; }
    // The content's accessible items, children of BOX_ITEM (what it says, as text).
    virtual void DescribeContent(CAccessibleItems& items) const { (void)items; }

    void EnableButton(std::uint16_t id, bool enabled);
    bool IsEnabled(std::uint16_t id) const;
    void SetFocus(std::uint16_t id);
    void InvalidateContent() { m_dirty = true; }
    CDialog& Owner() { return m_owner; }
    CFont& Font() { return m_font; }

private:
    Button* Find(std::uint16_t id);
    const Button* Find(std::uint16_t id) const;
    std::uint16_t ButtonAt(CPoint point) const;
    void Handle(const CMessage& message);
    void Press(std::uint16_t id);
    void MoveFocus(int step);
    void Paint();

    CDialog& m_owner;
    std::string m_caption;
    std::vector<Button> m_buttons;
    std::vector<CRect> m_buttonRects;
    CRect m_rect;
    CRect m_content;
    CFont m_font;
    CFont m_captionFont;
    std::uint16_t m_focus = 0;
    std::uint16_t m_pressed = 0;  // the button a press began on
    bool m_focusByKey = false;    // Tab or assistive technology put it there: Enter presses it
    bool m_dirty = true;
    bool m_ended = false;
    std::intptr_t m_result = 0;
};
