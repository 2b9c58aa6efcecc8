// SPDX-License-Identifier: GPL-3.0-or-later
// Pixel images and the readers of the embedded BMP and cursor files.
#include "framework/surface.h"

#include <charconv>
#include <string>

// Stores pixels row by row and decodes two embedded formats into that store. Both decoders check
// their input as they go, write pixels through Set and SetAlpha, and return nothing at the first
// rule the data breaks, so a caller gets a complete image or none. The opacity plane does not
// exist until SetAlpha is first called; an image without transparent pixels therefore carries
// none. Index does no range check, so callers keep coordinates inside the image.
CSurface::CSurface(std::int32_t width, std::int32_t height, ColourValue fill)
    : m_width(width),
      m_height(height),
      m_pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {}

void CSurface::Fill(const CRect& r, ColourValue c) {
    const CRect clipped = r.Intersect(Bounds());
    for (std::int32_t y = clipped.top; y < clipped.bottom; ++y)
        for (std::int32_t x = clipped.left; x < clipped.right; ++x)
            Set(x, y, c);
}

// The first call creates the whole plane at 255, so pixels that were not named stay opaque. Index
// is then valid for both planes, which have the same size.
void CSurface::SetAlpha(std::int32_t x, std::int32_t y, std::uint8_t a) {
    if (m_alpha.empty())
        m_alpha.assign(m_pixels.size(), 255);
    m_alpha[Index(x, y)] = a;
}

namespace {

// Little-endian. The caller guarantees four bytes from at; the top byte is widened first because
// 0x80 or more shifted by 24 does not fit a signed int.
std::uint32_t ReadU32(std::span<const std::uint8_t> b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t ReadU16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

}  // namespace

std::optional<CSurface> DecodeBmp(std::span<const std::uint8_t> file,
                                  std::optional<ColourValue> colourKey) {
    constexpr std::size_t fileHeader = 14;
    // 54 bytes cover the fixed header fields read below, the last of which ends at byte 50.
    if (file.size() < fileHeader + 40 || file[0] != 'B' || file[1] != 'M')
        return std::nullopt;
    const std::uint32_t pixelOffset = ReadU32(file, 10);
    const std::uint32_t infoSize = ReadU32(file, 14);
    const auto width = static_cast<std::int32_t>(ReadU32(file, 18));
    // The sign carries the row order: positive is bottom row first, negative is top row first.
    const auto rawHeight = static_cast<std::int32_t>(ReadU32(file, 22));
    const std::uint16_t bits = ReadU16(file, 28);
    const std::uint32_t compression = ReadU32(file, 30);
    std::uint32_t colours = ReadU32(file, 46);
    // The limits come before the negation and the stride arithmetic, so neither can overflow.
    if (infoSize < 40 || compression != 0 || width <= 0 || rawHeight == 0 || width > 4096 ||
        rawHeight > 4096 || rawHeight < -4096)
        return std::nullopt;
    if (bits != 4 && bits != 8 && bits != 24)
        return std::nullopt;
    const bool bottomUp = rawHeight > 0;
    const std::int32_t height = bottomUp ? rawHeight : -rawHeight;

    std::vector<ColourValue> palette;
    if (bits <= 8) {
        // Zero stands for the full palette, 16 or 256 entries; a larger count is cut to that too.
        if (colours == 0 || colours > (1u << bits))
            colours = 1u << bits;
        // Offsets are added in 64 bits: in the page's 32-bit size_t a header's could wrap.
        if (fileHeader + std::uint64_t{infoSize} + 4ull * colours > file.size())
            return std::nullopt;
        const std::size_t at = fileHeader + infoSize;
        for (std::uint32_t i = 0; i < colours; ++i)  // stored blue, green, red, reserved
            palette.push_back(RGB(file[at + 4 * i + 2], file[at + 4 * i + 1], file[at + 4 * i]));
    }
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words,
    // 16 bytes.
    const std::size_t stride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
    if (pixelOffset + std::uint64_t{stride} * static_cast<std::uint64_t>(height) > file.size())
        return std::nullopt;

    CSurface image(width, height);
    for (std::int32_t row = 0; row < height; ++row) {
        const std::size_t base = pixelOffset + stride * static_cast<std::size_t>(row);
        const std::int32_t y = bottomUp ? height - 1 - row : row;
        for (std::int32_t x = 0; x < width; ++x) {
            ColourValue c = 0;
            if (bits == 24) {
                const std::size_t at = base + 3 * static_cast<std::size_t>(x);
                c = RGB(file[at + 2], file[at + 1], file[at]);
            } else {
                // Two 4-bit pixels share a byte, the left one in the high half: x = 5 reads the
                // low half of byte 2.
                const std::uint8_t byte = file[base + static_cast<std::size_t>(x) * bits / 8];
                const std::uint32_t index = bits == 8 ? byte : (x % 2 == 0 ? byte >> 4 : byte & 15);
                // A palette may hold fewer colours than the bits can index.
                if (index >= palette.size())
                    return std::nullopt;
                c = palette[index];
            }
            image.Set(x, y, c);
            if (colourKey && c == *colourKey)
                image.SetAlpha(x, y, 0);
        }
    }
    return image;
}

// Lines before the hot spot may be comments; after it '#' is a black pixel, so haveHotSpot decides
// how a line is read.
std::optional<CCursorImage> DecodeCursor(std::string_view text) {
    CCursorImage cursor;
    cursor.image = CSurface(32, 32, RGB(255, 255, 255));
    bool haveHotSpot = false;
    std::int32_t row = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without a final line feed the rest is the last line, and emptying text ends the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!haveHotSpot) {
            if (line.empty() || line.front() == '#')
                continue;
            if (!line.starts_with("hotspot "))
                return std::nullopt;
            line.remove_prefix(8);
            const std::size_t blank = line.find(' ');
            if (blank == std::string_view::npos)
                return std::nullopt;
            // The whole piece must be a number from 0 to 31: "12x" fails because parsing stops
            // before the x.
            auto parse = [](std::string_view s, std::int32_t& v) {
                auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
                return ec == std::errc{} && p == s.data() + s.size() && v >= 0 && v < 32;
            };
            if (!parse(line.substr(0, blank), cursor.hotSpot.x) ||
                !parse(line.substr(blank + 1), cursor.hotSpot.y))
                return std::nullopt;
            haveHotSpot = true;
            continue;
        }
        if (line.empty())
            continue;
        // Checked before drawing, so a 33rd row cannot write outside the image.
        if (row >= 32 || line.size() != 32)
            return std::nullopt;
        for (std::int32_t x = 0; x < 32; ++x) {
            switch (line[static_cast<std::size_t>(x)]) {
                case '.':
                    cursor.image.SetAlpha(x, row, 0);
                    break;
                case '#':
                    cursor.image.Set(x, row, RGB(0, 0, 0));
                    break;
                case 'o':
                    cursor.image.Set(x, row, RGB(255, 255, 255));
                    break;
                default:
                    return std::nullopt;
            }
        }
        ++row;
    }
    if (!haveHotSpot || row != 32)
        return std::nullopt;
    return cursor;
}
