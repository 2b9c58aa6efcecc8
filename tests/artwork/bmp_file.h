// SPDX-License-Identifier: GPL-3.0-or-later
// A small reader for the uncompressed indexed Windows BMP files of the artwork (4 and 8 bits per
// pixel), local to these tests so that they check the files independently of the program.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
    friend void PrintTo(const Rgb& c, std::ostream* os) {
        *os << "RGB(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ")";
    }
};

struct BmpFile {
    int width = 0;
    int height = 0;
    int bits = 0;
    std::vector<Rgb> palette;
    std::vector<std::uint8_t> indices;  // row by row from the top

    Rgb At(int x, int y) const { return palette[indices[y * width + x]]; }
};

// The file as read, or nothing when it is missing, damaged or not of the expected form
// (40-byte header, bottom-up, no compression, 4 or 8 bits per pixel); `error` says why.
std::optional<BmpFile> ReadBmp(const std::string& path, std::string* error);
