// SPDX-License-Identifier: GPL-3.0-or-later
// Recipes of people and weather: the GS font's laughter, rain and thunder; a whistled tune,
// droplets and lightning's crack synthesised.
#include <cmath>
#include <vector>

#include "sounds/recipes.h"

namespace sounds {

// A burst of laughter, and a second, lower laugh joining in as the first runs out.
Signal Laughter(FontPlayer& fonts) {
    Signal out = fonts.Note(kLaughs, 60, 120, 1.6, 0.2);
    MixInto(out, fonts.Note(kLaughs, 58, 105, 1.6, 0.2), 1.0, 0.75);
    return out;
}

// A short cheerful tune, whistled by one person: a single pure tone whose pitch steps or slides
// from note to note, each note ending where the next begins, with a little breath around it.
Signal WhistledTune(FontPlayer&) {
    Rng rng(403);
    // Keys in G major, around the pitch people whistle at; some notes are slid into.
    struct Note {
        int key;
        double beats;
        bool slide;
    };
    const Note tune[] = {{79, 1, false}, {83, 1, false}, {86, 2, true},  {83, 1, false},
                         {84, 1, false}, {81, 1, true},  {78, 1, false}, {79, 3, true}};
    constexpr double kBeat = 0.2;
    constexpr double kSlide = 0.05;
    auto hz = [](int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); };
    std::vector<std::pair<double, double>> pitch;
    std::vector<std::pair<double, double>> level;
    double t = 0.0;
    double previous = hz(tune[0].key) * 0.94;  // a little scoop into the first note
    for (const Note& n : tune) {
        const double f = hz(n.key);
        const double length = n.beats * kBeat;
        // A slide glides from the last pitch; otherwise the lips re-form the note at once, the
        // tone dipping for a moment as they do.
        pitch.push_back({t, previous});
        pitch.push_back({t + (n.slide ? kSlide : 0.004), f});
        level.push_back({t, n.slide ? 0.75 : 0.25});
        level.push_back({t + 0.02, 1.0});
        level.push_back({t + length - 0.02, 0.9});
        previous = f;
        t += length;
    }
    level.back() = {t - 0.12, 0.85};
    level.push_back({t, 0.0});
    const Curve amplitude(level);
    Signal out = Tone(Curve(pitch), amplitude, t, 5.5, 0.006, 0.04);
    // Breath: a noisy band around the tone, and a faint hiss of air.
    Signal breath = WhiteNoise(t, rng);
    SweptBandPass(breath, Curve(pitch), 8.0);
    ApplyCurve(breath, amplitude);
    MixInto(out, breath, 0.0, 0.8);
    Signal air = WhiteNoise(t, rng);
    HighPass(air, 2500.0);
    ApplyCurve(air, amplitude);
    MixInto(out, air, 0.0, 0.05);
    return out;
}

// Steady rain from the font, with droplets ticking on leaves and stones close by.
Signal Rain(FontPlayer& fonts) {
    Rng rng(401);
    const double s = 4.6;
    Signal out = fonts.Note(kRain, 60, 115, s, 0.1);
    Truncate(out, s);
    const float bed = Peak(out);
    for (double t = 0.0; t < s; t += rng.Uniform(0.005, 0.04)) {
        Signal drop = Modes({{rng.Uniform(1800, 4800), rng.Uniform(0.008, 0.03), 1.0}}, 0.04);
        MixInto(drop, NoiseBurst(0.01, 0.002, rng), 0.0, 0.5);
        MixInto(out, drop, t, bed * rng.Uniform(0.05, 0.3));
    }
    ApplyCurve(out, Curve{{0.0, 0.6}, {0.4, 1.0}, {s - 0.6, 1.0}, {s, 0.0}});
    return out;
}

// The crack of a close lightning strike, louder than all that follows, its crackles running
// straight into the font's thunder rolling away.
Signal ThunderWithLightning(FontPlayer& fonts) {
    Rng rng(402);
    Signal out;
    // The crack: a hard broadband snap, then crackles thinning out over the first half second.
    Signal crack = NoiseBurst(0.3, 0.3, rng);
    HighPass(crack, 200.0);
    ApplyCurve(crack, Curve{{0.0, 1.0}, {0.08, 0.8}, {0.3, 0.0}});
    // Driven hard, as a close strike overloads the ear: dense, not one spike.
    SoftClip(crack, 12.0 / std::max(0.01f, Peak(crack)));
    MixInto(out, crack, 0.0, 1.0);
    for (int i = 0; i < 14; ++i) {
        const double at = 0.02 + 0.5 * std::pow(rng.Uniform(0.0, 1.0), 1.5);
        Signal crackle = NoiseBurst(0.06, rng.Uniform(0.008, 0.02), rng);
        HighPass(crackle, 600.0);
        MixInto(out, crackle, at, rng.Uniform(0.25, 0.6) * (1.0 - at));
    }
    // The rumble starts under the crack; the font's thunder is taken from where it is heard.
    Signal thunder = fonts.Note(kThunder, 60, 127, 5.0, 0.3);
    TrimLeading(thunder, 30.0);
    Signal second = fonts.Note(kThunder, 55, 110, 5.0, 0.3);
    TrimLeading(second, 30.0);
    MixInto(thunder, second, 0.3, 0.8);
    // A second roll, further off.
    MixInto(thunder, fonts.Note(kThunder, 52, 100, 3.0, 0.3), 1.9, 0.45);
    ApplyCurve(thunder, Curve{{0.0, 0.2}, {0.4, 0.6}, {0.9, 1.0}});
    MixInto(out, thunder, 0.02, 0.12 / std::max(0.01f, Peak(thunder)));
    return out;
}

}  // namespace sounds
