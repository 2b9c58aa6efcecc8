// SPDX-License-Identifier: GPL-3.0-or-later
// A fuzzer's check of what a reader gave: one that fails aborts, which libFuzzer reports as a
// finding with the input that made it.
#pragma once

#include <cstdlib>

inline void Check(bool condition) {
    if (!condition)
        std::abort();
}
