// SPDX-License-Identifier: GPL-3.0-or-later
// The picture's scale and the sharp rule's arithmetic.
#include "framework/picture_scale.h"

#include <algorithm>
#include <cmath>

namespace {

// The start of a length in the range, centred with the odd pixel before it; the range's start
// where it is longer.
std::int32_t Centre(std::int32_t start, std::int32_t range, std::int32_t length) {
    return length <= range ? start + (range - length + 1) / 2 : start;
}

// Division rounding down, for a positive divisor.
std::int64_t FloorDivide(std::int64_t value, std::int64_t divisor) {
    return value >= 0 ? value / divisor : -((divisor - 1 - value) / divisor);
}

std::int32_t Shown(std::int32_t length, double scale) {
    return static_cast<std::int32_t>(std::lround(length * scale));
}

}  // namespace

CPictureLayout FitPicture(CSize picture, const CRect& area, std::optional<double> requested,
                          double least) {
    const double fits = std::max(0.0, std::min(static_cast<double>(area.Width()) / picture.cx,
                                               static_cast<double>(area.Height()) / picture.cy));
    const double scale = std::max(least, requested ? std::min(*requested, fits) : fits);
    const std::int32_t width = Shown(picture.cx, scale), height = Shown(picture.cy, scale);
    const std::int32_t left = Centre(area.left, area.Width(), width);
    const std::int32_t top = Centre(area.top, area.Height(), height);
    return {scale, {left, top, left + width, top + height}};
}

CCanvasLayout FitCanvas(CSize client, CSize viewport, std::optional<double> requested) {
    const CSize picture{client.cx + 2 * PICTURE_BORDER, client.cy + 2 * PICTURE_BORDER};
    const CPictureLayout fit = FitPicture(picture, {0, 0, viewport.cx, viewport.cy}, requested, 0);
    // The border takes whole device pixels of the picture's place, the canvas the rest.
    const std::int32_t border = std::max(1, Shown(PICTURE_BORDER, fit.scale));
    return {
        fit.scale,
        {std::max(1, fit.shown.Width() - 2 * border), std::max(1, fit.shown.Height() - 2 * border)},
        border,
        {fit.shown.left, fit.shown.top}};
}

std::vector<CSharpTap> SharpTaps(std::int32_t pictureLength, std::int32_t shownLength) {
    std::vector<CSharpTap> taps;
    if (pictureLength <= 0 || shownLength <= 0)
        return taps;
    // The whole factor at or above the scale, and the picture's length enlarged by it.
    const std::int64_t factor =
        std::max<std::int64_t>(1, (shownLength + pictureLength - 1) / pictureLength);
    const std::int64_t enlarged = factor * pictureLength;
    taps.reserve(static_cast<std::size_t>(shownLength));
    for (std::int32_t x = 0; x < shownLength; ++x) {
        // The shown pixel's centre in the enlarged picture, less half a pixel, as a fraction
        // over 2 * shownLength: the smooth reduction mixes the enlarged pixels either side.
        const std::int64_t at = (2 * std::int64_t{x} + 1) * enlarged - shownLength;
        const std::int64_t whole = at / (2 * std::int64_t{shownLength});
        const std::int64_t part = at % (2 * std::int64_t{shownLength});
        const std::int32_t first = static_cast<std::int32_t>(whole / factor);
        const std::int32_t second =
            static_cast<std::int32_t>(std::min(whole + 1, enlarged - 1) / factor);
        const std::int32_t next =
            first == second
                ? 0
                : static_cast<std::int32_t>((part * 256 + shownLength) / (2 * shownLength));
        taps.push_back(next >= 256 ? CSharpTap{second, 0} : CSharpTap{first, next});
    }
    return taps;
}

std::int32_t PicturePixel(std::int32_t shown, std::int32_t pictureLength,
                          std::int32_t shownLength) {
    return static_cast<std::int32_t>(
        FloorDivide((2 * std::int64_t{shown} + 1) * pictureLength, 2 * std::int64_t{shownLength}));
}

ColourValue MixColours(ColourValue first, ColourValue second, std::int32_t next) {
    ColourValue mixed = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::int32_t a = (first >> shift) & 0xFF, b = (second >> shift) & 0xFF;
        mixed |= static_cast<ColourValue>((a * (256 - next) + b * next + 128) >> 8) << shift;
    }
    return mixed;
}

CSurface ScaleSharp(const CSurface& image, CSize size) {
    CSurface scaled(size.cx, size.cy);
    const std::vector<CSharpTap> columns = SharpTaps(image.Width(), size.cx);
    const std::vector<CSharpTap> rows = SharpTaps(image.Height(), size.cy);
    for (std::int32_t y = 0; y < size.cy; ++y) {
        for (std::int32_t x = 0; x < size.cx; ++x) {
            // Mixed with their opacity, so that a transparent pixel's colour never shows.
            double channels[3] = {}, alpha = 0;
            for (int dy = 0; dy < 2; ++dy) {
                const std::int32_t wy = dy ? rows[y].next : 256 - rows[y].next;
                for (int dx = 0; dx < 2 && wy > 0; ++dx) {
                    const std::int32_t wx = dx ? columns[x].next : 256 - columns[x].next;
                    if (wx == 0)
                        continue;
                    const std::int32_t sx = columns[x].pixel + dx, sy = rows[y].pixel + dy;
                    const double weight = wx * wy * (image.AlphaAt(sx, sy) / 255.0);
                    const ColourValue c = image.At(sx, sy);
                    channels[0] += weight * GetRValue(c);
                    channels[1] += weight * GetGValue(c);
                    channels[2] += weight * GetBValue(c);
                    alpha += weight;
                }
            }
            const auto channel = [&](int i) {
                return static_cast<std::uint8_t>(alpha > 0 ? std::lround(channels[i] / alpha) : 0);
            };
            scaled.Set(x, y, RGB(channel(0), channel(1), channel(2)));
            if (image.HasAlpha())
                scaled.SetAlpha(x, y,
                                static_cast<std::uint8_t>(std::lround(alpha / 65536.0 * 255)));
        }
    }
    return scaled;
}
