// SPDX-License-Identifier: GPL-3.0-or-later
// The sharp present: each surface pixel made from at most four framebuffer pixels by the taps of
// its column and row, in the framebuffer's format, then converted to the surface's at once.
#include "platform/sdl/sdl_present.h"

#include <SDL.h>

#include <algorithm>

namespace {

// The framebuffer's ColourValue 0x00BBGGRR is SDL's XBGR8888.
constexpr Uint32 SCREEN_FORMAT = SDL_PIXELFORMAT_XBGR8888;
constexpr ColourValue BORDER_COLOUR = RGB(0, 0, 0);

// The shown pixels of an axis whose taps reach the picture pixels [first, last).
std::pair<std::int32_t, std::int32_t> Reaching(const std::vector<CSharpTap>& taps,
                                               std::int32_t first, std::int32_t last) {
    // Both searches need the taps in ascending pixel order. A tap also reads pixel + 1 when its
    // next is above 0, so with first = 5 a tap on pixel 4 is kept if it mixes in pixel 5 and
    // skipped otherwise.
    const auto begin = std::partition_point(taps.begin(), taps.end(), [&](const CSharpTap& t) {
        return t.pixel + (t.next > 0 ? 1 : 0) < first;
    });
    // Searching from begin keeps the end from falling before it.
    const auto end =
        std::partition_point(begin, taps.end(), [&](const CSharpTap& t) { return t.pixel < last; });
    return {static_cast<std::int32_t>(begin - taps.begin()),
            static_cast<std::int32_t>(end - taps.begin())};
}

}  // namespace

// The picture is the screen with the border on both sides of each axis: 640 pixels with a border
// of 1 make 642. The taps are worked out here once, so that Present only looks them up.
CPresentation::CPresentation(CSize screen, std::int32_t border, const CRect& shown)
    : m_screen(screen),
      m_border(border),
      m_shown(shown),
      m_columns(SharpTaps(screen.cx + 2 * border, shown.Width())),
      m_rows(SharpTaps(screen.cy + 2 * border, shown.Height())) {}

// Taken from the width alone; a picture without width gives 1 instead of a division by zero.
double CPresentation::Scale() const {
    const std::int32_t picture = m_screen.cx + 2 * m_border;
    return picture > 0 ? static_cast<double>(m_shown.Width()) / picture : 1;
}

// Taking the border off last puts border pixels outside the framebuffer: with a border of 1,
// picture pixel 0 becomes -1.
CPoint CPresentation::ScreenPoint(CPoint pixel) const {
    return {PicturePixel(pixel.x - m_shown.left, m_screen.cx + 2 * m_border, m_shown.Width()) -
                m_border,
            PicturePixel(pixel.y - m_shown.top, m_screen.cy + 2 * m_border, m_shown.Height()) -
                m_border};
}

// The part is moved into picture coordinates for the search and the result into the target's. It
// includes shown pixels that only mix in an edge pixel of the part, which would otherwise keep a
// stale blend.
CRect CPresentation::Covering(const CRect& part) const {
    const auto [left, right] = Reaching(m_columns, part.left + m_border, part.right + m_border);
    const auto [top, bottom] = Reaching(m_rows, part.top + m_border, part.bottom + m_border);
    return CRect{left, top, right, bottom}.Offset(m_shown.left, m_shown.top);
}

CRect CPresentation::Present(const CSurface& screen, const CRect& part, SDL_Surface* target,
                             std::vector<ColourValue>& staging) const {
    // The taps and the row stride below hold for a screen of exactly this size.
    if (!target || screen.Width() != m_screen.cx || screen.Height() != m_screen.cy)
        return {};
    const CRect written = Covering(part).Intersect({0, 0, target->w, target->h});
    if (written.IsRectEmpty())
        return {};
    const std::int32_t width = written.Width(), height = written.Height();
    // Holds just the written rectangle, its rows packed without gaps; shrinking keeps the capacity
    // for later calls.
    staging.resize(static_cast<std::size_t>(width) * height);

    // A picture row: the framebuffer's, or none on the border.
    const auto row = [&](std::int32_t y) -> const ColourValue* {
        y -= m_border;
        return y >= 0 && y < m_screen.cy
                   ? screen.Pixels().data() + static_cast<std::size_t>(y) * m_screen.cx
                   : nullptr;
    };
    // A null line stands for a border row and gives the border colour at every x.
    const auto at = [&](const ColourValue* line, std::int32_t x) {
        x -= m_border;
        return line && x >= 0 && x < m_screen.cx ? line[x] : BORDER_COLOUR;
    };
    // A shown pixel of one picture row, mixed across where the column's tap says.
    const auto across = [&](const ColourValue* line, const CSharpTap& column) {
        const ColourValue c = at(line, column.pixel);
        return column.next ? MixColours(c, at(line, column.pixel + 1), column.next) : c;
    };
    ColourValue* out = staging.data();
    for (std::int32_t y = written.top; y < written.bottom; ++y) {
        const CSharpTap& tap = m_rows[y - m_shown.top];
        const ColourValue* upper = row(tap.pixel);
        // Null has two meanings here: with tap.next at 0 the row is never read, otherwise it is
        // the border below the picture.
        const ColourValue* lower = tap.next ? row(tap.pixel + 1) : nullptr;
        for (std::int32_t x = written.left; x < written.right; ++x) {
            const CSharpTap& column = m_columns[x - m_shown.left];
            const ColourValue c = across(upper, column);
            *out++ = tap.next ? MixColours(c, across(lower, column), tap.next) : c;
        }
    }

    // On a failed lock the target is untouched and the empty result says so, though staging has
    // already been overwritten.
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0)
        return {};
    // The pitch counts bytes and may include padding, hence the byte pointer.
    auto* to = static_cast<std::uint8_t*>(target->pixels) + written.top * target->pitch +
               written.left * target->format->BytesPerPixel;
    SDL_ConvertPixels(width, height, SCREEN_FORMAT, staging.data(), width * 4,
                      target->format->format, to, target->pitch);
    if (SDL_MUSTLOCK(target))
        SDL_UnlockSurface(target);
    return written;
}
