// SPDX-License-Identifier: GPL-3.0-or-later
// Owned blocks of 8-bit samples: the one place where the program asks for sample memory, so
// that a block too large, or one the system refuses, comes back as an empty result.
#pragma once

#include <cstdint>
#include <memory>
#include <new>

using SampleBlock = std::unique_ptr<std::uint8_t[]>;

// Null when the size is 0, above the given limit, or cannot be had.
inline SampleBlock AllocateSampleBlock(std::uint64_t bytes, std::uint64_t limit) {
    if (bytes == 0 || bytes > limit)
        return nullptr;
    return SampleBlock(new (std::nothrow) std::uint8_t[bytes]);
}
