// SPDX-License-Identifier: GPL-3.0-or-later
// The loudness stage every sound file passes through before it is written: integrated loudness,
// scaling to a target with a look-ahead true-peak limiter, quiet gaps made silent, and dithered
// quantisation to 8 bits. A small library of its own (quorvel_loudness), so that a tool
// importing a user's sounds treats them exactly as the generator treats its own. Its header
// depends on nothing but the standard library.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace sounds {

constexpr double EFFECT_LOUDNESS_LUFS = -18.0;
constexpr double AMBIENCE_LOUDNESS_LUFS = -30.0;
constexpr double PEAK_CEILING_DBFS = -1.0;
// Where BringToLoudness's limiter holds the true peak: half a dB under the ceiling, so that the
// 8-bit file's rounding and dither keep its true peak under PEAK_CEILING_DBFS too.
constexpr double TRUE_PEAK_AIM_DBTP = -1.5;
constexpr double MIN_GATED_SECONDS = 0.4;  // shorter clips are measured by their RMS

// The limiter's timing: it starts to turn the gain down this long before a peak, and brings the
// gain back to within 1 % of unity this long after the last peak it had to hold down.
constexpr double LIMITER_LOOKAHEAD_SECONDS = 0.005;
constexpr double LIMITER_RELEASE_SECONDS = 0.08;

// Integrated loudness (ITU-R BS.1770, libebur128) of mono samples at full scale +-1.0, at any
// rate libebur128 takes (11025 Hz included); a clip shorter than MIN_GATED_SECONDS by its RMS
// in dBFS as the same number. Returns -HUGE_VAL for silence.
//
// The one channel has BS.1770's weight 1, so that a 1 kHz sine of RMS -20 dBFS (peak -17 dBFS)
// reads about -20 LUFS. Anything under the measure's absolute gate (-70 LUFS) counts as silence.
// Returns NaN for a rate that is not a positive number libebur128 takes.
double MeasureLoudness(std::span<const float> samples, double rate);

// The true peak (BS.1770's measure, 4x oversampled) in dB relative to full scale +-1.0: the
// largest magnitude of the signal the samples stand for, between them as well as at them, which
// a player's converter must reproduce. -HUGE_VAL for silence.
double MeasureTruePeak(std::span<const float> samples);

// Scales to the target loudness, then a look-ahead limiter keeps the true peak at or under
// TRUE_PEAK_AIM_DBTP (so no sample, and nothing between samples, clips). In place.
//
// Where the limiter takes loudness away, the gain is raised again and the limiter rerun, a few
// times, so that the result lands on the target; a target the ceiling does not allow is
// approached as far as it does. Silence, and samples at a rate MeasureLoudness refuses, are left
// as they are.
void BringToLoudness(std::vector<float>& samples, double rate, double targetLufs);

// The limiter alone: every sample at or under ceilingDbfs, the gain following the timing above.
// In place; samples already under the ceiling come out unchanged.
void LimitPeaks(std::vector<float>& samples, double rate, double ceilingDbfs);
// The same limiter held on the true peak: afterwards MeasureTruePeak is at or under
// ceilingDbtp. In place; samples whose true peak is already under it come out unchanged.
void LimitTruePeaks(std::vector<float>& samples, double rate, double ceilingDbtp);

// How long an effect must stay under the 8-bit floor before SilenceQuietGaps makes it silent.
constexpr double QUIET_GAP_SECONDS = 0.02;

// Where the samples stay for QUIET_GAP_SECONDS or more so quiet that they would round to within
// two steps of 8-bit silence, fades them out over a few milliseconds and holds them at exact
// zero until the sound comes back, so that QuantiseToU8 leaves the gap silent instead of filling
// it with dither's hiss. For effects, after BringToLoudness; an ambience's quiet is its bed.
void SilenceQuietGaps(std::vector<float>& samples, double rate);

// 8-bit unsigned mono (128 silence) with triangular dither from the fixed seed: the same input
// and seed give the same bytes.
//
// A sample of exactly zero (or NaN) stays at 128, so silent runs stay truly silent. The dither
// never takes a sample past the largest code under PEAK_CEILING_DBFS unless the sample itself
// rounds past it, so limited input keeps its ceiling in the file; codes stay within 1..255.
std::vector<std::uint8_t> QuantiseToU8(std::span<const float> samples, std::uint32_t seed);

}  // namespace sounds
