// SPDX-License-Identifier: GPL-3.0-or-later
// The framework's double-click rule.
#include "framework/click_counter.h"

#include <cstdlib>

bool CClickCounter::Press(std::int32_t button, CPoint point, std::uint32_t time) {
    const bool near = std::abs(point.x - m_point.x) <= DOUBLE_CLICK_RADIUS &&
                      std::abs(point.y - m_point.y) <= DOUBLE_CLICK_RADIUS;
    const bool soon = time - m_time <= DOUBLE_CLICK_MS;  // unsigned: a wrapped clock still counts
    const bool second = m_secondNext && button == m_button && near && soon;
    // A double click closes its pair; the press after it starts the next one.
    m_secondNext = !second;
    m_button = button;
    m_time = time;
    m_point = point;
    return second;
}
