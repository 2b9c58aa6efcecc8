// SPDX-License-Identifier: GPL-3.0-or-later
// Double clicks as the framework tells them: presses of one button, each within the time and
// the box of the one before, count on, and every second one of such a run is a double click.
// The count never stops, however long the run.
#pragma once

#include <cstdint>

#include "framework/geometry.h"

constexpr std::uint32_t DOUBLE_CLICK_MS = 500;
// A 5 x 5 box around the press before, as desktop dialogs use, in client pixels.
constexpr std::int32_t DOUBLE_CLICK_RADIUS = 2;

class CClickCounter {
public:
    // Whether a press of the button at the client point and the time (milliseconds, any clock
    // that wraps at 2^32) is the second of a pair.
    bool Press(std::int32_t button, CPoint point, std::uint32_t time);
    // The next press starts a run of its own (a finger's press came between).
    void Reset() { m_secondNext = false; }

private:
    bool m_secondNext = false;  // the last press started a pair
    std::int32_t m_button = -1;
    std::uint32_t m_time = 0;
    CPoint m_point;
};
