// The main window's size and place on the screen: the whole factor it is shown enlarged by, its
// frame centred in the display's usable area, and the way back from a window pixel to the client
// point under it. Plain arithmetic, so that it is tested without a display.
#pragma once

#include <cstdint>

#include "platform/geometry.h"

// The drawn border around the client area, in client pixels.
constexpr std::int32_t WINDOW_BORDER = 1;

struct CWindowLayout {
    std::int32_t scale = 1;  // each client pixel is a scale x scale block, the border as wide
    CRect frame;             // the window on the screen, border included
};

// The window for a client area of the given size in the usable area. The factor is the one that
// the setting (the text of QUORVEL_SCALE, or null) asks for when it is a whole number of at least
// 1, but never more than the largest factor at which the window fits the area; otherwise it is
// that largest factor; always at least 1. The frame is centred, an odd spare pixel going to the
// left or top margin, and goes to the area's edge in a direction where it does not fit.
CWindowLayout LayOutWindow(CSize client, const CRect& area, const char* scaleSetting);

// The point of an unscaled picture under a pixel of its picture enlarged by the factor: floor
// division, so that pixels left of or above the picture give negative coordinates.
CPoint Unscale(CPoint scaled, std::int32_t scale);
