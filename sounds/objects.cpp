// SPDX-License-Identifier: GPL-3.0-or-later
// Recipes of objects and tools, modelled by modal synthesis (struck partials) and filtered noise;
// the tolling bell is the GM font's church bell.
#include <cmath>
#include <numbers>

#include "sounds/recipes.h"

namespace sounds {

namespace {

// A short click of contact: the attack every struck object shares.
Signal Click(Rng& rng, double decay, double highPassHz) {
    Signal c = NoiseBurst(decay * 2.0, decay, rng);
    HighPass(c, highPassHz);
    return c;
}

}  // namespace

// Four blows driving a nail into wood, its ring rising as it goes in, and a last heavy blow.
Signal HammerBlows(FontPlayer&) {
    Rng rng(301);
    Signal out;
    const double blows[] = {0.0, 0.52, 1.02, 1.5, 2.05};
    for (int i = 0; i < 5; ++i) {
        const bool last = i == 4;
        const double k = 1.0 + 0.05 * i;
        Signal blow = Modes({{180, 0.09, 1.0}, {415, 0.07, 0.6}, {770, 0.05, 0.4}}, 0.3);
        Signal ring = Modes({{2350 * k, last ? 0.05 : 0.28, 0.7},
                             {3950 * k, last ? 0.04 : 0.2, 0.45},
                             {3020 * k, last ? 0.04 : 0.16, 0.25}},
                            0.45);
        MixInto(blow, ring, 0.0, 1.0);
        MixInto(blow, Click(rng, 0.004, 1500.0), 0.0, last ? 2.0 : 1.2);
        Signal thud = NoiseBurst(0.08, 0.03, rng);
        LowPass(thud, 900.0);
        MixInto(blow, thud, 0.0, last ? 3.0 : 1.5);
        MixInto(out, blow, blows[i] + rng.Uniform(0.0, 0.02), last ? 1.2 : 0.9 + 0.03 * i);
    }
    return out;
}

// Five strokes of a saw, push and pull: the teeth rasp faster as the stroke speeds up.
Signal HandSawing(FontPlayer&) {
    Rng rng(302);
    Signal out;
    double at = 0.0;
    for (int stroke = 0; stroke < 6; ++stroke) {
        const bool push = stroke % 2 == 0;
        const double s = push ? 0.46 : 0.40;
        Signal x(Samples(s));
        double phase = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            // The blade never quite stops between strokes.
            const double speed = 0.3 + 0.7 * std::sin(std::numbers::pi * Seconds(i) / s);
            phase += (60.0 + 220.0 * speed) / kWorkRate;
            phase -= std::floor(phase);
            const double tooth = 0.1 + std::exp(-phase * 14.0);
            x[i] = static_cast<float>(rng.Bipolar() * tooth * std::pow(speed, 1.3) *
                                      (push ? 1.0 : 0.7));
        }
        BandPass(x, push ? 2900.0 : 2500.0, 1.2);
        PeakEq(x, 1350.0, 6.0, 9.0);
        MixInto(out, x, at, 1.0);
        at += s + rng.Uniform(0.03, 0.06);
    }
    return out;
}

// Two short blasts and a long one on a pea whistle: a high tone trilled by the spinning pea.
Signal RefereeWhistle(FontPlayer&) {
    Rng rng(303);
    auto blast = [&rng](double s) {
        const Curve level{{0.0, 0.0}, {0.015, 1.0}, {s - 0.04, 0.95}, {s, 0.0}};
        Signal tone =
            Tone(Curve{{0.0, 2650}, {0.03, 2780}, {s, 2740}}, level, s, 27.0, 0.025, 0.08);
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = static_cast<float>(
                tone[i] * (0.7 + 0.3 * std::sin(2.0 * std::numbers::pi * 27.0 * Seconds(i))));
        Signal breath = WhiteNoise(s, rng);
        BandPass(breath, 2750.0, 6.0);
        ApplyCurve(breath, level);
        MixInto(tone, breath, 0.0, 0.5);
        return tone;
    };
    Signal out;
    MixInto(out, blast(0.17), 0.0, 1.0);
    MixInto(out, blast(0.17), 0.3, 1.0);
    MixInto(out, blast(0.95), 0.62, 1.0);
    return out;
}

// A twin-bell alarm: the hammer beats between two small bells, twice, then they ring out.
Signal AlarmClockRinging(FontPlayer&) {
    Rng rng(304);
    Signal out;
    const double rings[][2] = {{0.0, 1.6}, {1.95, 3.6}};
    bool left = true;
    for (const auto& ring : rings) {
        for (double t = ring[0]; t < ring[1]; t += 1.0 / 24.0) {
            const double f = left ? 2050.0 : 1930.0;
            Signal strike =
                Modes({{f, 0.55, 1.0}, {f * 1.59, 0.4, 0.5}, {f * 2.27, 0.3, 0.3}}, 0.6);
            MixInto(strike, Click(rng, 0.002, 3000.0), 0.0, 0.3);
            MixInto(out, strike, t + rng.Uniform(0.0, 0.003), 0.8 + rng.Uniform(0.0, 0.2));
            left = !left;
        }
    }
    return out;
}

// A slow toll of three strokes of the GM font's church bell, each struck once (a key held
// longer would strike again), the last ringing out to silence.
Signal BellTolling(FontPlayer& fonts) {
    const double strokes[] = {0.0, 1.6, 3.2};
    Signal out;
    for (double at : strokes) {
        Signal stroke = fonts.Note(kChurchBell, 52, 120, 0.1, 6.0);
        // The font's ring would outlast the effect; it dies away sooner, as a damped bell does.
        ApplyCurve(stroke, Curve{{0.0, 1.0}, {1.0, 0.6}, {2.0, 0.15}, {2.6, 0.0}});
        Truncate(stroke, 2.6);
        MixInto(out, stroke, at, 1.0);
    }
    return out;
}

// A glass rocks on the table with soft clinks, falls, and shatters in a dense bright crash well
// over the clinks; its shards skitter and settle, each a noisy tinkle rather than a pure ping.
Signal GlassTippingAndBreaking(FontPlayer&) {
    Rng rng(305);
    Signal out;
    auto clink = [&rng](double scale, double decay) {
        Signal c = Modes({{1850 * scale, decay, 1.0},
                          {4300 * scale, decay * 0.6, 0.5},
                          {2950 * scale, decay * 0.8, 0.3}},
                         decay * 1.2);
        MixInto(c, Click(rng, 0.002, 2000.0), 0.0, 0.5);
        return c;
    };
    MixInto(out, clink(1.0, 0.3), 0.0, 0.15);
    MixInto(out, clink(1.0, 0.2), 0.13, 0.09);
    MixInto(out, clink(1.01, 0.15), 0.22, 0.06);
    // A shard: a narrow band of noise ringing briefly, two detuned partials under it.
    auto shard = [&rng](double hz, double decay) {
        Signal x = NoiseBurst(decay * 1.5, decay, rng);
        BandPass(x, hz, rng.Uniform(8.0, 20.0));
        SetPeak(x, 1.0);
        const double beat = rng.Uniform(1.01, 1.04);
        MixInto(x, Modes({{hz, decay, 0.3}, {hz * beat * 1.41, decay * 0.7, 0.2}}, decay * 1.5),
                0.0, 1.0);
        MixInto(x, Click(rng, 0.001, 3000.0), 0.0, 0.5);
        return x;
    };
    // The crash: a quarter second of dense bright noise, thick with breaking fragments.
    const double crash = 0.48;
    Signal burst = WhiteNoise(0.32, rng);
    HighPass(burst, 1500.0);
    PeakEq(burst, 3800.0, 1.0, 6.0);
    ApplyCurve(burst, Curve{{0.0, 0.0}, {0.003, 1.0}, {0.08, 0.75}, {0.22, 0.35}, {0.32, 0.0}});
    MixInto(out, burst, crash, 1.0);
    std::vector<Mode> body;
    for (int i = 0; i < 12; ++i)
        body.push_back({rng.Uniform(1500, 5200), rng.Uniform(0.05, 0.3), rng.Uniform(0.2, 0.5)});
    MixInto(out, Modes(body, 0.4), crash, 0.3);
    for (double t = crash; t < crash + 0.25; t += rng.Uniform(0.002, 0.008))
        MixInto(out, shard(rng.Uniform(2000, 5300), rng.Uniform(0.01, 0.04)), t,
                rng.Uniform(0.2, 0.5));
    // Then the shards, thinning out.
    double t = crash + 0.25;
    for (int i = 0; i < 60 && t < 2.3; ++i) {
        const double gain = 0.6 * std::exp(-(t - crash) * 1.6);
        MixInto(out, shard(rng.Uniform(2200, 5300), rng.Uniform(0.02, 0.1)), t,
                gain * rng.Uniform(0.4, 1.0));
        t += rng.Uniform(0.0, 0.03) + (t - crash) * 0.03;
    }
    return out;
}

}  // namespace sounds
