// SPDX-License-Identifier: GPL-3.0-or-later
// How large the framework's picture is shown, and how it is drawn at that size: one rule for the
// desktop's window and the page's canvas. Plain arithmetic, tested without a display.
//
// The picture (the client area and its border) is shown at the largest scale s at which it fits
// the usable area. Where s is a whole number k every picture pixel becomes a k x k block; between
// whole factors the picture is drawn "sharp": enlarged by nearest neighbour to the next whole
// factor above s, then reduced smoothly to s, so that edges stay crisp and no pixel looks wider
// than its neighbour; below 1, reduced smoothly from 1.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "framework/geometry.h"
#include "framework/scale_setting.h"
#include "framework/surface.h"

// The border drawn around the client area, in client pixels.
constexpr std::int32_t PICTURE_BORDER = 1;

struct CPictureLayout {
    double scale = 1;  // shown pixels per picture pixel
    CRect shown;       // the picture on the area, border included, in whole pixels
};

// The picture of the given size (border included) in the area: at the requested scale where it
// fits, otherwise at the largest scale that fits, never below `least` (1 on the desktop, where a
// picture that does not fit goes to the area's top-left corner; 0 in the browser). Centred, an
// odd spare pixel going to the left or top margin.
CPictureLayout FitPicture(CSize picture, const CRect& area, std::optional<double> requested,
                          double least);

// The page's canvas for a client area of the size in a viewport of the size, all in device
// pixels: the picture's scale (never below nothing: a phone reduces it), the canvas's backing
// store at the scaled client area's size, the border element around it a whole number of device
// pixels wide (at least one), and the border element's corner, centred.
struct CCanvasLayout {
    double scale = 1;
    CSize canvas;
    std::int32_t border = 1;
    CPoint corner;
};
CCanvasLayout FitCanvas(CSize client, CSize viewport, std::optional<double> requested);

// One shown pixel of an axis in the sharp rule: the picture pixel it shows, and how much of the
// next picture pixel it mixes in (0 to 256ths; only at the seam between two pixels).
struct CSharpTap {
    std::int32_t pixel = 0;
    std::int32_t next = 0;
};
// The taps of every shown pixel of an axis of the picture's length shown at the shown length.
std::vector<CSharpTap> SharpTaps(std::int32_t pictureLength, std::int32_t shownLength);

// The picture pixel under a shown pixel: the one whose shown area holds the shown pixel's
// centre, so that every picture pixel is reached (from 1 up) by one run of shown pixels. Negative
// before the picture, the length or more after it.
std::int32_t PicturePixel(std::int32_t shown, std::int32_t pictureLength, std::int32_t shownLength);

// The image drawn at the size by the sharp rule, its opacity with it (icons and cursors).
CSurface ScaleSharp(const CSurface& image, CSize size);

// The two colours mixed, `next` 256ths of the second; each channel rounded.
ColourValue MixColours(ColourValue first, ColourValue second, std::int32_t next);
