// SPDX-License-Identifier: GPL-3.0-or-later
// Value types for client-area geometry and colour: points, sizes, rectangles, ColourValue.
#pragma once

#include <algorithm>
#include <cstdint>

struct CPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const CPoint&, const CPoint&) = default;
};

struct CSize {
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    friend bool operator==(const CSize&, const CSize&) = default;
};

// Left and top inside, right and bottom outside.
struct CRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    constexpr std::int32_t Width() const { return right - left; }
    constexpr std::int32_t Height() const { return bottom - top; }
    constexpr bool IsRectEmpty() const { return right <= left || bottom <= top; }
    constexpr bool PtInRect(CPoint p) const {
        return left <= p.x && p.x < right && top <= p.y && p.y < bottom;
    }
    constexpr CRect Intersect(const CRect& o) const {
        CRect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                std::min(bottom, o.bottom)};
        return r.IsRectEmpty() ? CRect{} : r;
    }
    // The smallest rectangle holding both; an empty rectangle adds nothing.
    constexpr CRect Union(const CRect& o) const {
        if (IsRectEmpty())
            return o;
        if (o.IsRectEmpty())
            return *this;
        return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
                std::max(bottom, o.bottom)};
    }
    constexpr CRect Offset(std::int32_t dx, std::int32_t dy) const {
        return {left + dx, top + dy, right + dx, bottom + dy};
    }
    friend bool operator==(const CRect&, const CRect&) = default;
};

// A colour as the number 0x00BBGGRR, blue in the high byte.
using ColourValue = std::uint32_t;

constexpr ColourValue RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<ColourValue>(r) | (static_cast<ColourValue>(g) << 8) |
           (static_cast<ColourValue>(b) << 16);
}
constexpr std::uint8_t GetRValue(ColourValue c) {
    return static_cast<std::uint8_t>(c);
}
constexpr std::uint8_t GetGValue(ColourValue c) {
    return static_cast<std::uint8_t>(c >> 8);
}
constexpr std::uint8_t GetBValue(ColourValue c) {
    return static_cast<std::uint8_t>(c >> 16);
}
