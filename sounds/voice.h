// SPDX-License-Identifier: GPL-3.0-or-later
// A source-filter voice for the animal and human calls the fonts do not hold: a band-limited
// pulse (STK's BlitSaw) mixed with breath noise, shaped by formant resonators that can move.
#pragma once

#include <vector>

#include "sounds/toolkit.h"

namespace sounds {

// The first three resonances of a vowel, Hz.
struct Vowel {
    double f1, f2, f3;
};

struct Formant {
    Curve hz;
    double q;
    double gain;
};

struct VoiceShape {
    double seconds = 1.0;
    Curve pitch{{0.0, 200.0}};   // Hz
    Curve loudness{{0.0, 1.0}};  // linear
    Curve breath{{0.0, 0.0}};    // share of noise in the source, 0..1
    std::vector<Formant> formants;
    double vibratoHz = 0.0;
    double vibratoDepth = 0.0;  // fraction of the pitch
    double jitter = 0.0;        // slow random pitch wander, fraction of the pitch
    double roughness = 0.0;     // random amplitude flutter (a growl), 0..1; never below 0.3 gain
    double roughnessHz = 40.0;
};

Signal Voice(const VoiceShape& shape, Rng& rng);

}  // namespace sounds
