// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the gzip files that the build makes of the program's embedded resources: one member,
// its deflate data decoded in full and checked against its length and CRC-32.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Whether the bytes begin as a gzip file does.
bool IsGzip(std::span<const std::uint8_t> bytes);

// The bytes the gzip file holds; nothing when it is damaged, truncated, fails its check or
// would hold more than limit bytes.
std::optional<std::vector<std::uint8_t>> Gunzip(std::span<const std::uint8_t> file,
                                                std::size_t limit);
