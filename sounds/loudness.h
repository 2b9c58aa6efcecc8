// The loudness stage every sound file passes through before it is written: integrated loudness,
// scaling to a target with a look-ahead peak limiter, and dithered quantisation to 8 bits. A
// small library of its own (quorvel_loudness), so that a tool importing a user's sounds treats
// them exactly as the generator treats its own. Depends on nothing but the standard library.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace sounds {

constexpr double EFFECT_LOUDNESS_LUFS = -18.0;
constexpr double AMBIENCE_LOUDNESS_LUFS = -30.0;
constexpr double PEAK_CEILING_DBFS = -1.0;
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

// Scales to the target loudness, then a look-ahead peak limiter keeps every sample at or under
// the ceiling (no sample clips). In place.
//
// Where the limiter takes loudness away, the gain is raised again and the limiter rerun, a few
// times, so that the result lands on the target; a target the ceiling does not allow is
// approached as far as it does. Silence, and samples at a rate MeasureLoudness refuses, are left
// as they are.
void BringToLoudness(std::vector<float>& samples, double rate, double targetLufs);

// The limiter alone: every sample at or under ceilingDbfs, the gain following the timing above.
// In place; samples already under the ceiling come out unchanged.
void LimitPeaks(std::vector<float>& samples, double rate, double ceilingDbfs);

// 8-bit unsigned mono (128 silence) with triangular dither from the fixed seed: the same input
// and seed give the same bytes.
//
// A sample of exactly zero (or NaN) stays at 128, so silent runs stay truly silent. The dither
// never takes a sample past the largest code under PEAK_CEILING_DBFS unless the sample itself
// rounds past it, so limited input keeps its ceiling in the file; codes stay within 1..255.
std::vector<std::uint8_t> QuantiseToU8(std::span<const float> samples, std::uint32_t seed);

}  // namespace sounds
