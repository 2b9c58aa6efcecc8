// SPDX-License-Identifier: GPL-3.0-or-later
// The held buttons' rule.
#include "framework/held_buttons.h"

void CHeldButtons::Pressed(const CMouseButton& button, CPoint point) {
    m_held |= button.held;
    m_lastPoint = point;
}

bool CHeldButtons::Released(const CMouseButton& button, CPoint point) {
    // Without a recorded press the call changes nothing, not even the last point.
    if (!(m_held & button.held))
        return false;
    m_held &= ~button.held;
    m_lastPoint = point;
    return true;
}

std::vector<CMessage> CHeldButtons::ReleaseAll(std::uint32_t modifiers) {
    std::vector<CMessage> releases;
    for (const CMouseButton& b : MOUSE_BUTTONS) {
        if (!(m_held & b.held))
            continue;
        // The flag goes before the message is built, so with both buttons held and no modifiers
        // the first release carries MK_RBUTTON and the second carries 0.
        m_held &= ~b.held;
        releases.push_back({.message = b.up, .keyFlags = m_held | modifiers, .point = m_lastPoint});
    }
    return releases;
}
