// SPDX-License-Identifier: GPL-3.0-or-later
// Animal recipes: the dog from the GS font's bark, the others voiced by the source-filter voice
// or, for the blackbird, by fluted tones.
#include <BlitSaw.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sounds/recipes.h"
#include "sounds/voice.h"

namespace sounds {

namespace {

struct BirdNote {
    double at;
    double seconds;
    double fromHz;
    double midHz;
    double toHz;
    double warbleHz;
    double level;
};

Signal BirdPhrase(const std::vector<BirdNote>& notes) {
    Signal out;
    for (const BirdNote& n : notes) {
        const double s = n.seconds;
        Signal note = Tone(Curve{{0.0, n.fromHz}, {s * 0.4, n.midHz}, {s, n.toHz}},
                           Curve{{0.0, 0.0}, {0.012, 1.0}, {s * 0.7, 0.8}, {s, 0.0}}, s, n.warbleHz,
                           0.025, 0.12);
        MixInto(out, note, n.at, n.level);
    }
    return out;
}

}  // namespace

// Two fluting phrases, each closed by a soft twitter, as a blackbird sings from a roof.
Signal BlackbirdSong(FontPlayer&) {
    Rng rng(101);
    std::vector<BirdNote> notes{
        {0.00, 0.14, 1650, 2050, 2000, 0, 0.9},   {0.18, 0.20, 2100, 2150, 1850, 28, 1.0},
        {0.42, 0.10, 2350, 2600, 2550, 0, 0.8},   {0.56, 0.28, 1750, 2300, 1950, 22, 1.0},
        {0.88, 0.09, 2700, 2650, 2500, 0, 0.7},   {2.00, 0.16, 1550, 1900, 1950, 0, 0.9},
        {2.20, 0.22, 2250, 2300, 1750, 26, 1.0},  {2.46, 0.12, 2000, 2500, 2450, 0, 0.8},
        {2.62, 0.30, 1850, 2200, 1700, 20, 0.95},
    };
    // The twitters: quick falling chirps, higher and quieter than the song.
    for (double start : {1.02, 2.98}) {
        for (int i = 0; i < 7; ++i) {
            const double top = rng.Uniform(3600, 4300);
            notes.push_back({start + i * 0.06 + rng.Uniform(0.0, 0.01), 0.035, top, top - 500,
                             top - 1100, 0, 0.45 - i * 0.03});
        }
    }
    return BirdPhrase(notes);
}

// Five barks of one dog, each of its own shape: a deep rounded "woof", a short "wuf", a bright
// open "arf", a high yelp and a "rrowf" that starts as a growl. Each is the font's bark bent
// to its pitch and cut to its length, coloured by its vowel's resonances, with the voice
// sounding that vowel through it.
Signal DogBarking(FontPlayer& fonts) {
    Rng rng(108);
    struct Bark {
        double at;
        int key;
        double seconds;
        double attack;   // seconds to full level
        double speed;    // of the font's bark at its top: its pitch
        double voicing;  // the voice's share against the font's bark
        double pitch;    // the voice's fundamental at its top, Hz
        double growl;    // seconds of growl before the bark opens
        Vowel vowel;
        double brightness;  // low-pass corner, Hz
    };
    const Bark barks[] = {
        {0.00, 57, 0.24, 0.015, 0.9, 0.45, 330, 0.0, {400, 800, 2300}, 1800},
        {0.34, 61, 0.11, 0.003, 1.1, 0.3, 480, 0.0, {600, 1300, 2600}, 3800},
        {0.95, 62, 0.18, 0.006, 1.15, 0.5, 560, 0.0, {850, 1650, 2700}, 5000},
        {1.30, 67, 0.10, 0.004, 1.45, 0.75, 950, 0.0, {1100, 2400, 3400}, 5000},
        {1.62, 58, 0.3, 0.03, 0.95, 0.55, 300, 0.12, {700, 1150, 2500}, 3500},
    };
    Signal out;
    for (const Bark& b : barks) {
        const double s = b.growl + b.seconds;
        Signal bark = fonts.Note(kDog, b.key, 120, 0.3, 0.3);
        TrimLeading(bark, 30.0);
        bark = Varispeed(bark, Curve{{0.0, b.speed * 0.9}, {0.03, b.speed}, {s, b.speed * 0.85}});
        // Stretched by a slow reading where the growl comes first.
        if (b.growl > 0.0)
            bark = Varispeed(bark, Curve{{0.0, 0.45}, {b.growl, 0.45}, {b.growl + 0.02, 1.0}});
        Truncate(bark, s);
        VoiceShape v;
        v.seconds = s;
        v.pitch = Curve{{0.0, b.pitch * 0.8},
                        {b.growl, b.pitch * 0.8},
                        {b.growl + 0.03, b.pitch},
                        {s, b.pitch * 0.7}};
        v.loudness = Curve{{0.0, 1.0}};
        v.breath = Curve{{0.0, 0.35}, {b.growl, 0.35}, {b.growl + 0.02, 0.2}, {s, 0.5}};
        v.formants = {{Curve{{0.0, b.vowel.f1}}, 4.0, 1.0},
                      {Curve{{0.0, b.vowel.f2}}, 5.0, 0.7},
                      {Curve{{0.0, b.vowel.f3}}, 6.0, 0.35}};
        v.roughness = b.growl > 0.0 ? 0.7 : 0.3;
        v.roughnessHz = b.growl > 0.0 ? 28.0 : 60.0;
        Signal voice = Voice(v, rng);
        SoftClip(voice, 3.0 / std::max(0.01f, Peak(voice)));
        for (const double hz : {b.vowel.f1, b.vowel.f2})
            PeakEq(bark, hz, 2.0, 9.0);
        SetPeak(bark, 1.0);
        SetPeak(voice, 1.0);
        Signal call = Silence(s);
        MixInto(call, bark, 0.0, 1.0 - b.voicing);
        MixInto(call, voice, 0.0, b.voicing);
        LowPass(call, b.brightness);
        HighPass(call, 200.0);
        const double open = b.growl + b.attack;
        ApplyCurve(call, Curve{{0.0, b.growl > 0.0 ? 0.25 : 0.0},
                               {b.growl, 0.35},
                               {open, 1.0},
                               {open + b.seconds * 0.35, 0.8},
                               {s, 0.0}});
        MixInto(out, call, b.at, 1.0);
    }
    return out;
}

// "Mee-ow", then a shorter, higher "mew": the vowel opens and closes while the pitch arches.
Signal CatMeowing(FontPlayer&) {
    Rng rng(102);
    auto meow = [&rng](double seconds, double low, double high, double end) {
        const double s = seconds;
        VoiceShape v;
        v.seconds = s;
        v.pitch = Curve{{0.0, low}, {s * 0.3, high}, {s * 0.6, high * 0.93}, {s, end}};
        v.loudness =
            Curve{{0.0, 0.25}, {s * 0.08, 0.8}, {s * 0.3, 1.0}, {s * 0.75, 0.75}, {s, 0.0}};
        v.breath = Curve{{0.0, 0.15}, {s, 0.25}};
        v.formants = {{Curve{{0.0, 380}, {s * 0.35, 980}, {s * 0.7, 820}, {s, 450}}, 5.0, 1.0},
                      {Curve{{0.0, 2300}, {s * 0.35, 1750}, {s * 0.7, 1350}, {s, 950}}, 7.0, 0.7},
                      {Curve{{0.0, 3300}}, 8.0, 0.35},
                      {Curve{{0.0, 4300}}, 8.0, 0.2}};
        v.vibratoHz = 5.5;
        v.vibratoDepth = 0.015;
        v.jitter = 0.02;
        return Voice(v, rng);
    };
    Signal out;
    MixInto(out, meow(1.05, 540, 780, 440), 0.0, 1.0);
    MixInto(out, meow(0.6, 650, 840, 560), 1.35, 0.8);
    return out;
}

// One long rough roar from deep in the chest, then the grunts that trail after it.
Signal LionessRoaring(FontPlayer&) {
    Rng rng(103);
    auto roar = [&rng](double s, double start, double top, double end, double level) {
        VoiceShape v;
        v.seconds = s;
        v.pitch = Curve{{0.0, start}, {s * 0.2, top}, {s * 0.5, top * 0.9}, {s, end}};
        v.loudness = Curve{{0.0, 0.3}, {s * 0.15, level}, {s * 0.6, level * 0.8}, {s, 0.0}};
        v.breath = Curve{{0.0, 0.5}, {s * 0.3, 0.35}, {s, 0.7}};
        // The chest's resonance gives the roar its weight below 300 Hz.
        v.formants = {{Curve{{0.0, 170}, {s * 0.3, 230}, {s, 150}}, 1.5, 0.6},
                      {Curve{{0.0, 350}, {s * 0.3, 700}, {s, 420}}, 4.0, 1.0},
                      {Curve{{0.0, 900}, {s * 0.3, 1200}, {s, 800}}, 5.0, 0.6},
                      {Curve{{0.0, 2400}}, 6.0, 0.25}};
        v.roughness = 0.6;
        v.roughnessHz = 35.0;
        v.jitter = 0.06;
        return Voice(v, rng);
    };
    Signal out;
    MixInto(out, roar(1.9, 110, 210, 80, 1.0), 0.0, 1.0);
    const double grunts[][2] = {{2.15, 0.8}, {2.65, 0.65}, {3.1, 0.5}, {3.5, 0.38}};
    for (const auto& g : grunts)
        MixInto(out, roar(0.38, 120, 150, 95, 1.0), g[0], g[1]);
    SoftClip(out, 1.5 / std::max(0.01f, Peak(out)));
    LowPass(out, 3000.0);
    return out;
}

// A long "mooo" that opens from the closed mouth and falls at its end.
Signal OxLowing(FontPlayer&) {
    Rng rng(104);
    const double s = 2.8;
    VoiceShape v;
    v.seconds = s;
    v.pitch = Curve{{0.0, 88}, {0.5, 118}, {1.8, 112}, {2.4, 96}, {s, 72}};
    v.loudness = Curve{{0.0, 0.25}, {0.3, 0.7}, {0.8, 1.0}, {2.0, 0.9}, {s, 0.0}};
    v.breath = Curve{{0.0, 0.08}, {s, 0.2}};
    v.formants = {{Curve{{0.0, 260}, {0.6, 420}, {1.6, 640}, {2.4, 460}, {s, 300}}, 4.0, 1.0},
                  {Curve{{0.0, 700}, {0.6, 850}, {1.6, 1100}, {s, 700}}, 5.0, 0.6},
                  {Curve{{0.0, 2300}}, 6.0, 0.2}};
    v.roughness = 0.25;
    v.roughnessHz = 25.0;
    v.vibratoHz = 4.5;
    v.vibratoDepth = 0.01;
    v.jitter = 0.02;
    Signal out = Voice(v, rng);
    LowPass(out, 2500.0);
    return out;
}

// A trilling whinny that falls away, its pulses quick and uneven in rate, pitch and loudness,
// squealed high through the nose; a softer snort, and the first strides of a gallop (GS font).
Signal HorseNeighing(FontPlayer& fonts) {
    Rng rng(105);
    const double s = 1.6;
    const Curve contour{{0.0, 700}, {0.12, 1120}, {0.5, 990}, {1.0, 790}, {1.45, 560}, {s, 480}};
    const Curve level{{0.0, 0.35}, {0.1, 1.0}, {1.0, 0.85}, {s, 0.0}};
    // The trill, worked out pulse by pulse: each pulse its own rate, between 10 and 20 Hz, and
    // its own depth, which grows towards the end.
    std::vector<std::pair<double, double>> pitch;
    std::vector<std::pair<double, double>> loudness;
    double phase = 0.0;
    double rate = 14.0;
    double depth = 0.05;
    double dip = 0.7;
    constexpr double kStep = 0.002;
    for (double t = 0.0; t <= s; t += kStep) {
        const double before = phase;
        phase += 2.0 * std::numbers::pi * rate * kStep;
        if (std::floor(before / (2.0 * std::numbers::pi)) !=
            std::floor(phase / (2.0 * std::numbers::pi))) {
            rate = rng.Uniform(10.0, 20.0);
            const double grow = t / s;
            depth = (0.04 + 0.08 * grow) * rng.Uniform(0.5, 1.5);
            dip = rng.Uniform(0.55, 0.85);
        }
        const double wobble = std::sin(phase);
        pitch.push_back({t, contour.At(t) * (1.0 + depth * wobble)});
        loudness.push_back({t, level.At(t) * (1.0 - dip * (0.5 - 0.5 * wobble))});
    }
    VoiceShape v;
    v.seconds = s;
    v.pitch = Curve(pitch);
    v.loudness = Curve(loudness);
    v.breath = Curve{{0.0, 0.3}, {s, 0.5}};
    // Nasal: narrow resonances high in the nose, little of the low mouth.
    v.formants = {{Curve{{0.0, 900}, {s, 700}}, 5.0, 0.5},
                  {Curve{{0.0, 2000}}, 9.0, 1.0},
                  {Curve{{0.0, 3100}}, 10.0, 0.7},
                  {Curve{{0.0, 4000}}, 10.0, 0.3}};
    v.roughness = 0.3;
    v.roughnessHz = 40.0;
    v.jitter = 0.03;
    Signal out = Voice(v, rng);
    // Squealed hard: the harsh edge of a call forced through the nose.
    SoftClip(out, 3.0 / std::max(0.01f, Peak(out)));
    // Breath blown through the nostrils with the call.
    Signal breath = WhiteNoise(s, rng);
    BandPass(breath, 1500.0, 0.7);
    ApplyCurve(breath, level);
    MixInto(out, breath, 0.0, 0.2 * Peak(out) / std::max(0.01f, Peak(breath)));
    const float whinny = Peak(out);
    const double whinnyRms = Rms(out);
    // The snort: breath through fluttering lips, well under the whinny.
    Signal snort = WhiteNoise(0.3, rng);
    LowPass(snort, 900.0);
    ApplyCurve(snort, Curve{{0.0, 0.0}, {0.02, 1.0}, {0.3, 0.0}});
    for (std::size_t i = 0; i < snort.size(); ++i)
        snort[i] = static_cast<float>(
            snort[i] * (0.6 + 0.4 * std::sin(2.0 * std::numbers::pi * 26.0 * Seconds(i))));
    SetPeak(snort, 0.45 * whinny);
    MixInto(out, snort, 1.72, 1.0);
    Signal gallop = fonts.Note(kGallop, 60, 110, 4.0, 0.2);
    TrimLeading(gallop, 30.0);
    Truncate(gallop, 1.9);
    ApplyCurve(gallop, Curve{{0.0, 0.5}, {0.6, 1.0}, {1.9, 0.0}});
    // Some 6 dB under the whinny: the horse is heard going off, not only calling.
    SetRms(gallop, 0.7 * whinnyRms);
    MixInto(out, gallop, 2.1, 1.0);
    return out;
}

// A brassy blare through the trunk: the call rises from about 250 Hz to its top over a third of
// a second, overshoots and settles, holds rough and bright, and falls at its end; then a shorter
// second blast. The rasp is the tone's own roughness, not breath: the tone carries the call.
Signal ElephantTrumpeting(FontPlayer&) {
    Rng rng(106);
    auto blast = [&rng](double s, double top) {
        VoiceShape v;
        v.seconds = s;
        v.pitch = Curve{{0.0, 250.0},          {0.30, top * 1.08},    {0.42, top},
                        {s * 0.7, top * 1.02}, {s * 0.85, top * 0.9}, {s, top * 0.6}};
        v.loudness = Curve{{0.0, 0.15}, {0.06, 0.6}, {0.3, 1.0}, {s * 0.8, 0.9}, {s, 0.0}};
        v.breath = Curve{{0.0, 0.04}};
        // The trunk's resonances: a brassy one near 1.2 kHz over the fundamental and its next
        // harmonics, a little sizzle higher up.
        v.formants = {{Curve{{0.0, 550}}, 1.5, 0.6},
                      {Curve{{0.0, 1250}, {s, 1150}}, 3.0, 1.0},
                      {Curve{{0.0, 2400}}, 4.0, 0.45},
                      {Curve{{0.0, 3500}}, 5.0, 0.2}};
        v.roughness = 0.6;
        v.roughnessHz = 55.0;
        v.jitter = 0.02;
        Signal call = Voice(v, rng);
        // Driven into the brass's hard edge: many harmonics, all of them the tone's.
        SoftClip(call, 2.5 / std::max(0.01f, Peak(call)));
        HighPass(call, 180.0);
        PeakEq(call, 1250.0, 1.2, 5.0);
        return call;
    };
    Signal out;
    MixInto(out, blast(1.8, 500), 0.0, 1.0);
    MixInto(out, blast(0.8, 540), 2.1, 0.8);
    LowPass(out, 4500.0);
    return out;
}

// "Quack-quack ... quack-quack-quack": short nasal calls with a falling pitch.
Signal DucklingQuacking(FontPlayer&) {
    Rng rng(107);
    auto quack = [&rng](double pitch) {
        const double s = 0.2;
        VoiceShape v;
        v.seconds = s;
        v.pitch = Curve{{0.0, pitch}, {0.04, pitch * 1.1}, {s, pitch * 0.75}};
        v.loudness = Curve{{0.0, 0.2}, {0.015, 1.0}, {0.12, 0.8}, {s, 0.0}};
        v.breath = Curve{{0.0, 0.1}};
        v.formants = {{Curve{{0.0, 950}, {s, 620}}, 6.0, 1.0},
                      {Curve{{0.0, 1650}}, 8.0, 0.8},
                      {Curve{{0.0, 2700}}, 8.0, 0.5}};
        v.roughness = 0.5;
        v.roughnessHz = 70.0;
        return Voice(v, rng);
    };
    const double quacks[][2] = {{0.0, 340}, {0.27, 325}, {0.75, 345}, {0.99, 330}, {1.23, 315}};
    Signal out;
    for (const auto& q : quacks)
        MixInto(out, quack(q[1]), q[0], 1.0);
    SoftClip(out, 3.0 / std::max(0.01f, Peak(out)));
    return out;
}

}  // namespace sounds
