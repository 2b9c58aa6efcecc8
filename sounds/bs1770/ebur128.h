// SPDX-License-Identifier: GPL-3.0-or-later
// The few calls of libebur128 that the loudness stage makes, served by the measure of our own
// (sounds/bs1770.h), for the browser build where libebur128 is not built: loudness.cpp compiles
// there unchanged. Only what loudness.cpp uses: one channel, the integrated mode; our own code
// under the library's names, not its header.
//
// It stands in by the include path alone: loudness.cpp asks for <ebur128.h>, and the browser
// build puts this folder on quorvel_loudness's path (sounds/CMakeLists.txt), where the desktop
// build, which has no such folder on it, finds the library's own header. It has a folder of its
// own so that nothing else of sounds/ is found that way.
#pragma once

#include <cstddef>
#include <new>
#include <span>

#include "sounds/bs1770.h"

enum { EBUR128_SUCCESS = 0, EBUR128_ERROR_INVALID_MODE = 2 };
enum { EBUR128_MODE_I = (1 << 2) | 1 };
enum { EBUR128_LEFT = 1 };

struct ebur128_state {
    sounds::CBs1770Meter meter;
};

inline ebur128_state* ebur128_init(unsigned channels, unsigned long rate, int mode) {
    if (channels != 1 || mode != EBUR128_MODE_I)
        return nullptr;
    auto* state = new (std::nothrow) ebur128_state;
    if (state && !state->meter.Start(static_cast<double>(rate))) {
        delete state;
        return nullptr;
    }
    return state;
}

inline void ebur128_destroy(ebur128_state** state) {
    delete *state;
    *state = nullptr;
}

inline int ebur128_set_channel(ebur128_state*, unsigned channel, int value) {
    return channel == 0 && value == EBUR128_LEFT ? EBUR128_SUCCESS : EBUR128_ERROR_INVALID_MODE;
}

inline int ebur128_add_frames_float(ebur128_state* state, const float* frames, std::size_t count) {
    state->meter.Add(std::span<const float>(frames, count));
    return EBUR128_SUCCESS;
}

inline int ebur128_loudness_global(ebur128_state* state, double* loudness) {
    *loudness = state->meter.IntegratedLoudness();
    return EBUR128_SUCCESS;
}
