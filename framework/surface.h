// SPDX-License-Identifier: GPL-3.0-or-later
// Pixel images: the screen framebuffer, decoded bitmaps, icons and cursors, and the readers of
// the BMP and cursor files the program embeds.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "framework/geometry.h"

// A block of ColourValue pixels, row by row from the top. Pixels with alpha (icons, cursors) keep
// their opacity in a separate plane so that ColourValue keeps its meaning everywhere.
class CSurface {
public:
    CSurface() = default;
    CSurface(std::int32_t width, std::int32_t height, ColourValue fill = 0);

    std::int32_t Width() const { return m_width; }
    std::int32_t Height() const { return m_height; }
    CRect Bounds() const { return {0, 0, m_width, m_height}; }

    ColourValue At(std::int32_t x, std::int32_t y) const { return m_pixels[Index(x, y)]; }
    void Set(std::int32_t x, std::int32_t y, ColourValue c) { m_pixels[Index(x, y)] = c; }
    void Fill(const CRect& r, ColourValue c);

    // Opacity 0..255 per pixel; empty means every pixel is opaque.
    bool HasAlpha() const { return !m_alpha.empty(); }
    std::uint8_t AlphaAt(std::int32_t x, std::int32_t y) const {
        return m_alpha.empty() ? 255 : m_alpha[Index(x, y)];
    }
    void SetAlpha(std::int32_t x, std::int32_t y, std::uint8_t a);

    std::span<const ColourValue> Pixels() const { return m_pixels; }

private:
    std::size_t Index(std::int32_t x, std::int32_t y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
               static_cast<std::size_t>(x);
    }

    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::vector<ColourValue> m_pixels;
    std::vector<std::uint8_t> m_alpha;
};

// Reads an uncompressed, palette-based BMP (4 or 8 bits per pixel) or a 24-bit one. Returns
// nothing for any other or damaged file. With a colour key, pixels of that colour become
// transparent (the icon's background).
std::optional<CSurface> DecodeBmp(std::span<const std::uint8_t> file,
                                  std::optional<ColourValue> colourKey = std::nullopt);

struct CCursorImage {
    CSurface image;  // 32 x 32 with alpha
    CPoint hotSpot;
};

// Reads the cursor text format: "hotspot X Y", then rows of '.' (transparent), '#' (black) and
// 'o' (white); lines starting with '#' before the hot spot are comments.
std::optional<CCursorImage> DecodeCursor(std::string_view text);
