// SPDX-License-Identifier: GPL-3.0-or-later
// The program's sound, on every device and in every file it reads, writes or imports: unsigned
// 8-bit mono at 11025 Hz (a byte a frame), 128 the silence; and the preview buffer's size, the
// longest an effect plays, which an imported effect is cut to.
#pragma once

#include <cstdint>

constexpr std::uint32_t SOUND_RATE = 11025;
// About six seconds.
constexpr std::uint32_t PREVIEW_BUFFER_BYTES = 65798;
