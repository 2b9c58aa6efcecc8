// SPDX-License-Identifier: GPL-3.0-or-later
// The small toolkit the sound recipes share: signals at the working rate, seeded randomness,
// envelopes, filters, mixing, and the finishing steps that turn a recipe into an 8-bit file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "framework/sound_format.h"

namespace sounds {

// Recipes work at 44100 Hz so that nothing aliases; the files are 11025 Hz.
constexpr double kWorkRate = 44100.0;
constexpr std::uint32_t kFileRate = SOUND_RATE;
constexpr int kDecimation = 4;
static_assert(kWorkRate == kFileRate * kDecimation);

using Signal = std::vector<float>;

std::size_t Samples(double seconds);
double Seconds(std::size_t samples);
Signal Silence(double seconds);

// A deterministic generator (xorshift64*): every recipe makes its own from a fixed seed, so no
// randomness is shared between sounds.
class Rng {
public:
    explicit Rng(std::uint64_t seed);
    std::uint64_t Next();
    double Uniform(double lo, double hi);  // [lo, hi)
    double Bipolar();                      // [-1, 1)
    int Int(int lo, int hi);               // lo..hi inclusive
private:
    std::uint64_t state_;
};

// A piecewise-linear curve of (seconds, value) points, held flat outside them.
class Curve {
public:
    Curve(std::initializer_list<std::pair<double, double>> points);
    explicit Curve(std::vector<std::pair<double, double>> points);
    double At(double seconds) const;

private:
    std::vector<std::pair<double, double>> points_;
};

Signal WhiteNoise(double seconds, Rng& rng);
// Noise with a falling spectrum (one-pole low-passed white noise, rescaled).
Signal BrownishNoise(double seconds, Rng& rng, double cornerHz);

void MixInto(Signal& dst, const Signal& src, double atSeconds, double gain);
// Mixes src into a loop of dst's length, wrapping around its end.
void MixCircular(Signal& dst, const Signal& src, double atSeconds, double gain);
void Scale(Signal& x, double gain);
void ApplyCurve(Signal& x, const Curve& gain);
void FadeIn(Signal& x, double seconds);
void FadeOut(Signal& x, double seconds);
void Truncate(Signal& x, double seconds);

// Second-order filters (the usual cookbook designs, run through STK's BiQuad).
void LowPass(Signal& x, double hz, double q = 0.707);
void HighPass(Signal& x, double hz, double q = 0.707);
void BandPass(Signal& x, double hz, double q);
// Low-pass of a loop: filtered around its end, so the result still loops.
void LowPassLoop(Signal& x, double hz);
void PeakEq(Signal& x, double hz, double q, double gainDb);
// Turns the phase and leaves the level: spreads a sharp one-sided pulse into a wave that swings
// as far below silence as above it.
void AllPass(Signal& x, double hz, double q);
// A band-pass whose centre follows a curve (for sweeps and Doppler).
void SweptBandPass(Signal& x, const Curve& hz, double q);
void SweptLowPass(Signal& x, const Curve& hz, double q = 0.707);

// Plays x at a varying speed (1 = unchanged), as a moving source or a tape would.
Signal Varispeed(const Signal& x, const Curve& speed);
// Plays x at a fixed speed (pitch and length change together).
Signal Respeed(const Signal& x, double speed);

float Peak(const Signal& x);
double Rms(const Signal& x);
double RmsDb(const Signal& x);  // relative to full scale 1.0
// Scales x to the given RMS or peak (linear, full scale 1).
void SetRms(Signal& x, double rms);
void SetPeak(Signal& x, double peak);
// Drops the leading part quieter than the given level below the peak.
void TrimLeading(Signal& x, double belowPeakDb);

// Modal synthesis: a struck object as a sum of decaying partials.
struct Mode {
    double hz;
    double decay;  // seconds to fall by 60 dB
    double gain;
};
Signal Modes(const std::vector<Mode>& modes, double seconds);
// A pure tone following a pitch curve, with a vibrato and some second harmonic: whistles,
// bird notes, sirens, insect chirps.
Signal Tone(const Curve& hz, const Curve& amplitude, double seconds, double vibratoHz = 0.0,
            double vibratoDepth = 0.0, double secondHarmonic = 0.0);
// A noise burst with an exponential decay (seconds to -60 dB).
Signal NoiseBurst(double seconds, double decay, Rng& rng);

// A soft limiter for recipes that stack many layers.
void SoftClip(Signal& x, double drive);

// Finishing, at the file rate, through the loudness stage. An effect is filtered down, freed of
// DC, given its fades, brought to the effects' loudness and its quiet gaps made silent; an
// ambience (built as a loop at the working rate) is filtered down around its loop and brought
// to the ambiences' loudness.
Signal FinishEffect(const Signal& work);
Signal FinishAmbience(const Signal& loop);

}  // namespace sounds
