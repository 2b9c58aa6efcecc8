// Recipes of people and weather: the GS font's laughter, rain and thunder, and a tune on the GM
// font's whistle voice; synthesised droplets and lightning's crack.
#include <cmath>

#include "sounds/recipes.h"

namespace sounds {

// A burst of laughter, and a second, lower laugh joining in as the first runs out.
Signal Laughter(FontPlayer& fonts) {
    Signal out = fonts.Note(kLaughs, 60, 120, 1.6, 0.2);
    MixInto(out, fonts.Note(kLaughs, 58, 105, 1.6, 0.2), 1.0, 0.75);
    return out;
}

// A short cheerful tune, whistled, with a little scoop into the first note.
Signal WhistledTune(FontPlayer& fonts) {
    // Keys in G major, around the pitch people whistle at.
    const double beat = 0.2;
    const int keys[] = {79, 83, 86, 83, 84, 81, 78, 79};
    const double lengths[] = {1, 1, 2, 1, 1, 1, 1, 3};
    std::vector<NoteEvent> notes;
    double t = 0.0;
    for (int i = 0; i < 8; ++i) {
        notes.push_back({t, lengths[i] * beat * 0.9, keys[i], i % 2 == 0 ? 110 : 96, 0.0});
        t += lengths[i] * beat;
    }
    return fonts.Play(kWhistle, notes, 0.6);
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

// The crack of a close lightning strike, then the font's thunder rolling away.
Signal ThunderWithLightning(FontPlayer& fonts) {
    Rng rng(402);
    Signal out;
    // The crack: a hard broadband snap with a few crackles after it.
    Signal crack = NoiseBurst(0.25, 0.05, rng);
    HighPass(crack, 300.0);
    MixInto(out, crack, 0.0, 1.0);
    for (int i = 0; i < 6; ++i) {
        Signal crackle = NoiseBurst(0.05, 0.015, rng);
        HighPass(crackle, 800.0);
        MixInto(out, crackle, rng.Uniform(0.02, 0.25), rng.Uniform(0.3, 0.7));
    }
    Signal thunder = fonts.Note(kThunder, 60, 127, 5.0, 0.3);
    MixInto(thunder, fonts.Note(kThunder, 55, 110, 5.0, 0.3), 0.35, 0.8);
    // A second roll, further off.
    MixInto(thunder, fonts.Note(kThunder, 52, 100, 3.0, 0.3), 1.9, 0.45);
    MixInto(out, thunder, 0.05, 0.9 / std::max(0.01f, Peak(thunder)));
    return out;
}

}  // namespace sounds
