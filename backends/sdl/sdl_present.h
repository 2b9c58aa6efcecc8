// SPDX-License-Identifier: GPL-3.0-or-later
// Putting the framework's framebuffer on a window surface at any scale: inside a black border
// of its own, drawn by the sharp rule (framework/picture_scale.h) in the surface's own pixel
// format, and the way back from a window pixel to the framebuffer point under it.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/geometry.h"
#include "framework/picture_scale.h"
#include "framework/surface.h"

struct SDL_Surface;

// Where and how large the picture (the framebuffer and its border) is shown on a surface.
class CPresentation {
public:
    CPresentation() = default;
    // The framebuffer of the size, with `border` black pixels around it, shown on `shown`.
    CPresentation(CSize screen, std::int32_t border, const CRect& shown);

    const CRect& Shown() const { return m_shown; }
    // Shown pixels per picture pixel, across.
    double Scale() const;
    // The framebuffer point under a surface pixel: negative, or past the framebuffer, on the
    // border and beyond it.
    CPoint ScreenPoint(CPoint pixel) const;
    // The surface pixels that show some of the part of the framebuffer (or of its border: the
    // part may reach into it).
    CRect Covering(const CRect& part) const;

    // Draws the part of the framebuffer, and of its border, onto the target; returns the
    // surface rectangle written (empty when nothing was). `staging` is working memory kept by
    // the caller, so that a present allocates nothing.
    CRect Present(const CSurface& screen, const CRect& part, SDL_Surface* target,
                  std::vector<ColourValue>& staging) const;

private:
    CSize m_screen;
    std::int32_t m_border = 0;
    CRect m_shown;
    std::vector<CSharpTap> m_columns, m_rows;
    // The column taps as the present reads them: the picture column of each shown column, and
    // how much of the next one it mixes in, once for each byte of a pixel.
    std::vector<std::int32_t> m_columnPixels;
    std::vector<std::uint8_t> m_columnTakes;
    bool m_mixesAcross = false;  // some shown column mixes two picture columns
};
