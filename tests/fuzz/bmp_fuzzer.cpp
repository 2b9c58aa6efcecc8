// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the BMP reader, which the page runs on the scene pictures it fetches:
// each input is a whole file, its third byte choosing whether a colour key is given. A picture
// read has the header's size within the reader's bounds and rows within the file, and only the
// key's colour is transparent; the sanitizer catches any read outside.
#include <cstdint>
#include <optional>
#include <span>

#include "framework/surface.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    const std::optional<ColourValue> key =
        size > 2 && (data[2] & 1) ? std::optional(RGB(255, 0, 255)) : std::nullopt;
    const std::optional<CSurface> image = DecodeBmp(file, key);
    if (!image)
        return 0;
    const auto field = [&](std::size_t at) {
        return static_cast<std::int32_t>(data[at] | data[at + 1] << 8 | data[at + 2] << 16 |
                                         static_cast<std::uint32_t>(data[at + 3]) << 24);
    };
    Check(size >= 54 && data[0] == 'B' && data[1] == 'M');
    const std::int32_t height = field(22);
    Check(image->Width() == field(18) && image->Width() > 0 && image->Width() <= 4096);
    Check(image->Height() == (height < 0 ? -height : height) && image->Height() <= 4096);
    // Every row the picture holds lies within the file.
    const std::uint16_t bits = static_cast<std::uint16_t>(data[28] | data[29] << 8);
    const std::uint64_t stride = (static_cast<std::uint64_t>(image->Width()) * bits + 31) / 32 * 4;
    Check(static_cast<std::uint32_t>(field(10)) + stride * image->Height() <= size);
    Check(!image->HasAlpha() || key);
    if (image->HasAlpha())
        for (std::int32_t y = 0; y < image->Height(); ++y)
            for (std::int32_t x = 0; x < image->Width(); ++x)
                Check((image->AlphaAt(x, y) == 0) == (image->At(x, y) == *key));
    return 0;
}
