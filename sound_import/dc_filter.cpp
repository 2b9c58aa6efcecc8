// SPDX-License-Identifier: GPL-3.0-or-later
// The high-pass that removes a constant offset.
#include "sound_import/dc_filter.h"

#include <cmath>
#include <numbers>

namespace soundimport {

namespace {

// Strips a constant offset by passing on only the differences between neighbouring samples, plus a
// slowly decaying share of the previous output.
constexpr double kDcCutoffHz = 5.0;

}  // namespace

void RemoveDc(std::vector<float>& samples, double rate) {
    if (samples.empty())
        return;
    const double r = std::exp(-2.0 * std::numbers::pi * kDcCutoffHz / rate);
    double previousIn = samples[0];
    double previousOut = 0.0;
    for (float& s : samples) {
        const double out = s - previousIn + r * previousOut;
        // The input is saved before s is overwritten, since the next difference needs it.
        previousIn = s;
        previousOut = out;
        s = static_cast<float>(out);
    }
}

}  // namespace soundimport
