// SPDX-License-Identifier: GPL-3.0-or-later
// The import stage: a table of inputs a class brings (a spoken phrase with quiet around it, a
// click, a tone half an hour long, a stereo float file at 44.1 kHz) through decoding and shaping
// to the bytes of the file, each trimmed, at the effect's loudness and under the peak ceiling;
// ambiences cut and looped or refused when short; silence refused.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "sound_import/sound_decoding.h"
#include "sound_import/sound_shaping.h"
#include "sounds/loudness.h"

namespace {

using namespace soundimport;

constexpr double kRate = PROGRAM_RATE;
const int kCeilingCode = static_cast<int>(127 * std::pow(10.0, sounds::PEAK_CEILING_DBFS / 20.0));
const std::size_t kKept = static_cast<std::size_t>(std::lround(SILENCE_KEPT_SECONDS * kRate));

std::size_t Samples(double seconds, double rate = kRate) {
    return static_cast<std::size_t>(std::lround(seconds * rate));
}

// A tone with a few harmonics under a syllable-like envelope, at the given level, rising out of
// the quiet and back to it over 5 ms as a voice does.
std::vector<float> Voice(double seconds, double amplitude, double rate = kRate) {
    std::vector<float> x(Samples(seconds, rate));
    const double edge = 0.005 * rate;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = i / rate;
        const double fromEdge = std::min<double>(i, x.size() - 1 - i);
        const double rise =
            fromEdge >= edge ? 1.0 : std::sin(std::numbers::pi / 2 * fromEdge / edge);
        const double syllables = rise * (0.55 - 0.45 * std::cos(2.0 * std::numbers::pi * 3.0 * t));
        double s = 0.0;
        for (int h = 1; h <= 5; ++h)
            s += std::sin(2.0 * std::numbers::pi * 180.0 * h * t) / h;
        x[i] = static_cast<float>(amplitude * syllables * s / 2.3);
    }
    return x;
}

std::vector<float> Quiet(double seconds, double dbfs, double rate = kRate) {
    std::vector<float> x(Samples(seconds, rate));
    std::srand(7);
    const double amplitude = std::pow(10.0, dbfs / 20.0);
    for (float& s : x)
        s = static_cast<float>(amplitude * (2.0 * std::rand() / RAND_MAX - 1.0));
    return x;
}

std::vector<float> Joined(std::initializer_list<std::vector<float>> parts) {
    std::vector<float> all;
    for (const std::vector<float>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<float> Sine(double hz, double amplitude, std::size_t count, double rate = kRate) {
    std::vector<float> x(count);
    for (std::size_t i = 0; i < count; ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * i / rate));
    return x;
}

// A file of the test's own, removed when the test ends.
class TempFile {
public:
    explicit TempFile(const char* suffix)
        : m_path(std::filesystem::temp_directory_path() /
                 ("quorvel-import-" + std::to_string(getpid()) + suffix)) {}
    ~TempFile() { std::filesystem::remove(m_path); }
    std::string Path() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

// Writes interleaved frames with libsndfile in the given format.
void WriteSound(const std::string& path, const std::vector<float>& interleaved, int channels,
                int rate, int format) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    const sf_count_t frames = static_cast<sf_count_t>(interleaved.size() / channels);
    EXPECT_EQ(sf_writef_float(file, interleaved.data(), frames), frames);
    sf_close(file);
}

DecodedSound Decode(const std::string& path) {
    DecodedSound sound;
    std::string error;
    EXPECT_TRUE(DecodeSound(path, SoundKind::Effect, sound, error)) << error;
    return sound;
}

// Stereo at 44.1 kHz in float: the phrase in both channels, one of them a little quieter, with
// half a second of quiet before and after.
DecodedSound StereoFloatFile() {
    const double rate = 44100.0;
    const std::vector<float> mono =
        Joined({std::vector<float>(Samples(0.5, rate)), Voice(1.5, 0.5, rate),
                std::vector<float>(Samples(0.5, rate))});
    std::vector<float> frames;
    for (float s : mono) {
        frames.push_back(s);
        frames.push_back(0.8f * s);
    }
    TempFile file(".wav");
    WriteSound(file.Path(), frames, 2, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    return Decode(file.Path());
}

// Half an hour of a tone in 8 bits at 8 kHz: only what an effect can use is read.
DecodedSound HalfHourToneFile() {
    TempFile file(".wav");
    const std::vector<float> tone = Sine(440.0, 0.3, Samples(1800.0, 8000.0), 8000.0);
    WriteSound(file.Path(), tone, 1, 8000, SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
    return Decode(file.Path());
}

struct EffectCase {
    const char* name;
    std::function<DecodedSound()> input;
    double soundSeconds;  // of sound above the silence, before the margins
    bool cut;
};

TEST(ImportStage, EffectsAreTrimmedAtTheirLoudnessUnderTheCeiling) {
    const EffectCase cases[] = {
        {"phrase with quiet around it",
         [] {
             return DecodedSound{Joined({Quiet(0.6, -62.0), Voice(1.2, 0.2), Quiet(0.8, -62.0)})};
         },
         1.2, false},
        {"click",
         [] {
             return DecodedSound{
                 Joined({Quiet(0.3, -70.0), Sine(2000.0, 0.6, 60), Quiet(0.5, -70.0)})};
         },
         60 / kRate, false},
        {"half an hour of a tone", HalfHourToneFile, MAX_EFFECT_SAMPLES / kRate, true},
        {"stereo float at 44.1 kHz", StereoFloatFile, 1.5, false},
    };
    for (const EffectCase& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedSound decoded = c.input();
        const ShapedSound shaped = ShapeSound(decoded.samples, SoundKind::Effect, decoded.longer);
        ASSERT_EQ(shaped.outcome, ShapeOutcome::Ready);
        EXPECT_EQ(shaped.cut, c.cut);
        const double expected =
            c.cut ? MAX_EFFECT_SAMPLES : std::round(c.soundSeconds * kRate) + 2.0 * kKept;
        // The phrase rises out of the quiet and the resampler rings a little around it.
        EXPECT_NEAR(static_cast<double>(shaped.samples.size()), expected, 0.01 * kRate);

        const std::vector<std::uint8_t> file = MakeWavFile(shaped.samples);
        ASSERT_EQ(file.size(), shaped.samples.size() + 44);
        const std::vector<float> played = FromU8(std::span<const std::uint8_t>(file).subspan(44));
        EXPECT_NEAR(sounds::MeasureLoudness(played, kRate), sounds::EFFECT_LOUDNESS_LUFS, 1.0);
        int peak = 0;
        for (std::size_t i = 44; i < file.size(); ++i)
            peak = std::max(peak, std::abs(file[i] - 128));
        EXPECT_LE(peak, kCeilingCode);
        // The margins fade from silence and back to it, give or take the dither.
        EXPECT_LE(std::abs(file[44] - 128), 1);
        EXPECT_LE(std::abs(file.back() - 128), 1);
    }
}

TEST(ImportStage, TheSameSamplesGiveTheSameFile) {
    const std::vector<float> phrase = Joined({Quiet(0.2, -62.0), Voice(1.0, 0.3)});
    EXPECT_EQ(MakeWavFile(ShapeSound(phrase, SoundKind::Effect).samples),
              MakeWavFile(ShapeSound(phrase, SoundKind::Effect).samples));
}

TEST(ImportStage, SilenceIsRefused) {
    const std::vector<float> inputs[] = {
        {},
        std::vector<float>(20000, 0.0f),
        Quiet(2.0, -55.0),                // a microphone far from anything
        std::vector<float>(20000, 0.2f),  // an offset and nothing else
    };
    for (const std::vector<float>& input : inputs) {
        EXPECT_EQ(ShapeSound(input, SoundKind::Effect).outcome, ShapeOutcome::Silent)
            << input.size();
        EXPECT_NE(ShapeSound(input, SoundKind::Ambience).outcome, ShapeOutcome::Ready);
    }
}

TEST(ImportStage, AmbienceLoopJoinsWhatFollowedInTheSource) {
    // 20 s hold no whole number of the tone's periods: cut plainly, the loop would jump; the
    // seam is smooth only if the loop's first sample continues its last.
    const ShapedSound shaped = ShapeSound(Sine(220.37, 0.3, 30 * 11025), SoundKind::Ambience);
    ASSERT_EQ(shaped.outcome, ShapeOutcome::Ready);
    const std::vector<float>& x = shaped.samples;
    ASSERT_EQ(x.size(), MAX_AMBIENCE_SAMPLES);
    EXPECT_TRUE(shaped.cut);
    double largestStep = 0.0;
    for (std::size_t i = 1; i < x.size(); ++i)
        largestStep = std::max(largestStep, std::fabs(static_cast<double>(x[i] - x[i - 1])));
    EXPECT_LE(std::fabs(static_cast<double>(x.front() - x.back())), largestStep * 1.01);
    EXPECT_NEAR(sounds::MeasureLoudness(x, kRate), sounds::AMBIENCE_LOUDNESS_LUFS, 0.3);
}

TEST(ImportStage, AmbienceShorterThanTheMinimumIsRefused) {
    const std::pair<std::size_t, ShapeOutcome> cases[] = {
        {MIN_AMBIENCE_SAMPLES - 1, ShapeOutcome::TooShort},
        {11025, ShapeOutcome::TooShort},
        {MIN_AMBIENCE_SAMPLES, ShapeOutcome::Ready},
    };
    for (const auto& [length, outcome] : cases) {
        const ShapedSound shaped = ShapeSound(Sine(200.0, 0.3, length), SoundKind::Ambience);
        EXPECT_EQ(shaped.outcome, outcome) << length;
        if (outcome == ShapeOutcome::Ready) {
            // A quarter at most crosses over the seam.
            EXPECT_EQ(shaped.samples.size(), length - 11025) << length;
            EXPECT_FALSE(shaped.cut);
        }
    }
}

TEST(ImportStage, LongEffectIsCutWithAFade) {
    const ShapedSound shaped = ShapeSound(Sine(300.0, 0.5, 100000), SoundKind::Effect);
    const std::vector<float>& x = shaped.samples;
    ASSERT_EQ(x.size(), MAX_EFFECT_SAMPLES);
    EXPECT_TRUE(shaped.cut);
    const auto fade = static_cast<std::size_t>(EFFECT_FADE_SECONDS * kRate);
    auto peak = [&](std::size_t from, std::size_t to) {
        double p = 0.0;
        for (std::size_t i = from; i < to; ++i)
            p = std::max(p, std::fabs(static_cast<double>(x[i])));
        return p;
    };
    const double level = peak(0, x.size() - fade);
    EXPECT_GT(peak(x.size() - 2 * fade, x.size() - fade), 0.97 * level);  // full until the fade
    EXPECT_LT(peak(x.size() - 5, x.size()), 0.01 * level);
}

TEST(DecodeSound, WhatIsNoSoundNamesTheFormatsThatWork) {
    TempFile text(".txt");
    {
        std::FILE* f = std::fopen(text.Path().c_str(), "w");
        std::fputs("not a sound\n", f);
        std::fclose(f);
    }
    DecodedSound sound;
    std::string error;
    EXPECT_FALSE(DecodeSound(text.Path(), SoundKind::Effect, sound, error));
    EXPECT_NE(error.find(READABLE_FORMATS), std::string::npos) << error;
    EXPECT_FALSE(DecodeSound("/nonexistent/x.wav", SoundKind::Effect, sound, error));
    EXPECT_FALSE(error.empty());
}

TEST(MakeWavFile, CanonicalHeaderThenTheSamples) {
    const std::vector<std::uint8_t> file = MakeWavFile(std::vector<float>{0.0f, 0.5f, -0.5f});
    ASSERT_EQ(file.size(), 47u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    EXPECT_EQ(file[22], 1);  // mono
    EXPECT_EQ(file[24] | file[25] << 8, 11025);
    EXPECT_EQ(file[34], 8);
    EXPECT_EQ(file[40], 3);
    EXPECT_EQ(file[44], 128);
    EXPECT_NEAR(file[45], 128 + 64, 1);
    EXPECT_NEAR(file[46], 128 - 64, 1);
}

}  // namespace
