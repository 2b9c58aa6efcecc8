// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse buttons the dialog holds, kept alike by every backend: a press delivered holds its
// button until that button's own release, which is delivered wherever it happens; no release
// comes without its press. When the window loses the pointer or the focus, or a box takes the
// input, each held button's release is delivered at the pointer's last known place, so the
// program never has a drag that goes on with no button held. The backend says when; the rule is
// here.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/geometry.h"
#include "framework/messages.h"

// A button's flag and its messages.
struct CMouseButton {
    std::uint32_t held;  // MK_LBUTTON or MK_RBUTTON
    std::uint32_t down, up, doubleClick;
};
inline constexpr CMouseButton MOUSE_BUTTONS[] = {
    {MK_LBUTTON, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK},
    {MK_RBUTTON, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK},
};

class CHeldButtons {
public:
    // The pointer's last known place, in client coordinates.
    void Moved(CPoint point) { m_lastPoint = point; }
    CPoint LastPoint() const { return m_lastPoint; }
    // The MK_ flags of the buttons held.
    std::uint32_t Held() const { return m_held; }

    // A press of the button was delivered, at point.
    void Pressed(const CMouseButton& button, CPoint point);
    // Whether a release of the button at point is the dialog's (its press was delivered): then
    // the button is held no more.
    bool Released(const CMouseButton& button, CPoint point);
    // The releases of every button held, at the last known place, each with the flags of those
    // still held after it and the modifiers given; none are held after.
    std::vector<CMessage> ReleaseAll(std::uint32_t modifiers);
    // A new window: nothing held.
    void Reset() { m_held = 0; }

private:
    std::uint32_t m_held = 0;
    CPoint m_lastPoint;
};
