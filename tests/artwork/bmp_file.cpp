// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the indexed BMP files of the artwork for the tests.
#include "bmp_file.h"

#include <fstream>
#include <iterator>

namespace {

// Reads the whole file into memory, then tests the header fields one after another; the first that
// does not hold leaves through Fail, so the caller never gets a half-filled BmpFile. U32 and U16
// take little-endian fields at fixed offsets without a bounds check and rely on the 54-byte
// minimum tested first. The pixel loop unpacks 4-bit and 8-bit rows alike to one index per byte.
std::uint32_t U32(const std::vector<std::uint8_t>& d, std::size_t at) {
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | std::uint32_t{d[at + 3]} << 24;
}
std::uint16_t U16(const std::vector<std::uint8_t>& d, std::size_t at) {
    return static_cast<std::uint16_t>(d[at] | d[at + 1] << 8);
}

std::optional<BmpFile> Fail(std::string* error, const std::string& why) {
    *error = why;
    return std::nullopt;
}

}  // namespace

std::optional<BmpFile> ReadBmp(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Fail(error, "cannot open " + path);
    std::vector<std::uint8_t> d((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
    if (d.size() < 54 || d[0] != 'B' || d[1] != 'M')
        return Fail(error, "not a BMP file");
    if (U32(d, 2) != d.size())
        return Fail(error, "file size field does not match");
    if (U32(d, 14) != 40)
        return Fail(error, "info header is not 40 bytes");
    BmpFile bmp;
    bmp.width = static_cast<std::int32_t>(U32(d, 18));
    bmp.height = static_cast<std::int32_t>(U32(d, 22));
    bmp.bits = U16(d, 28);
    if (bmp.width <= 0 || bmp.height <= 0)
        return Fail(error, "not a bottom-up bitmap");
    if (U16(d, 26) != 1 || (bmp.bits != 4 && bmp.bits != 8))
        return Fail(error, "bad depth");
    if (U32(d, 30) != 0)
        return Fail(error, "compressed");
    // A zero count stands for a full palette: 16 entries at 4 bits, 256 at 8.
    std::uint32_t colours = U32(d, 46) ? U32(d, 46) : 1u << bmp.bits;
    if (colours > (1u << bmp.bits))
        return Fail(error, "too many palette entries");
    std::size_t offset = U32(d, 10);
    if (offset < 54 + 4 * colours)
        return Fail(error, "pixels overlap the palette");
    for (std::uint32_t i = 0; i < colours; ++i) {
        std::size_t at = 54 + 4 * i;
        // Entries are stored blue, green, red and one unused byte.
        bmp.palette.push_back({d[at + 2], d[at + 1], d[at]});
    }
    // Rows are padded to whole 4-byte units: 9 pixels at 4 bits are 36 bits, (36 + 31) / 32 = 2
    // units, 8 bytes.
    std::size_t stride = (static_cast<std::size_t>(bmp.width) * bmp.bits + 31) / 32 * 4;
    if (offset + stride * bmp.height > d.size())
        return Fail(error, "pixel data cut short");
    for (int y = 0; y < bmp.height; ++y) {
        // The file's last row is the top of the picture.
        std::size_t row = offset + stride * (bmp.height - 1 - y);
        for (int x = 0; x < bmp.width; ++x) {
            // At 4 bits the left pixel of a pair is the high half: x = 3 takes the low half of
            // byte 1.
            std::uint8_t index =
                bmp.bits == 8 ? d[row + x] : (d[row + x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
            // Keeps the palette lookup in At within range.
            if (index >= colours)
                return Fail(error, "index outside the palette");
            bmp.indices.push_back(index);
        }
    }
    return bmp;
}
