// SPDX-License-Identifier: GPL-3.0-or-later
// The source-filter voice.
#include "sounds/voice.h"

#include <BiQuad.h>
#include <BlitSaw.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sounds {

namespace {

// Makes a call sample by sample: a saw wave blended with noise feeds a parallel bank of band-pass
// filters, whose sum is shaped by the loudness curve and a random flutter. Pitch and formants are
// renewed every 16 samples, while the sources, filters and Wanders advance on every one. The
// wander, the flutter and the breath noise draw from one Rng, so a change in the order of draws
// changes the sound for a given seed.
constexpr double kRoughnessFloor = 0.3;

// Smoothed random values: one new target every period, reached by a one-pole glide.
class Wander {
public:
    // At 6 Hz the period is 7350 samples. The floor of 1 keeps the modulo in Tick from dividing by
    // zero.
    Wander(Rng& rng, double hz) : rng_(rng), period_(std::max<std::size_t>(1, Samples(1.0 / hz))) {
        glide_ = std::exp(-2.0 * std::numbers::pi * hz / kWorkRate);
    }
    double Tick() {
        if (count_++ % period_ == 0)
            target_ = rng_.Bipolar();
        value_ = glide_ * value_ + (1.0 - glide_) * target_;
        return value_;
    }

private:
    Rng& rng_;
    std::size_t period_;
    std::size_t count_ = 0;
    double glide_;
    double target_ = 0.0;
    double value_ = 0.0;
};

}  // namespace

Signal Voice(const VoiceShape& shape, Rng& rng) {
    const std::size_t n = Samples(shape.seconds);
    stk::BlitSaw saw(shape.pitch.At(0.0));
    std::vector<stk::BiQuad> filters(shape.formants.size());
    Wander pitchWander(rng, 6.0);
    Wander flutter(rng, shape.roughnessHz);
    Signal out(n);
    constexpr std::size_t kStep = 16;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = Seconds(i);
        if (i % kStep == 0) {
            const double vibrato =
                shape.vibratoDepth * std::sin(2.0 * std::numbers::pi * shape.vibratoHz * t);
            const double f =
                shape.pitch.At(t) * (1.0 + vibrato) * (1.0 + shape.jitter * pitchWander.Tick());
            saw.setFrequency(std::max(20.0, f));
            for (std::size_t k = 0; k < filters.size(); ++k) {
                const Formant& fm = shape.formants[k];
                // Held to 19845 Hz at most, so that w stays below pi and alpha positive.
                const double hz = std::min(fm.hz.At(t), kWorkRate * 0.45);
                const double w = 2.0 * std::numbers::pi * hz / kWorkRate;
                const double alpha = std::sin(w) / (2.0 * fm.q);
                const double a0 = 1.0 + alpha;
                filters[k].setCoefficients(alpha / a0, 0.0, -alpha / a0, -2.0 * std::cos(w) / a0,
                                           (1.0 - alpha) / a0);
            }
        } else {
            // The wander counts its calls as samples, so it must tick between the updates too, or
            // it would run 16 times too slowly.
            pitchWander.Tick();
        }
        const double breath = shape.breath.At(t);
        const double source = (1.0 - breath) * saw.tick() + breath * rng.Bipolar();
        double y = 0.0;
        for (std::size_t k = 0; k < filters.size(); ++k)
            y += shape.formants[k].gain * filters[k].tick(source);
        // Held above a floor, so that a rough call never falls into holes of silence.
        const double rough =
            std::max(kRoughnessFloor, 1.0 + shape.roughness * flutter.Tick() * 2.0);
        out[i] = static_cast<float>(y * shape.loudness.At(t) * rough);
    }
    return out;
}

}  // namespace sounds
