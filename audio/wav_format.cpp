// SPDX-License-Identifier: GPL-3.0-or-later
// The canonical 44-byte WAV header.
#include "audio/wav_format.h"

#include <algorithm>
#include <cstring>

namespace {

// Writes the WAV header field by field at fixed offsets, numbers with the low byte first, so 11025
// (0x2B11) is stored as 11 2B 00 00 whatever the machine's own byte order.
void PutU32(std::span<std::uint8_t, WAV_HEADER_BYTES> header, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        header[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void PutU16(std::span<std::uint8_t, WAV_HEADER_BYTES> header, std::size_t at, std::uint16_t v) {
    header[at] = static_cast<std::uint8_t>(v);
    header[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Copies the letters without the terminating zero, which would spill into the next field.
void PutText(std::span<std::uint8_t, WAV_HEADER_BYTES> header, std::size_t at, const char* text) {
    std::memcpy(header.data() + at, text, std::strlen(text));
}

}  // namespace

void BuildWavHeader(std::uint32_t dataLength, std::uint32_t sampleRate,
                    std::span<std::uint8_t, WAV_HEADER_BYTES> header) {
    std::fill(header.begin(), header.end(), std::uint8_t{0});
    PutText(header, 0, "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, so 1000 data bytes give 1036.
    PutU32(header, 4, dataLength + 36);
    PutText(header, 8, "WAVEfmt ");
    PutU32(header, 16, 16);
    PutU16(header, 20, 1);  // PCM
    PutU16(header, 22, 1);  // mono
    PutU32(header, 24, sampleRate);
    PutU32(header, 28, sampleRate);  // one byte per sample
    PutU16(header, 32, 1);
    PutU16(header, 34, 8);
    PutText(header, 36, "data");
    PutU32(header, 40, dataLength);
}
