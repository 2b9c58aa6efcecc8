// SPDX-License-Identifier: GPL-3.0-or-later
// The five scene ambiences, each built as one seamless loop: continuous beds are crossfaded
// from their end into their start, and every event is mixed around the loop's end.
#include <cmath>
#include <numbers>

#include "sounds/recipes.h"
#include "sounds/voice.h"

namespace sounds {

namespace {

constexpr double kCrossfade = 1.0;

class Loop {
public:
    explicit Loop(double seconds) : x_(Samples(seconds) / kDecimation * kDecimation, 0.0f) {}
    double Seconds() const { return sounds::Seconds(x_.size()); }
    // A bed at least one crossfade longer than the loop: its overhang fades into the start.
    void AddBed(const Signal& bed, double gain) {
        const std::size_t n = x_.size();
        const std::size_t fade = Samples(kCrossfade);
        for (std::size_t i = 0; i < n && i < bed.size(); ++i) {
            double v = bed[i];
            if (i < fade && n + i < bed.size()) {
                const double a = 0.5 * std::numbers::pi * static_cast<double>(i) / fade;
                v = bed[i] * std::sin(a) + bed[n + i] * std::cos(a);
            }
            x_[i] += static_cast<float>(gain * v);
        }
    }
    void AddEvent(const Signal& event, double at, double gain) { MixCircular(x_, event, at, gain); }
    // The loop, turned so that its seam lies where the second before it and the second after
    // it are equally loud and near the loop's usual level: the turn keeps it seamless.
    Signal Take() {
        const std::size_t n = x_.size();
        const std::size_t window = Samples(1.0);
        std::vector<double> energy(2 * n + 1, 0.0);
        for (std::size_t i = 0; i < 2 * n; ++i)
            energy[i + 1] = energy[i] + static_cast<double>(x_[i % n]) * x_[i % n];
        const double overall = 10.0 * std::log10(std::max(energy[n] / n, 1e-12));
        auto level = [&](std::size_t from, std::size_t length) {
            const double e = (energy[from + length] - energy[from]) / length;
            return 10.0 * std::log10(std::max(e, 1e-12));
        };
        const std::size_t moment = Samples(0.02);
        std::size_t best = 0;
        double bestScore = 1e9;
        for (std::size_t at = window; at < n + window; at += Samples(0.05)) {
            const double before = level(at - window, window);
            const double after = level(at, window);
            // Also steady over the moments either side, so the seam never starts an event.
            const double steady = std::fabs(level(at - moment, moment) - level(at, moment));
            const double score = std::fabs(before - after) + 0.5 * steady +
                                 0.25 * (std::fabs(before - overall) + std::fabs(after - overall));
            if (score < bestScore) {
                bestScore = score;
                best = at % n;
            }
        }
        Signal turned(n);
        for (std::size_t i = 0; i < n; ++i)
            turned[i] = x_[(best + i) % n];
        return turned;
    }

private:
    Signal x_;
};

double BedSeconds(const Loop& loop) {
    return loop.Seconds() + kCrossfade + 0.1;
}

// A held note of a font, long enough to be a bed of the loop.
Signal FontBed(FontPlayer& fonts, const Preset& preset, int key, const Loop& loop) {
    Signal bed = fonts.Note(preset, key, 110, BedSeconds(loop) + 0.5, 0.1);
    TrimLeading(bed, 30.0);
    return bed;
}

constexpr Vowel kVowels[] = {
    {750, 1200, 2500}, {500, 1800, 2500}, {300, 2200, 2900}, {500, 900, 2400}, {350, 800, 2300}};

// A consonant: a short burst of hiss in the 2-5 kHz band, as of "s", "t" or "k".
Signal Consonant(Rng& rng) {
    const double length = rng.Uniform(0.025, 0.07);
    Signal c = NoiseBurst(length, length * 0.8, rng);
    BandPass(c, rng.Uniform(2500, 4800), 1.5);
    SetPeak(c, 1.0);
    return c;
}

enum class Distance { Far, Near };

// Talk: voices in phrases of syllables with pauses. Far off it is a murmur without words; near,
// it is chatter whose syllables open with consonants.
Signal Murmur(double seconds, int voices, Rng& rng, Distance distance) {
    Signal out = Silence(seconds);
    for (int v = 0; v < voices; ++v) {
        const bool high = v % 2 == 1;
        const double base = high ? rng.Uniform(190, 250) : rng.Uniform(100, 140);
        std::vector<std::pair<double, double>> pitch, loud, f1, f2, f3;
        std::vector<double> consonants;
        double t = 0.0;
        loud.push_back({0.0, 0.0});
        while (t < seconds - 1.0) {
            const int syllables = rng.Int(3, 8);
            for (int k = 0; k < syllables && t < seconds - 0.5; ++k) {
                const double len = rng.Uniform(0.12, 0.25);
                const Vowel& vowel = kVowels[rng.Int(0, 4)];
                if (distance == Distance::Near && rng.Uniform(0.0, 1.0) < 0.6)
                    consonants.push_back(t);
                pitch.push_back({t, base * rng.Uniform(0.9, 1.2)});
                loud.push_back({t + 0.03, rng.Uniform(0.5, 1.0)});
                loud.push_back({t + len - 0.03, rng.Uniform(0.3, 0.6)});
                f1.push_back({t + len * 0.5, vowel.f1});
                f2.push_back({t + len * 0.5, vowel.f2});
                f3.push_back({t + len * 0.5, vowel.f3});
                t += len;
            }
            pitch.push_back({t, base * 0.85});
            loud.push_back({t + 0.05, 0.0});
            t += rng.Uniform(0.25, 0.9);
            loud.push_back({t, 0.0});
        }
        if (f1.empty())
            continue;
        VoiceShape shape;
        shape.seconds = seconds;
        shape.pitch = Curve(pitch);
        shape.loudness = Curve(loud);
        shape.breath = Curve{{0.0, 0.2}};
        shape.formants = {{Curve(f1), 5.0, 1.0}, {Curve(f2), 7.0, 0.6}, {Curve(f3), 8.0, 0.3}};
        shape.jitter = 0.03;
        Signal voice = Voice(shape, rng);
        if (distance == Distance::Near) {
            // Close by, the voices' hum gives way to their words.
            HighPass(voice, 300.0);
            const float peak = Peak(voice);
            for (double at : consonants)
                MixInto(voice, Consonant(rng), at, 1.4 * peak);
        }
        MixCircular(out, voice, rng.Uniform(0.0, seconds), rng.Uniform(0.5, 1.0));
    }
    LowPassLoop(out, distance == Distance::Near ? 5000.0 : 2200.0);
    return out;
}

// "Kyow-kyow-kya": a gull's call, a run of harsh falling cries.
Signal GullCall(Rng& rng, int cries) {
    Signal out;
    double t = 0.0;
    for (int i = 0; i < cries; ++i) {
        const double s = i == 0 ? 0.42 : rng.Uniform(0.18, 0.3);
        const double top = rng.Uniform(1500, 1900);
        VoiceShape v;
        v.seconds = s;
        v.pitch = Curve{{0.0, top * 0.8}, {s * 0.3, top}, {s, top * 0.6}};
        v.loudness = Curve{{0.0, 0.0}, {0.03, 1.0}, {s * 0.6, 0.8}, {s, 0.0}};
        v.breath = Curve{{0.0, 0.2}};
        v.formants = {{Curve{{0.0, 1900}}, 4.0, 1.0}, {Curve{{0.0, 3100}}, 5.0, 0.6}};
        v.roughness = 0.4;
        v.roughnessHz = 50.0;
        MixInto(out, Voice(v, rng), t, i == 0 ? 1.0 : 0.8);
        t += s + rng.Uniform(0.05, 0.12);
    }
    return out;
}

// Footsteps of someone walking by: the font's step, alternating feet.
Signal Walker(FontPlayer& fonts, Rng& rng, int steps, double stride) {
    Signal out;
    for (int i = 0; i < steps; ++i) {
        const double near = std::sin(std::numbers::pi * (i + 0.5) / steps);
        Signal step = fonts.Note(kFootsteps, i % 2 == 0 ? 60 : 62, 90 + rng.Int(0, 20), 0.3, 0.1);
        MixInto(out, step, i * stride + rng.Uniform(0.0, 0.03), 0.3 + 0.7 * near);
    }
    return out;
}

Signal FarHorn(Rng& rng, double seconds) {
    VoiceShape v;
    v.seconds = seconds;
    v.pitch = Curve{{0.0, 415}};
    v.loudness = Curve{{0.0, 0.0}, {0.02, 1.0}, {seconds - 0.03, 1.0}, {seconds, 0.0}};
    v.formants = {{Curve{{0.0, 900}}, 2.0, 1.0}, {Curve{{0.0, 1800}}, 3.0, 0.5}};
    Signal a = Voice(v, rng);
    v.pitch = Curve{{0.0, 523}};
    MixInto(a, Voice(v, rng), 0.0, 0.8);
    LowPass(a, 1300.0);
    return a;
}

}  // namespace

// Waves breaking on the shore, with gulls crying near and far.
Signal SeasideAmbience(FontPlayer& fonts) {
    Rng rng(501);
    Loop loop(14.0);
    Signal near = FontBed(fonts, kSeaShore, 60, loop);
    SetRms(near, 0.1);
    loop.AddBed(near, 1.0);
    Signal far = FontBed(fonts, kSeaShore, 55, loop);
    SetRms(far, 0.06);
    loop.AddBed(far, 1.0);
    const double calls[][3] = {{2.6, 3, 0.3}, {6.4, 4, 0.45}, {10.3, 2, 0.22}};
    for (const auto& c : calls) {
        Signal gull = GullCall(rng, static_cast<int>(c[1]));
        SetPeak(gull, c[2]);
        loop.AddEvent(gull, c[0], 1.0);
    }
    return loop.Take();
}

// A low roar of engines far off, a jet taxiing past whose roar and turbine whine swell and fade
// with it, the murmur of the hall and a chime.
Signal AirportAmbience(FontPlayer& fonts) {
    Rng rng(502);
    Loop loop(16.0);
    const double s = loop.Seconds();
    Signal roar = BrownishNoise(BedSeconds(loop), rng, 250.0);
    LowPass(roar, 450.0);
    SetRms(roar, 0.045);
    loop.AddBed(roar, 1.0);
    // The jet: the font's plane swelling by about 8 dB over the hall and dying away, its
    // turbines' two whines coming and going with it, falling a little as it turns away.
    const double jetSeconds = 9.0;
    const Curve swell{{0.0, 0.0}, {2.5, 0.45}, {4.5, 1.0}, {6.0, 0.9}, {jetSeconds, 0.0}};
    Signal jet = fonts.Note(kJetPlane, 55, 110, jetSeconds + 2.0, 0.2);
    jet.erase(jet.begin(), jet.begin() + static_cast<long>(Samples(2.0)));
    Truncate(jet, jetSeconds);
    LowPass(jet, 1800.0);
    SetRms(jet, 0.17);
    ApplyCurve(jet, swell);
    const Curve turn{{0.0, 1.02}, {4.0, 1.0}, {6.5, 0.96}, {jetSeconds, 0.95}};
    for (const auto& [hz, gain] : {std::pair{1800.0, 0.012}, {3150.0, 0.007}}) {
        const Curve pitch{{0.0, hz * turn.At(0.0)},
                          {4.0, hz * turn.At(4.0)},
                          {6.5, hz * turn.At(6.5)},
                          {jetSeconds, hz * turn.At(jetSeconds)}};
        MixInto(jet, Tone(pitch, swell, jetSeconds, 1.5, 0.003), 0.0, gain);
    }
    loop.AddEvent(jet, 3.0, 1.0);
    Signal hall = Murmur(s, 12, rng, Distance::Far);
    SetRms(hall, 0.06);
    loop.AddEvent(hall, 0.0, 1.0);
    // The chime before an announcement: three rising notes.
    const NoteEvent chime[] = {{0.0, 0.5, 72, 90}, {0.4, 0.5, 76, 90}, {0.8, 1.0, 79, 90}};
    Signal ding = fonts.Play(kVibraphone, chime, 2.0);
    LowPass(ding, 3500.0);
    SetPeak(ding, 0.25);
    loop.AddEvent(ding, 13.0, 1.0);
    return loop.Take();
}

// Traffic going by, horns far away, people walking past.
Signal CityStreetAmbience(FontPlayer& fonts) {
    Rng rng(503);
    Loop loop(16.0);
    Signal rumble = BrownishNoise(BedSeconds(loop), rng, 150.0);
    LowPass(rumble, 400.0);
    SetRms(rumble, 0.05);
    loop.AddBed(rumble, 1.0);
    Signal idle = FontBed(fonts, kCarEngine, 52, loop);
    LowPass(idle, 1200.0);
    SetRms(idle, 0.025);
    loop.AddBed(idle, 1.0);
    const double passes[][3] = {{1.2, 60, 0.8}, {3.9, 57, 0.6},  {6.3, 62, 0.9},
                                {8.9, 59, 0.5}, {11.4, 61, 0.8}, {13.9, 58, 0.65}};
    for (const auto& p : passes) {
        Signal car = fonts.Note(kCarPass, static_cast<int>(p[1]), 100, 2.5, 0.3);
        LowPass(car, 2500.0);
        SetPeak(car, 0.4 * p[2]);
        loop.AddEvent(car, p[0], 1.0);
    }
    const double horns[][3] = {{5.1, 0.25, 0.14}, {5.45, 0.25, 0.14}, {12.4, 0.6, 0.1}};
    for (const auto& h : horns) {
        Signal horn = FarHorn(rng, h[1]);
        SetPeak(horn, h[2]);
        loop.AddEvent(horn, h[0], 1.0);
    }
    Signal walker = Walker(fonts, rng, 10, 0.55);
    SetPeak(walker, 0.3);
    loop.AddEvent(walker, 2.2, 1.0);
    Signal another = Walker(fonts, rng, 9, 0.5);
    SetPeak(another, 0.2);
    loop.AddEvent(another, 9.6, 1.0);
    return loop.Take();
}

// Wind over the fields, birds, crickets, and a cow lowing far away.
Signal CountrysideAmbience(FontPlayer& fonts) {
    Rng rng(504);
    Loop loop(16.0);
    const double s = loop.Seconds();
    // The font's wind swells up at its start; the bed is taken from after that.
    Signal wind = fonts.Note(kWind, 60, 110, BedSeconds(loop) + 3.0, 0.1);
    wind.erase(wind.begin(), wind.begin() + static_cast<long>(Samples(2.5)));
    SetRms(wind, 0.08);
    loop.AddBed(wind, 1.0);
    Signal breeze = BrownishNoise(BedSeconds(loop), rng, 600.0);
    HighPass(breeze, 200.0);
    ApplyCurve(breeze, Curve{{0.0, 0.5}, {4.0, 0.8}, {8.0, 0.4}, {12.0, 0.9}, {17.2, 0.5}});
    SetRms(breeze, 0.03);
    loop.AddBed(breeze, 1.0);
    // Crickets: trains of three pulses at a rate that divides the loop exactly.
    for (const auto& [period, hz, gain] : {std::tuple{0.5, 4200.0, 0.05}, {0.64, 3850.0, 0.035}}) {
        Signal chirp;
        for (int p = 0; p < 3; ++p)
            MixInto(chirp,
                    Tone(Curve{{0.0, hz}},
                         Curve{{0.0, 0.0}, {0.003, 1.0}, {0.012, 0.6}, {0.016, 0.0}}, 0.016),
                    p * 0.03, 1.0);
        const int count = static_cast<int>(std::lround(s / period));
        for (int k = 0; k < count; ++k)
            loop.AddEvent(chirp, k * s / count + 0.1, gain);
    }
    const double birds[][3] = {{1.5, 72, 0.4},  {3.2, 76, 0.5},   {5.8, 69, 0.3},
                               {9.1, 74, 0.45}, {11.7, 71, 0.35}, {14.0, 77, 0.3}};
    for (const auto& b : birds) {
        Signal tweet =
            fonts.Note(kBirdTweet, static_cast<int>(b[1]), 100, rng.Uniform(0.4, 0.9), 0.3);
        SetPeak(tweet, 0.5 * b[2]);
        loop.AddEvent(tweet, b[0], 1.0);
    }
    Signal cow = OxLowing(fonts);
    LowPass(cow, 700.0);
    SetPeak(cow, 0.22);
    loop.AddEvent(cow, 6.8, 1.0);
    return loop.Take();
}

// The crowd of a market: chatter close by, vendors shouting short phrases over it, and the
// clink of the scales.
Signal MarketAmbience(FontPlayer& fonts) {
    Rng rng(505);
    Loop loop(16.0);
    const double s = loop.Seconds();
    Signal crowd = Murmur(s, 18, rng, Distance::Near);
    SetRms(crowd, 0.1);
    loop.AddEvent(crowd, 0.0, 1.0);
    // A vendor's cry: a few quick syllables, each opened by a consonant, then a held last one
    // that rises and falls away, shouted high with the mouth wide open.
    auto call = [&rng](double base, int syllables) {
        std::vector<std::pair<double, double>> f1, f2, f3, pitch, loud;
        std::vector<double> consonants;
        double t = 0.0;
        for (int k = 0; k < syllables; ++k) {
            const bool last = k == syllables - 1;
            const double len = last ? rng.Uniform(0.35, 0.5) : rng.Uniform(0.11, 0.17);
            const Vowel& v = kVowels[rng.Int(0, 4)];
            consonants.push_back(t);
            f1.push_back({t + 0.03, v.f1 * 1.15});
            f2.push_back({t + 0.03, v.f2});
            f3.push_back({t + 0.03, v.f3});
            pitch.push_back({t, base * (1.0 + 0.05 * k) * rng.Uniform(0.97, 1.05)});
            if (last) {
                pitch.push_back({t + len * 0.3, base * 1.25});
                pitch.push_back({t + len, base * 0.8});
            }
            loud.push_back({t, 0.2});
            loud.push_back({t + 0.025, 1.0});
            loud.push_back({t + len - 0.02, 0.8});
            t += len;
        }
        loud.push_back({t, 0.0});
        VoiceShape v;
        v.seconds = t;
        v.pitch = Curve(pitch);
        v.loudness = Curve(loud);
        v.breath = Curve{{0.0, 0.12}};
        v.formants = {{Curve(f1), 5.0, 1.0}, {Curve(f2), 7.0, 0.7}, {Curve(f3), 8.0, 0.4}};
        v.vibratoHz = 5.0;
        v.vibratoDepth = 0.015;
        v.jitter = 0.02;
        Signal out = Voice(v, rng);
        const float peak = Peak(out);
        for (double at : consonants)
            MixInto(out, Consonant(rng), at, 0.7 * peak);
        LowPass(out, 4500.0);
        return out;
    };
    const double calls[][4] = {
        {1.8, 280, 4, 0.55}, {6.9, 320, 3, 0.5}, {10.4, 250, 5, 0.5}, {13.6, 300, 4, 0.45}};
    for (const auto& c : calls) {
        Signal cry = call(c[1], static_cast<int>(c[2]));
        SetPeak(cry, c[3]);
        loop.AddEvent(cry, c[0], 1.0);
    }
    // The pan of the scales and its weights.
    const double clinks[] = {4.6, 4.75, 5.3, 10.1, 10.3, 14.2, 14.35};
    for (double at : clinks) {
        const double f = rng.Uniform(2400, 2700);
        Signal clink = Modes({{f, 0.35, 1.0}, {f * 1.48, 0.25, 0.6}, {f * 2.03, 0.18, 0.4}}, 0.45);
        SetPeak(clink, 0.2);
        loop.AddEvent(clink, at, 1.0);
    }
    Signal walker = Walker(fonts, rng, 12, 0.5);
    SetPeak(walker, 0.15);
    loop.AddEvent(walker, 5.5, 1.0);
    return loop.Take();
}

}  // namespace sounds
