// SPDX-License-Identifier: GPL-3.0-or-later
// The loudness stage on its own: the measure against tones of known level, the short-clip path,
// the limiter on a step and a burst and on peaks between samples, bringing a clip to a target,
// the silencing of quiet gaps, and the dithered quantiser.
#include "sounds/loudness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "tests/sounds/sound_measures.h"

namespace {

using sounds::BringToLoudness;
using sounds::LimitPeaks;
using sounds::LimitTruePeaks;
using sounds::MeasureLoudness;
using sounds::MeasureTruePeak;
using sounds::QuantiseToU8;
using sounds::SilenceQuietGaps;

constexpr double kRate = 11025.0;

std::vector<float> Sine(double hz, double amplitude, double seconds, double rate = kRate) {
    std::vector<float> x(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * i / rate));
    return x;
}

void Append(std::vector<float>& to, const std::vector<float>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

double Peak(const std::vector<float>& x, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    double peak = 0.0;
    for (std::size_t i = from; i < std::min(to, x.size()); ++i)
        peak = std::max(peak, std::fabs(static_cast<double>(x[i])));
    return peak;
}

double Gain(double db) {
    return std::pow(10.0, db / 20.0);
}

const double kCeiling = Gain(sounds::PEAK_CEILING_DBFS);

// The test's own true peak of float samples.
double TruePeakDb(const std::vector<float>& x) {
    return measures::TruePeakDb(std::vector<double>(x.begin(), x.end()));
}

// A sine at a quarter of the rate whose samples fall halfway between its crests: they reach
// only 0.707 of the amplitude, the wave itself all of it. Faded in and out over 0.1 s, as a
// wave that starts or stops at once overshoots between its first and last samples.
std::vector<float> QuarterRateSine(double amplitude, double seconds) {
    std::vector<float> x(static_cast<std::size_t>(seconds * kRate));
    const double fade = 0.1 * kRate;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double edge = std::min<double>(i, x.size() - 1 - i);
        const double g = edge < fade ? 0.5 - 0.5 * std::cos(std::numbers::pi * edge / fade) : 1.0;
        x[i] = static_cast<float>(g * amplitude *
                                  std::sin(std::numbers::pi / 2.0 * i + std::numbers::pi / 4.0));
    }
    return x;
}

TEST(MeasureLoudness, ReadsASineOfKnownRmsAsThatManyLufsAtEveryRate) {
    // A sine of RMS -20 dBFS has a peak of -20 + 3.01 dBFS. BS.1770's K-weighting is built for
    // each rate, so 1 kHz reads the same at 11025 Hz as at the usual rates.
    const double amplitude = Gain(-20.0) * std::numbers::sqrt2;
    for (double rate : {11025.0, 22050.0, 44100.0, 48000.0}) {
        SCOPED_TRACE(rate);
        EXPECT_NEAR(MeasureLoudness(Sine(1000.0, amplitude, 3.0, rate), rate), -20.0, 0.2);
        // 10 dB down reads 10 LU down.
        EXPECT_NEAR(MeasureLoudness(Sine(1000.0, amplitude / Gain(10.0), 3.0, rate), rate), -30.0,
                    0.2);
    }
}

TEST(MeasureLoudness, GatesOutSilenceBetweenSounds) {
    // A second of tone and three of silence: the silence does not pull the reading down by the
    // 6 dB of a plain average, only the blocks that straddle the tone's end take a little.
    std::vector<float> x = Sine(1000.0, Gain(-20.0) * std::numbers::sqrt2, 1.0);
    Append(x, std::vector<float>(static_cast<std::size_t>(3 * kRate), 0.0f));
    EXPECT_NEAR(MeasureLoudness(x, kRate), -20.0, 1.0);
}

TEST(MeasureLoudness, MeasuresAClipShorterThanTheGateByItsRms) {
    const double amplitude = Gain(-12.0) * std::numbers::sqrt2;
    // 0.3 s: whole periods of 441 Hz at 11025 Hz (25 samples each), so the RMS is exact.
    EXPECT_NEAR(MeasureLoudness(Sine(441.0, amplitude, 0.3), kRate), -12.0, 0.01);
    // Unweighted: a high tone reads the same, where the gated measure would raise it.
    EXPECT_NEAR(MeasureLoudness(Sine(4410.0, amplitude, 0.3), kRate), -12.0, 0.01);
}

TEST(MeasureLoudness, SilenceIsMinusInfinityAndABadRateIsNotANumber) {
    for (double seconds : {0.0, 0.1, 2.0}) {
        SCOPED_TRACE(seconds);
        const std::vector<float> silence(static_cast<std::size_t>(seconds * kRate), 0.0f);
        EXPECT_EQ(MeasureLoudness(silence, kRate), -HUGE_VAL);
    }
    const std::vector<float> tone = Sine(1000.0, 0.5, 1.0);
    for (double rate : {0.0, -11025.0, static_cast<double>(NAN), HUGE_VAL})
        EXPECT_TRUE(std::isnan(MeasureLoudness(tone, rate))) << rate;
}

// Checks a limited signal against its input: nothing over the ceiling, untouched before the
// look-ahead of the first loud sample, the gain back within 1 % once the release has passed
// after the last, and held down no further than it must be.
void ExpectLimited(const std::vector<float>& in, const std::vector<float>& out) {
    ASSERT_EQ(in.size(), out.size());
    EXPECT_LE(Peak(out), kCeiling);
    std::size_t first = in.size();
    std::size_t last = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (std::fabs(in[i]) > kCeiling) {
            first = std::min(first, i);
            last = i;
        }
    }
    ASSERT_LT(first, in.size()) << "the input must go over the ceiling";
    const auto ahead = static_cast<std::size_t>(sounds::LIMITER_LOOKAHEAD_SECONDS * kRate);
    for (std::size_t i = 0; i + ahead + 1 < first; ++i)
        ASSERT_EQ(out[i], in[i]) << "at " << i;
    const auto back =
        last + ahead + static_cast<std::size_t>(sounds::LIMITER_RELEASE_SECONDS * kRate) + 1;
    ASSERT_LT(back, in.size());
    for (std::size_t i = back; i < in.size(); ++i) {
        if (std::fabs(in[i]) > 0.01) {
            ASSERT_GE(out[i] / in[i], 0.99) << "at " << i;
        }
    }
}

TEST(LimitPeaks, HoldsAStepUnderTheCeilingAndLetsGoAfterIt) {
    std::vector<float> in = Sine(1000.0, 0.3, 0.5);
    Append(in, Sine(1000.0, 2.0, 1.0));
    Append(in, Sine(1000.0, 0.3, 1.0));
    std::vector<float> out = in;
    LimitPeaks(out, kRate, sounds::PEAK_CEILING_DBFS);
    ExpectLimited(in, out);
    // Through the loud part the tone stands at the ceiling, not under it.
    const auto loud = static_cast<std::size_t>(0.6 * kRate);
    EXPECT_GT(Peak(out, loud, loud + static_cast<std::size_t>(0.8 * kRate)), kCeiling * 0.99);
}

TEST(LimitPeaks, HoldsABurstOfAFewSamplesAndLetsGoAfterIt) {
    std::vector<float> in = Sine(300.0, 0.5, 1.0);
    const std::size_t at = in.size() / 2;
    for (std::size_t i = at; i < at + 3; ++i)
        in[i] = i % 2 ? -4.0f : 4.0f;
    std::vector<float> out = in;
    LimitPeaks(out, kRate, sounds::PEAK_CEILING_DBFS);
    ExpectLimited(in, out);
    EXPECT_GT(Peak(out, at, at + 3), kCeiling * 0.99);
}

TEST(LimitPeaks, LeavesASignalUnderTheCeilingAsItIs) {
    const std::vector<float> in = Sine(1000.0, kCeiling * 0.999, 1.0);
    std::vector<float> out = in;
    LimitPeaks(out, kRate, sounds::PEAK_CEILING_DBFS);
    EXPECT_EQ(out, in);
}

TEST(MeasureTruePeak, ReadsThePeaksBetweenSamples) {
    const std::vector<float> x = QuarterRateSine(0.5, 1.0);
    EXPECT_NEAR(MeasureTruePeak(x), 20.0 * std::log10(0.5), 0.05);
    EXPECT_NEAR(MeasureTruePeak(x), TruePeakDb(x), 0.05);
    EXPECT_NEAR(MeasureTruePeak(Sine(441.0, 0.25, 1.0)), 20.0 * std::log10(0.25), 0.05);
    EXPECT_EQ(MeasureTruePeak(std::vector<float>(100, 0.0f)), -HUGE_VAL);
}

TEST(LimitTruePeaks, HoldsPeaksBetweenSamplesThatTheSamplesMiss) {
    // Its samples at -3 dBFS, under the ceiling; its true peak at 0 dBTP, over it.
    std::vector<float> x(static_cast<std::size_t>(0.5 * kRate), 0.0f);
    Append(x, QuarterRateSine(1.0, 1.0));
    Append(x, QuarterRateSine(0.2, 1.0));
    std::vector<float> sampleLimited = x;
    LimitPeaks(sampleLimited, kRate, sounds::PEAK_CEILING_DBFS);
    EXPECT_EQ(sampleLimited, x);
    LimitTruePeaks(x, kRate, sounds::TRUE_PEAK_AIM_DBTP);
    EXPECT_LE(TruePeakDb(x), sounds::TRUE_PEAK_AIM_DBTP + 0.05);
    // Held at the aim, not far under it, and the quiet tone after it given back.
    const auto loud = static_cast<std::size_t>(0.7 * kRate);
    const std::vector<float> held(x.begin() + loud, x.begin() + loud + 6000);
    EXPECT_GT(TruePeakDb(held), sounds::TRUE_PEAK_AIM_DBTP - 0.3);
    EXPECT_NEAR(Peak(x, x.size() - 8000, x.size() - 2000), 0.2 * std::sqrt(0.5), 0.001);
}

TEST(BringToLoudness, LandsOnTheTargetUnderTheCeilingWhateverTheCrest) {
    struct Case {
        const char* what;
        std::vector<float> x;
        double target;
    };
    // Clicks on a quiet tone: plain scaling would put them far over the ceiling, so the limiter
    // takes loudness away and the gain must make it up.
    std::vector<float> clicks = Sine(200.0, 0.02, 2.0);
    for (std::size_t i = 0; i < clicks.size(); i += 2000)
        clicks[i] = 0.9f;
    const Case cases[] = {
        {"a quiet tone raised", Sine(1000.0, 0.01, 2.0), sounds::EFFECT_LOUDNESS_LUFS},
        {"a loud tone lowered", Sine(1000.0, 0.9, 2.0), sounds::AMBIENCE_LOUDNESS_LUFS},
        {"clicks on a tone", clicks, sounds::EFFECT_LOUDNESS_LUFS},
        {"a short clip", Sine(1000.0, 0.05, 0.2), sounds::EFFECT_LOUDNESS_LUFS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> x = c.x;
        BringToLoudness(x, kRate, c.target);
        EXPECT_NEAR(MeasureLoudness(x, kRate), c.target, 0.1);
        EXPECT_LE(Peak(x), kCeiling);
        EXPECT_LE(TruePeakDb(x), sounds::TRUE_PEAK_AIM_DBTP + 0.05);
    }
}

TEST(SilenceQuietGaps, SilencesLongQuietStretchesAndLeavesShortOnesAndTheSound) {
    // Tone, 60 ms of a whisper under the floor, tone, a 10 ms whisper, tone, a whisper to the end.
    const std::vector<float> tone = Sine(441.0, 0.5, 0.2);
    const std::vector<float> whisper = Sine(441.0, 1.5 / 127.0, 0.06);
    const std::vector<float> blink = Sine(441.0, 1.5 / 127.0, 0.01);
    std::vector<float> x = tone;
    Append(x, whisper);
    Append(x, tone);
    Append(x, blink);
    Append(x, tone);
    Append(x, whisper);
    std::vector<float> out = x;
    SilenceQuietGaps(out, kRate);
    const std::size_t toneEnd = tone.size();
    const std::size_t gapEnd = toneEnd + whisper.size();
    // The gap is silent apart from its few milliseconds of fades, and the fades only go down.
    const auto fade = static_cast<std::size_t>(0.004 * kRate);
    for (std::size_t i = toneEnd; i < gapEnd; ++i) {
        ASSERT_LE(std::fabs(out[i]), std::fabs(x[i])) << "at " << i;
        if (i >= toneEnd + fade && i + fade < gapEnd) {
            ASSERT_EQ(out[i], 0.0f) << "at " << i;
        }
    }
    // Quantised, the gap's middle is exact silence.
    const std::vector<std::uint8_t> q = QuantiseToU8(out, 5);
    for (std::size_t i = toneEnd + fade; i + fade < gapEnd; ++i)
        ASSERT_EQ(q[i], 128) << "at " << i;
    // The tones and the short blink are as they were; the closing whisper is silent.
    EXPECT_TRUE(std::equal(x.begin(), x.begin() + toneEnd, out.begin()));
    const std::size_t blinkEnd = gapEnd + 2 * tone.size() + blink.size();
    EXPECT_TRUE(std::equal(x.begin() + gapEnd, x.begin() + blinkEnd, out.begin() + gapEnd));
    EXPECT_TRUE(
        std::all_of(out.begin() + blinkEnd + fade, out.end(), [](float v) { return v == 0.0f; }));
}

TEST(BringToLoudness, LeavesSilenceAndAnUnusableRateAsTheyAre) {
    std::vector<float> silence(20000, 0.0f);
    BringToLoudness(silence, kRate, sounds::EFFECT_LOUDNESS_LUFS);
    EXPECT_EQ(silence, std::vector<float>(20000, 0.0f));
    const std::vector<float> tone = Sine(1000.0, 0.01, 1.0);
    std::vector<float> x = tone;
    BringToLoudness(x, 0.0, sounds::EFFECT_LOUDNESS_LUFS);
    EXPECT_EQ(x, tone);
}

TEST(QuantiseToU8, GivesTheSameBytesForTheSameSeedAndOthersForAnother) {
    const std::vector<float> x = Sine(440.0, 0.2, 0.5);
    const std::vector<std::uint8_t> a = QuantiseToU8(x, 7);
    EXPECT_EQ(a, QuantiseToU8(x, 7));
    EXPECT_NE(a, QuantiseToU8(x, 8));
}

TEST(QuantiseToU8, DithersALevelUnderOneStepInsteadOfRoundingItAway) {
    // A third of a step rounds to silence; dithered, the codes around it average to it.
    const std::vector<float> x(20000, static_cast<float>(1.0 / 3.0 / 127.0));
    const std::vector<std::uint8_t> q = QuantiseToU8(x, 1);
    double sum = 0.0;
    for (std::uint8_t b : q) {
        ASSERT_GE(b, 127);
        ASSERT_LE(b, 130);
        sum += b - 128;
    }
    EXPECT_NEAR(sum / q.size(), 1.0 / 3.0, 0.03);
}

TEST(QuantiseToU8, KeepsSilenceTheCeilingAndTheRails) {
    struct Case {
        const char* what;
        float in;
        int lowest, highest;
    };
    const Case cases[] = {
        {"silence", 0.0f, 128, 128},
        {"not a number", NAN, 128, 128},
        {"the ceiling", static_cast<float>(kCeiling), 128 + 112, 128 + 113},
        {"the ceiling, negative", static_cast<float>(-kCeiling), 128 - 113, 128 - 112},
        {"full scale", 1.0f, 254, 255},
        {"past full scale", -3.0f, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> q = QuantiseToU8(std::vector<float>(5000, c.in), 3);
        EXPECT_EQ(*std::min_element(q.begin(), q.end()), c.lowest);
        EXPECT_EQ(*std::max_element(q.begin(), q.end()), c.highest);
    }
}

}  // namespace
