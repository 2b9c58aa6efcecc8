// SPDX-License-Identifier: GPL-3.0-or-later
// The source-filter voice of the animal and human calls: however rough a call, its level never
// falls into holes of silence.
#include "sounds/voice.h"

#include <Stk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using sounds::Curve;
using sounds::Signal;

// RMS in dB of consecutive windows of the given length.
std::vector<double> EnvelopeDb(const Signal& x, std::size_t window) {
    std::vector<double> e;
    for (std::size_t i = 0; i + window <= x.size(); i += window) {
        double sum = 0.0;
        for (std::size_t k = i; k < i + window; ++k)
            sum += static_cast<double>(x[k]) * x[k];
        e.push_back(10.0 * std::log10(std::max(sum / window, 1e-18)));
    }
    return e;
}

TEST(Voice, RoughnessNeverDrivesTheLevelThroughZero) {
    stk::Stk::setSampleRate(sounds::kWorkRate);
    for (double roughness : {0.5, 0.7, 1.0}) {
        SCOPED_TRACE(roughness);
        sounds::VoiceShape shape;
        shape.seconds = 2.0;
        shape.pitch = Curve{{0.0, 220.0}};
        shape.formants = {{Curve{{0.0, 900.0}}, 1.0, 1.0}};
        shape.roughness = roughness;
        shape.roughnessHz = 40.0;
        sounds::Rng rng(7);
        const Signal x = sounds::Voice(shape, rng);
        // 5 ms windows (about one period of the pulse), past the filter's settling.
        std::vector<double> e = EnvelopeDb(x, sounds::Samples(0.005));
        e.erase(e.begin(), e.begin() + 20);
        std::vector<double> sorted = e;
        std::sort(sorted.begin(), sorted.end());
        const double median = sorted[sorted.size() / 2];
        // The gain's floor of 0.3 is 10.5 dB under unity; the median window lies a little over
        // unity, and a window may catch the floor only in part.
        EXPECT_GT(sorted.front(), median - 16.0);
    }
}

}  // namespace
