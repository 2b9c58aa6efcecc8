// SPDX-License-Identifier: GPL-3.0-or-later
// The canonical 44-byte header of an 8-bit mono PCM WAV file: the one format this program reads
// and writes. Shared by the recorder and by the sound generator that makes the program's files.
#pragma once

#include <array>
#include <cstdint>
#include <span>

constexpr std::uint32_t WAV_HEADER_BYTES = 44;

using WavHeader = std::array<std::uint8_t, WAV_HEADER_BYTES>;

// Fills all 44 bytes: "RIFF", length + 36, "WAVEfmt ", 16, PCM, mono, rate, rate, 1, 8 bits,
// "data", length. Little-endian throughout.
void BuildWavHeader(std::uint32_t dataLength, std::uint32_t sampleRate,
                    std::span<std::uint8_t, WAV_HEADER_BYTES> header);
