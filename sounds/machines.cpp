// SPDX-License-Identifier: GPL-3.0-or-later
// Vehicle and machine recipes: the GS font's car, train and jet, and synthesised engines, horn,
// siren and gun.
#include <BlitSaw.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

#include "sounds/recipes.h"
#include "sounds/voice.h"

namespace sounds {

namespace {

constexpr double kSpeedOfSound = 343.0;

// A source passing in a straight line: its distance factor (1 at the closest point) and the
// Doppler factor of its pitch at time t.
struct PassBy {
    double closestAt;
    double metresPerSecond;
    double closestMetres;
    double Gain(double t) const {
        const double x = metresPerSecond * (t - closestAt);
        return closestMetres / std::sqrt(x * x + closestMetres * closestMetres);
    }
    double Doppler(double t) const {
        const double x = metresPerSecond * (t - closestAt);
        const double radial =
            metresPerSecond * x / std::sqrt(x * x + closestMetres * closestMetres);
        return kSpeedOfSound / (kSpeedOfSound + radial);
    }
};

}  // namespace

// An engine's firing pulses barking through the exhaust, revved through a gear change and then
// held as it passes close by, so that the pitch falls by the Doppler shift alone, about 10 %.
Signal MotorcyclePassing(FontPlayer&) {
    Rng rng(201);
    const double s = 4.6;
    const PassBy pass{2.3, 20.0, 5.0};
    const Curve rev{{0.0, 60}, {1.1, 94}, {1.25, 72}, {1.75, 86}, {s, 84}};
    stk::BlitSaw firing(rev.At(0.0));
    stk::BlitSaw halfFiring(rev.At(0.0) / 2.0);
    Signal engine(Samples(s));
    double phase = 0.0;
    for (std::size_t i = 0; i < engine.size(); ++i) {
        const double t = Seconds(i);
        const double f = rev.At(t) * pass.Doppler(t);
        if (i % 16 == 0) {
            firing.setFrequency(f);
            halfFiring.setFrequency(f / 2.0);
        }
        phase += f / kWorkRate;
        phase -= std::floor(phase);
        // Each firing carries a puff of exhaust noise, as much below silence as above it.
        const double puff = std::exp(-phase * 6.0) * rng.Bipolar();
        engine[i] = static_cast<float>(firing.tick() + 0.6 * halfFiring.tick() + 0.8 * puff);
    }
    // The exhaust's bark: the pipe's resonances over a little of the engine's low thump.
    Signal out = engine;
    LowPass(out, 250.0);
    Scale(out, 0.25);
    for (const auto& [hz, q, gain] :
         {std::tuple{550.0, 1.5, 1.0}, {1150.0, 2.0, 0.7}, {1800.0, 3.0, 0.35}}) {
        Signal band = engine;
        BandPass(band, hz, q);
        MixInto(out, band, 0.0, gain);
    }
    // Each firing kicks the pipe the same way; spread in phase, the bark swings as far below
    // silence as above it, and no one-sided peak sets its level.
    for (double hz : {300.0, 450.0, 700.0, 1000.0, 1400.0, 2000.0})
        AllPass(out, hz, 0.5);
    SoftClip(out, 2.0 / std::max(0.01f, Peak(out)));
    std::vector<std::pair<double, double>> cutoff;
    for (double t = 0.0; t <= s; t += 0.05)
        cutoff.push_back({t, 1200.0 + 3300.0 * pass.Gain(t) * pass.Gain(t)});
    SweptLowPass(out, Curve(cutoff));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>(out[i] * (0.06 + pass.Gain(Seconds(i))));
    return out;
}

// A car braking hard to a stop: the tyres' squeal bites and swells, wavers as they grip and
// slip, slides down as the car slows, breaks into a few last chirps and stops dead; the body
// rocks once on its springs. The squeal is a tone riding the font's skid, both following the
// car's speed.
Signal CarBraking(FontPlayer& fonts) {
    Rng rng(202);
    const double stop = 1.55;
    // The car's speed, 1 when the brakes bite and 0 at the stop: a steady deceleration.
    auto speed = [stop](double t) { return std::clamp(1.0 - t / stop, 0.0, 1.0); };
    std::vector<std::pair<double, double>> pitch;
    std::vector<std::pair<double, double>> level;
    std::vector<std::pair<double, double>> reading;
    double judder = 0.0;
    for (double t = 0.0; t <= stop; t += 0.01) {
        // The grip comes and goes a dozen times a second, unevenly.
        judder = 0.7 * judder + 0.3 * rng.Bipolar();
        const double v = speed(t);
        pitch.push_back({t, (720.0 + 520.0 * std::sqrt(v)) * (1.0 + 0.06 * judder)});
        // The last chirps: the tyres catching and letting go as the wheels stop.
        const double chirps =
            t > stop - 0.3 ? 0.55 + 0.45 * std::cos(2.0 * std::numbers::pi * 11.0 * t) : 1.0;
        const double swell = std::min(1.0, t / 0.08) * (0.75 + 0.35 * std::sin(3.2 * t));
        level.push_back({t, swell * chirps * (1.0 + 0.35 * judder)});
        reading.push_back({t, 1.05 + 0.5 * v});
    }
    level.push_back({stop + 0.012, 0.0});
    const Curve squealPitch(pitch);
    const Curve squealLevel(level);
    Signal squeal = Tone(squealPitch, squealLevel, stop + 0.02, 0.0, 0.0, 0.25);
    // The rubber's rasp beside the tone, on the same pitch.
    Signal rasp = WhiteNoise(stop + 0.02, rng);
    SweptBandPass(rasp, squealPitch, 6.0);
    ApplyCurve(rasp, squealLevel);
    // Two takes of the font's skid end to end, crossfaded, as one take is shorter than the stop.
    Signal skid = fonts.Note(kCarStop, 60, 127, 2.5, 0.1);
    TrimLeading(skid, 30.0);
    Signal more = fonts.Note(kCarStop, 59, 120, 2.5, 0.1);
    TrimLeading(more, 30.0);
    const double join = 0.8;
    ApplyCurve(skid, Curve{{join, 1.0}, {join + 0.2, 0.0}});
    FadeIn(more, 0.2);
    MixInto(skid, more, join, Peak(skid) / std::max(0.01f, Peak(more)));
    skid = Varispeed(skid, Curve(reading));
    Truncate(skid, stop + 0.02);
    ApplyCurve(skid, squealLevel);
    Signal out = Silence(stop + 0.6);
    MixInto(out, skid, 0.0, 1.0 / std::max(0.01f, Peak(skid)));
    MixInto(out, squeal, 0.0, 0.45);
    MixInto(out, rasp, 0.0, 0.3 / std::max(0.01f, Peak(rasp)));
    // The body settling: a low thump and a smaller one as it rocks back.
    for (const auto& [at, gain] : {std::pair{stop, 0.35}, {stop + 0.22, 0.15}}) {
        Signal thump = NoiseBurst(0.25, 0.18, rng);
        LowPass(thump, 160.0);
        FadeIn(thump, 0.01);
        SetPeak(thump, gain);
        MixInto(out, thump, at, 1.0);
    }
    return out;
}

// Chuffs of steam that quicken, the font's wheels on the rails below them, and two calls of
// a three-note steam whistle.
Signal SteamTrainPuffing(FontPlayer& fonts) {
    Rng rng(203);
    const double s = 5.2;
    Signal out = Silence(s);
    const double accents[] = {1.0, 0.55, 0.8, 0.5};
    int beat = 0;
    for (double t = 0.0; t < s - 0.2; ++beat) {
        Signal chuff = WhiteNoise(0.2, rng);
        BandPass(chuff, 1100.0, 0.7);
        LowPass(chuff, 3000.0);
        ApplyCurve(chuff, Curve{{0.0, 0.0}, {0.006, 1.0}, {0.05, 0.6}, {0.2, 0.0}});
        MixInto(out, chuff, t, accents[beat % 4]);
        t += 0.30 - 0.06 * (t / s);
    }
    Signal rails = fonts.Note(kTrain, 60, 100, s, 0.1);
    Truncate(rails, s);
    MixInto(out, rails, 0.0, 0.5 * Peak(out) / std::max(0.01f, Peak(rails)));
    auto whistle = [&rng](double seconds) {
        Signal w = Silence(seconds);
        for (double hz : {540.0, 680.0, 810.0}) {
            const Curve pitch{{0.0, hz * 0.9}, {0.15, hz}, {seconds, hz * 0.99}};
            const Curve level{{0.0, 0.0}, {0.08, 1.0}, {seconds - 0.2, 1.0}, {seconds, 0.0}};
            Signal tone = Tone(pitch, level, seconds, 5.0, 0.004, 0.3);
            Signal steam = WhiteNoise(seconds, rng);
            SweptBandPass(steam, pitch, 12.0);
            ApplyCurve(steam, level);
            MixInto(w, tone, 0.0, 0.3);
            MixInto(w, steam, 0.0, 1.2);
        }
        return w;
    };
    const float chuffPeak = Peak(out);
    Signal call = whistle(0.55);
    MixInto(out, call, 0.9, 0.9 * chuffPeak / std::max(0.01f, Peak(call)));
    Signal longCall = whistle(1.3);
    MixInto(out, longCall, 1.65, 0.9 * chuffPeak / std::max(0.01f, Peak(longCall)));
    return out;
}

// The font's jet, flown low and fast across the sky: heard far off at first, swelling by more
// than 15 dB to the closest point and fading as it leaves, brighter overhead, its pitch and its
// turbines' whine falling as it goes over.
Signal AeroplaneFlyingOver(FontPlayer& fonts) {
    const double s = 5.6;
    const PassBy pass{2.6, 75.0, 60.0};
    // The font's jet rises slowly from nothing; its first seconds are left out.
    Signal jet = fonts.Note(kJetPlane, 60, 120, 8.5, 0.1);
    jet.erase(jet.begin(), jet.begin() + static_cast<long>(Samples(2.0)));
    std::vector<std::pair<double, double>> speed;
    std::vector<std::pair<double, double>> cutoff;
    std::vector<std::pair<double, double>> gain;
    for (double t = 0.0; t <= s + 0.05; t += 0.05) {
        // Level follows the intensity, the square of the distance factor: a steep swell.
        const double intensity = pass.Gain(t) * pass.Gain(t);
        speed.push_back({t, pass.Doppler(t)});
        cutoff.push_back({t, 700.0 + 4500.0 * intensity});
        gain.push_back({t, 0.01 + intensity});
    }
    Signal out = Varispeed(jet, Curve(speed));
    Truncate(out, s);
    SweptLowPass(out, Curve(cutoff));
    // The turbines' whine, shifted by the same motion.
    std::vector<std::pair<double, double>> whine;
    for (const auto& [t, d] : speed)
        whine.push_back({t, 2900.0 * d});
    ApplyCurve(out, Curve(gain));
    Signal tone = Tone(Curve(whine), Curve(gain), s);
    MixInto(out, tone, 0.0, 0.12 * Peak(out) / std::max(0.01f, Peak(tone)));
    return out;
}

// "Honk-honk": a squeezed rubber bulb blowing a reed.
Signal BulbHornHonking(FontPlayer&) {
    Rng rng(205);
    auto honk = [&rng](double s) {
        VoiceShape v;
        v.seconds = s;
        v.pitch = Curve{{0.0, 400}, {0.04, 470}, {s * 0.8, 450}, {s, 380}};
        v.loudness = Curve{{0.0, 0.3}, {0.02, 1.0}, {s * 0.8, 0.9}, {s, 0.0}};
        v.breath = Curve{{0.0, 0.12}};
        v.formants = {{Curve{{0.0, 1100}}, 3.0, 1.0},
                      {Curve{{0.0, 2300}}, 4.0, 0.7},
                      {Curve{{0.0, 3500}}, 5.0, 0.4}};
        v.roughness = 0.3;
        v.roughnessHz = 60.0;
        return Voice(v, rng);
    };
    Signal out;
    MixInto(out, honk(0.3), 0.0, 1.0);
    MixInto(out, honk(0.42), 0.42, 1.0);
    SoftClip(out, 5.0 / std::max(0.01f, Peak(out)));
    return out;
}

// The two-tone call of an ambulance, high and low by turns, through a horn loudspeaker.
Signal AmbulanceSiren(FontPlayer&) {
    Rng rng(206);
    const double half = 0.55;
    const int tones = 8;
    std::vector<std::pair<double, double>> pitch;
    for (int i = 0; i < tones; ++i) {
        const double hz = i % 2 == 0 ? 870.0 : 650.0;
        pitch.push_back({i * half + 0.02, hz});
        pitch.push_back({(i + 1) * half, hz});
    }
    const double s = tones * half;
    VoiceShape v;
    v.seconds = s;
    v.pitch = Curve(pitch);
    v.loudness = Curve{{0.0, 0.6}, {0.05, 1.0}, {s - 0.15, 1.0}, {s, 0.0}};
    v.formants = {{Curve{{0.0, 1000}}, 1.0, 1.0}, {Curve{{0.0, 2600}}, 1.5, 0.5}};
    Signal out = Voice(v, rng);
    SoftClip(out, 2.5 / std::max(0.01f, Peak(out)));
    LowPass(out, 4000.0);
    return out;
}

// Two bursts of a heavy machine gun, about 13 rounds a second: each round a sharp crack of
// 1-5 kHz dying in some 60 ms over a low boom, their timing and force a little uneven, and the
// bursts thrown back once by a wall, well under the rounds.
Signal MachineGunBurst(FontPlayer&) {
    Rng rng(207);
    auto round = [&rng](double force) {
        Signal crack = NoiseBurst(0.09, 0.06, rng);
        HighPass(crack, 1200.0, 1.0);
        LowPass(crack, 5000.0);
        // The muzzle's snap: the first two milliseconds bright and hard.
        ApplyCurve(crack, Curve{{0.0, 2.5}, {0.002, 1.0}});
        Signal boom(Samples(0.14));
        for (std::size_t i = 0; i < boom.size(); ++i) {
            const double t = Seconds(i);
            boom[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * 75.0 * t) *
                                         std::exp(-t / 0.035));
        }
        Signal thump = NoiseBurst(0.1, 0.08, rng);
        LowPass(thump, 350.0);
        MixInto(boom, thump, 0.0, 2.0);
        MixInto(crack, boom, 0.0, 0.25 * Peak(crack) / std::max(0.01f, Peak(boom)));
        Scale(crack, force);
        return crack;
    };
    Signal out;
    double t = 0.0;
    for (const int rounds : {16, 10}) {
        for (int k = 0; k < rounds; ++k) {
            MixInto(out, round(rng.Uniform(0.8, 1.0)), t + rng.Uniform(-0.005, 0.005), 1.0);
            t += 1.0 / 13.5;
        }
        t += 0.45;
    }
    // The echo from a wall some 25 m off: duller, 18 dB and more under the rounds.
    Signal echo = out;
    LowPass(echo, 2500.0);
    MixInto(out, echo, 0.15, 0.13);
    MixInto(out, echo, 0.33, 0.06);
    return out;
}

}  // namespace sounds
