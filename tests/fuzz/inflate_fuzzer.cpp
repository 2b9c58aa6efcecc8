// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the gzip reader, which the page runs on the scene pictures it fetches:
// each input is a whole file. zlib is the judge: what the reader gives must be what zlib
// inflates from the same deflate data, and a file zlib reads whole as one member within the
// limit must be given; the sanitizer catches any read or write outside.
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "framework/inflate.h"
#include "fuzz_check.h"

namespace {

constexpr std::size_t LIMIT = 1 << 16;

// zlib's reading of the bytes, with windowBits saying the wrapping (16 + 15: gzip; -15: none):
// the output, or nothing where zlib refuses them, they end early, or the output passes the
// limit. With whole, the stream must also end exactly at the input's last byte.
std::optional<std::vector<std::uint8_t>> Zlib(std::span<const std::uint8_t> in, int windowBits,
                                              bool whole) {
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK)
        return std::nullopt;
    std::vector<std::uint8_t> out(LIMIT + 1);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&z, Z_FINISH);
    const bool ended = status == Z_STREAM_END && (!whole || z.avail_in == 0);
    out.resize(z.total_out);
    inflateEnd(&z);
    if (!ended || out.size() > LIMIT)
        return std::nullopt;
    return out;
}

// Where the deflate data starts after a gzip header, as RFC 1952 lays it out.
std::size_t DeflateStart(std::span<const std::uint8_t> file) {
    std::size_t at = 10;
    const std::uint8_t flags = file[3];
    if (flags & 4)
        at += 2 + (file[10] | static_cast<std::size_t>(file[11]) << 8);
    for (std::uint8_t text : {8, 16})
        if (flags & text) {
            while (at < file.size() && file[at] != 0)
                ++at;
            ++at;
        }
    return (flags & 2) ? at + 2 : at;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    const std::optional<std::vector<std::uint8_t>> read = Gunzip(file, LIMIT);
    if (read) {
        Check(IsGzip(file) && read->size() <= LIMIT);
        const std::size_t at = DeflateStart(file);
        Check(at + 8 <= size);
        Check(Zlib(file.subspan(at, size - 8 - at), -15, false) == read);
    }
    // zlib also checks the header's own CRC, which the reader passes over, so that what zlib
    // reads whole the reader reads too.
    if (IsGzip(file)) {
        const auto judged = Zlib(file, 16 + 15, true);
        if (judged)
            Check(read == judged);
    }
    return 0;
}
