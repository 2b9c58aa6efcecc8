// SPDX-License-Identifier: GPL-3.0-or-later
// The sharp present, by rows: each picture row the written rectangle needs is enlarged across
// once, by the columns' taps, and each surface row is then that row or two of them mixed by the
// row's tap. The work is done in the surface's own format where its channels are bytes of a
// 32-bit pixel (mixing is the same byte by byte in any order of the channels), otherwise in the
// framebuffer's and converted at the end.
#include "backends/sdl/sdl_present.h"

#include <SDL.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// The loops over every written pixel are made twice where the processor may have wider vectors,
// the wider one chosen when the program loads.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUORVEL_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define QUORVEL_WIDE_VECTORS
#endif

// The framebuffer's ColourValue 0x00BBGGRR is SDL's XBGR8888.
constexpr Uint32 SCREEN_FORMAT = SDL_PIXELFORMAT_XBGR8888;

// The shown pixels of an axis whose taps reach the picture pixels [first, last).
std::pair<std::int32_t, std::int32_t> Reaching(const std::vector<CSharpTap>& taps,
                                               std::int32_t first, std::int32_t last) {
    const auto begin = std::partition_point(taps.begin(), taps.end(), [&](const CSharpTap& t) {
        return t.pixel + (t.next > 0 ? 1 : 0) < first;
    });
    const auto end =
        std::partition_point(begin, taps.end(), [&](const CSharpTap& t) { return t.pixel < last; });
    return {static_cast<std::int32_t>(begin - taps.begin()),
            static_cast<std::int32_t>(end - taps.begin())};
}

// Where a 32-bit format keeps red, green and blue, and the bits it sets for full opacity.
struct CByteChannels {
    int red = 0, green = 8, blue = 16;
    std::uint32_t opaque = 0;
};

// The format's channels where each is a byte of a 32-bit pixel; none otherwise.
std::optional<CByteChannels> ByteChannels(const SDL_PixelFormat& format) {
    if (format.BytesPerPixel != 4 || SDL_PIXELTYPE(format.format) != SDL_PIXELTYPE_PACKED32 ||
        SDL_PIXELLAYOUT(format.format) != SDL_PACKEDLAYOUT_8888)
        return std::nullopt;
    return CByteChannels{format.Rshift, format.Gshift, format.Bshift, format.Amask};
}

// Framebuffer pixels in the channels' format, as SDL converts them (a padding byte left 0).
QUORVEL_WIDE_VECTORS
void Convert(const ColourValue* from, std::int32_t count, const CByteChannels& channels,
             std::uint32_t* to) {
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t c = from[i];
        to[i] = ((c & 0xFF) << channels.red) | (((c >> 8) & 0xFF) << channels.green) |
                (((c >> 16) & 0xFF) << channels.blue) | channels.opaque;
    }
}

// The row's pixels at the columns.
QUORVEL_WIDE_VECTORS
void Gather(const std::uint32_t* row, const std::int32_t* columns, std::int32_t count,
            std::uint32_t* __restrict out) {
    for (std::int32_t i = 0; i < count; ++i)
        out[i] = row[columns[i]];
}

// Each byte of the first pixels mixed with the same byte of the second, `take[i]` 256ths of it,
// rounded as MixColours rounds (a loop the compiler turns into vector code).
QUORVEL_WIDE_VECTORS
void MixBytes(const std::uint32_t* __restrict first, const std::uint32_t* __restrict second,
              const std::uint8_t* __restrict take, std::int32_t count,
              std::uint32_t* __restrict out) {
    const auto* a = reinterpret_cast<const std::uint8_t*>(first);
    const auto* b = reinterpret_cast<const std::uint8_t*>(second);
    auto* to = reinterpret_cast<std::uint8_t*>(out);
    for (std::int32_t i = 0; i < 4 * count; ++i) {
        const std::uint16_t next = take[i];
        to[i] = static_cast<std::uint8_t>((a[i] * (256 - next) + b[i] * next + 128) >> 8);
    }
}

// Two enlarged rows mixed, `next` 256ths of the second, byte by byte and rounded as MixBytes.
QUORVEL_WIDE_VECTORS
void MixRows(const std::uint32_t* __restrict first, const std::uint32_t* __restrict second,
             std::int32_t next, std::int32_t count, std::uint32_t* __restrict out) {
    const auto* a = reinterpret_cast<const std::uint8_t*>(first);
    const auto* b = reinterpret_cast<const std::uint8_t*>(second);
    auto* to = reinterpret_cast<std::uint8_t*>(out);
    const std::uint16_t keep = static_cast<std::uint16_t>(256 - next);
    const std::uint16_t take = static_cast<std::uint16_t>(next);
    for (std::int32_t i = 0; i < 4 * count; ++i)
        to[i] = static_cast<std::uint8_t>((a[i] * keep + b[i] * take + 128) >> 8);
}

}  // namespace

CPresentation::CPresentation(CSize screen, std::int32_t border, const CRect& shown)
    : m_screen(screen),
      m_border(border),
      m_shown(shown),
      m_columns(SharpTaps(screen.cx + 2 * border, shown.Width())),
      m_rows(SharpTaps(screen.cy + 2 * border, shown.Height())) {
    m_columnPixels.reserve(m_columns.size());
    m_columnTakes.reserve(4 * m_columns.size());
    for (const CSharpTap& tap : m_columns) {
        m_columnPixels.push_back(tap.pixel);
        m_columnTakes.insert(m_columnTakes.end(), 4, static_cast<std::uint8_t>(tap.next));
        m_mixesAcross = m_mixesAcross || tap.next > 0;
    }
}

double CPresentation::Scale() const {
    const std::int32_t picture = m_screen.cx + 2 * m_border;
    return picture > 0 ? static_cast<double>(m_shown.Width()) / picture : 1;
}

CPoint CPresentation::ScreenPoint(CPoint pixel) const {
    return {PicturePixel(pixel.x - m_shown.left, m_screen.cx + 2 * m_border, m_shown.Width()) -
                m_border,
            PicturePixel(pixel.y - m_shown.top, m_screen.cy + 2 * m_border, m_shown.Height()) -
                m_border};
}

CRect CPresentation::Covering(const CRect& part) const {
    const auto [left, right] = Reaching(m_columns, part.left + m_border, part.right + m_border);
    const auto [top, bottom] = Reaching(m_rows, part.top + m_border, part.bottom + m_border);
    return CRect{left, top, right, bottom}.Offset(m_shown.left, m_shown.top);
}

CRect CPresentation::Present(const CSurface& screen, const CRect& part, SDL_Surface* target,
                             std::vector<ColourValue>& staging) const {
    if (!target || screen.Width() != m_screen.cx || screen.Height() != m_screen.cy)
        return {};
    const CRect written = Covering(part).Intersect({0, 0, target->w, target->h});
    if (written.IsRectEmpty())
        return {};
    const std::int32_t width = written.Width(), height = written.Height();
    const std::optional<CByteChannels> direct = ByteChannels(*target->format);
    const CByteChannels channels = direct.value_or(CByteChannels{});

    // The picture columns that the written columns' taps read (each its pixel and the next).
    const std::int32_t offset = written.left - m_shown.left;
    const std::int32_t* const columns = m_columnPixels.data() + offset;
    const std::uint8_t* const takes = m_columnTakes.data() + 4 * static_cast<std::size_t>(offset);
    const std::int32_t first = columns[0], last = columns[width - 1] + 2;
    // The same columns of the framebuffer, the rest being its border.
    const std::int32_t from = std::clamp(first - m_border, 0, m_screen.cx);
    const std::int32_t to = std::clamp(last - m_border, from, m_screen.cx);

    // Working memory: one picture row by picture column (and one past it), the pixels each
    // written column takes from it and the ones after them, two enlarged rows, and the written
    // rectangle where it is converted at the end. An enlarged row is kept by its parity: the
    // surface rows take the picture rows in order, each with at most the one after it, so that
    // every picture row is enlarged once.
    const std::size_t pictureWidth = static_cast<std::size_t>(m_screen.cx + 2 * m_border);
    const std::size_t size = static_cast<std::size_t>(width);
    staging.resize(pictureWidth + 1 + 4 * size + (direct ? 0 : size * height));
    std::uint32_t* const row = staging.data();
    std::uint32_t* const taken = row + pictureWidth + 1;
    std::uint32_t* const following = taken + size;
    std::uint32_t* const enlarged[2] = {following + size, following + 2 * size};
    std::uint32_t* const converted = following + 3 * size;
    std::int32_t held[2] = {-1, -1};
    const auto enlargedRow = [&](std::int32_t pixel) -> const std::uint32_t* {
        std::uint32_t* const out = enlarged[pixel & 1];
        if (std::exchange(held[pixel & 1], pixel) == pixel)
            return out;
        // The picture row in the working format: the framebuffer's, inside its black border.
        const std::int32_t y = pixel - m_border;
        if (y < 0 || y >= m_screen.cy) {
            std::fill(row + first, row + last, channels.opaque);
        } else {
            std::fill(row + first, row + m_border + from, channels.opaque);
            Convert(screen.Pixels().data() + static_cast<std::size_t>(y) * m_screen.cx + from,
                    to - from, channels, row + m_border + from);
            std::fill(row + m_border + to, row + last, channels.opaque);
        }
        if (!m_mixesAcross) {
            Gather(row, columns, width, out);
        } else {
            Gather(row, columns, width, taken);
            Gather(row + 1, columns, width, following);
            MixBytes(taken, following, takes, width, out);
        }
        return out;
    };

    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0)
        return {};
    for (std::int32_t y = written.top; y < written.bottom; ++y) {
        std::uint32_t* const out =
            direct ? reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(target->pixels) +
                                                      y * target->pitch) +
                         written.left
                   : converted + static_cast<std::size_t>(y - written.top) * size;
        const CSharpTap& tap = m_rows[y - m_shown.top];
        const std::uint32_t* upper = enlargedRow(tap.pixel);
        if (tap.next)
            MixRows(upper, enlargedRow(tap.pixel + 1), tap.next, width, out);
        else
            std::copy(upper, upper + width, out);
    }
    if (!direct)
        SDL_ConvertPixels(width, height, SCREEN_FORMAT, converted, width * 4,
                          target->format->format,
                          static_cast<std::uint8_t*>(target->pixels) + written.top * target->pitch +
                              written.left * target->format->BytesPerPixel,
                          target->pitch);
    if (SDL_MUSTLOCK(target))
        SDL_UnlockSurface(target);
    return written;
}
