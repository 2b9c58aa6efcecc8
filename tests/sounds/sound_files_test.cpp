// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the sound generator into fresh folders and checks every file it makes: the canonical
// header, lengths, loudness and peaks, fades, loop seams, and that the same sources give the same
// bytes.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sounds/loudness.h"
#include "tests/sounds/sound_measures.h"

namespace {

namespace fs = std::filesystem;
using measures::Db;
using measures::EnvelopeDb;
using measures::RmsDb;

const char* const kEffects[] = {"BLACKBRD", "CANE",     "CATCRY",   "LION",     "COW2",
                                "HORSE",    "ELEPHNT1", "PAPERO",   "MOTORCYC", "CARSKIDS",
                                "STEAM5",   "AEREO",    "BIKEHORN", "POLICE",   "MARTELLO",
                                "HANDSAW",  "WHISTLE2", "RISATA",   "PIOGGIA",  "STORM",
                                "WHISTLE",  "SVEGLIA1", "CAMPANE",  "GUNFIRE2", "GLASBK"};
const char* const kAmbiences[] = {"MARE", "AIRPORT", "CITTA", "CAMPAGNA", "MERCATO"};

constexpr int kRate = 11025;

fs::path MakeTempFolder() {
    std::string pattern = (fs::temp_directory_path() / "quorvel-sounds-XXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    return made ? fs::path(made) : fs::path();
}

int RunGenerator(const fs::path& folder, const std::string& extra = "") {
    const std::string command = std::string("'") + QUORVEL_SOUNDS_GENERATOR + "' '" +
                                folder.string() + "' " + extra + " > /dev/null 2>&1";
    return std::system(command.c_str());
}

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// The samples as deviations from silence, full scale 127.
std::vector<double> Samples(const std::vector<std::uint8_t>& file) {
    std::vector<double> s;
    for (std::size_t i = 44; i < file.size(); ++i)
        s.push_back((static_cast<int>(file[i]) - 128) / 127.0);
    return s;
}

double PeakDb(const std::vector<double>& s) {
    double peak = 0.0;
    for (double v : s)
        peak = std::max(peak, std::fabs(v));
    return Db(peak);
}

// The loudest of the windows from..to (indices, to past the end allowed).
double Loudest(const std::vector<double>& e, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    return *std::max_element(e.begin() + from, e.begin() + std::min(to, e.size()));
}

// Strokes of a struck or fired sound: 20 ms windows of the signal's slope (its highs, where an
// attack stands out over what still rings), each at least 6 dB over the window 60 ms before,
// within 15 dB of the loudest and half a second after the last; before the start is silence.
int Strokes(const std::vector<double>& s) {
    const std::vector<double> e = EnvelopeDb(measures::Slope(s), 0.02);
    const double top = Loudest(e);
    int strokes = 0;
    double last = -1.0;
    for (std::size_t k = 0; k < e.size(); ++k) {
        const double before = k >= 3 ? e[k - 3] : -200.0;
        const double at = k * 0.02;
        if (e[k] > before + 6.0 && e[k] > top - 15.0 && (last < 0.0 || at - last > 0.5)) {
            ++strokes;
            last = at;
        }
    }
    return strokes;
}

double Loudness(const std::vector<double>& s) {
    const std::vector<float> values(s.begin(), s.end());
    return sounds::MeasureLoudness(values, kRate);
}

// Every sample at or under the ceiling, and none on either rail.
void ExpectPeaksUnderTheCeiling(const std::vector<std::uint8_t>& b) {
    const std::vector<double> s = Samples(b);
    EXPECT_LE(PeakDb(s), sounds::PEAK_CEILING_DBFS);
    EXPECT_EQ(std::count(b.begin() + 44, b.end(), 0), 0) << "clipped low";
    EXPECT_EQ(std::count(b.begin() + 44, b.end(), 1), 0) << "clipped low";
    EXPECT_EQ(std::count(b.begin() + 44, b.end(), 255), 0) << "clipped high";
}

double Mean(const std::vector<double>& s) {
    double sum = 0.0;
    for (double v : s)
        sum += v;
    return sum / std::max<std::size_t>(s.size(), 1);
}

class SoundFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        first_ = MakeTempFolder();
        second_ = MakeTempFolder();
        ASSERT_FALSE(first_.empty());
        ASSERT_FALSE(second_.empty());
        ASSERT_EQ(RunGenerator(first_), 0);
        ASSERT_EQ(RunGenerator(second_), 0);
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(first_, ignored);
        fs::remove_all(second_, ignored);
    }
    static std::vector<std::uint8_t> File(const std::string& name) {
        return ReadBytes(first_ / (name + ".WAV"));
    }
    static inline fs::path first_;
    static inline fs::path second_;
};

TEST_F(SoundFiles, EveryHeaderIsCanonicalAndAgreesWithTheFileSize) {
    std::vector<std::string> all(std::begin(kEffects), std::end(kEffects));
    all.insert(all.end(), std::begin(kAmbiences), std::end(kAmbiences));
    for (const std::string& name : all) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> b = File(name);
        ASSERT_GT(b.size(), 44u);
        EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
        EXPECT_EQ(U32(b, 4), b.size() - 8);
        EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(U32(b, 16), 16u);
        EXPECT_EQ(U16(b, 20), 1);  // PCM
        EXPECT_EQ(U16(b, 22), 1);  // mono
        EXPECT_EQ(U32(b, 24), static_cast<std::uint32_t>(kRate));
        EXPECT_EQ(U32(b, 28), static_cast<std::uint32_t>(kRate));
        EXPECT_EQ(U16(b, 32), 1);
        EXPECT_EQ(U16(b, 34), 8);
        EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
        EXPECT_EQ(U32(b, 40), b.size() - 44);
    }
}

TEST_F(SoundFiles, EffectsHaveTheirLengthLoudnessAndCleanEdges) {
    for (const char* name : kEffects) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> b = File(name);
        EXPECT_LE(b.size(), 65798u);
        const std::vector<double> s = Samples(b);
        ASSERT_GE(s.size(), static_cast<std::size_t>(kRate / 2));
        EXPECT_LE(s.size(), static_cast<std::size_t>(kRate * 5.9));
        EXPECT_NEAR(Loudness(s), sounds::EFFECT_LOUDNESS_LUFS, 1.0);
        ExpectPeaksUnderTheCeiling(b);
        EXPECT_LT(std::fabs(Mean(s)), 0.002) << "DC offset";
        // Starts at once: something within 30 dB of its peak in the first 10 ms.
        const double threshold = std::pow(10.0, (PeakDb(s) - 30.0) / 20.0);
        const auto onset = std::find_if(
            s.begin(), s.end(), [threshold](double v) { return std::fabs(v) >= threshold; });
        EXPECT_LT(onset - s.begin(), kRate / 100);
        // Ends faded to silence: the last 5 ms are silent and the 50 ms before are quiet.
        for (std::size_t i = s.size() - kRate / 200; i < s.size(); ++i)
            ASSERT_EQ(b[44 + i], 128) << "at sample " << i;
        EXPECT_LT(RmsDb(s, s.size() - kRate / 20, s.size()), RmsDb(s, 0, s.size()) - 10.0);
    }
}

TEST_F(SoundFiles, AmbiencesLoopSeamlesslyAtTheirLoudness) {
    for (const char* name : kAmbiences) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> b = File(name);
        const std::vector<double> s = Samples(b);
        ASSERT_GE(s.size(), static_cast<std::size_t>(kRate * 10));
        EXPECT_LE(s.size(), static_cast<std::size_t>(kRate * 20));
        EXPECT_NEAR(Loudness(s), sounds::AMBIENCE_LOUDNESS_LUFS, 1.0);
        ExpectPeaksUnderTheCeiling(b);
        EXPECT_LT(std::fabs(Mean(s)), 0.002);
        // The step from the last sample to the first is no larger than the large steps inside
        // the loop (its 99th percentile): no click at the seam.
        std::vector<double> steps;
        for (std::size_t i = 1; i < s.size(); ++i)
            steps.push_back(std::fabs(s[i] - s[i - 1]));
        std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
        const double typicalStep = steps[steps.size() * 99 / 100];
        EXPECT_LE(std::fabs(s.front() - s.back()), typicalStep);
        // And the level does not jump: the last and the first second within 1 dB.
        EXPECT_NEAR(RmsDb(s, s.size() - kRate, s.size()), RmsDb(s, 0, kRate), 1.0);
    }
}

// A player's converter rebuilds the wave between the samples too: it must not clip there.
TEST_F(SoundFiles, EveryTruePeakIsUnderTheCeiling) {
    std::vector<std::string> all(std::begin(kEffects), std::end(kEffects));
    all.insert(all.end(), std::begin(kAmbiences), std::end(kAmbiences));
    for (const std::string& name : all) {
        SCOPED_TRACE(name);
        EXPECT_LE(measures::TruePeakDb(Samples(File(name))), sounds::PEAK_CEILING_DBFS);
    }
}

// The 8-bit floor: a gap between an effect's sounds is silence, not dither's hiss.
TEST_F(SoundFiles, NoMoreThanATenthOfAnEffectIsHiss) {
    for (const char* name : kEffects) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> b = File(name);
        EXPECT_LE(measures::HissShare(std::vector<std::uint8_t>(b.begin() + 44, b.end())), 0.1);
    }
}

// What a listener must hear in the remade sounds, where it can be measured on the file.
TEST_F(SoundFiles, TheBellTollsThreeTimesAndTheLastRingsOut) {
    const std::vector<double> s = Samples(File("CAMPANE"));
    EXPECT_EQ(Strokes(s), 3);
    // The 200 ms before the closing fade lie far under the strokes: the ring has died away.
    const std::size_t fadeStart = s.size() - kRate * 55 / 1000;
    EXPECT_LT(RmsDb(s, fadeStart - kRate / 5, fadeStart), Loudest(EnvelopeDb(s, 0.1)) - 25.0);
}

TEST_F(SoundFiles, TheLightningsCrackIsLouderThanTheRumbleItRunsInto) {
    const std::vector<double> e = EnvelopeDb(Samples(File("STORM")), 0.05);
    const double crack = Loudest(e, 0, 2);
    EXPECT_GT(crack, Loudest(e, 4) + 2.0);
    // No gap after the crack: the first second stays within 12 dB of it.
    for (std::size_t k = 0; k < 20; ++k)
        EXPECT_GT(e[k], crack - 12.0) << "at " << k * 50 << " ms";
}

TEST_F(SoundFiles, TheAeroplaneArrivesAndLeavesFarUnderItsLoudestPoint) {
    const std::vector<double> s = Samples(File("AEREO"));
    const std::vector<double> e = EnvelopeDb(s, 0.2);
    const double loudest = Loudest(e);
    EXPECT_LT(e.front(), loudest - 15.0);
    const std::size_t fadeStart = s.size() - kRate * 55 / 1000;
    EXPECT_LT(RmsDb(s, fadeStart - kRate / 5, fadeStart), loudest - 15.0);
}

TEST_F(SoundFiles, TheGlassCrashStandsWellOverTheClinksAndLasts) {
    const std::vector<double> s = Samples(File("GLASBK"));
    const std::vector<double> e = EnvelopeDb(s, 0.05);
    // The clinks come first, in the first 300 ms; the crash after them.
    EXPECT_GT(Loudest(e), Loudest(e, 0, 6) + 10.0);
    // Dense: from its loudest moment, at least 150 ms within 15 dB of it.
    const std::vector<double> fine = EnvelopeDb(s, 0.01);
    const auto peak = std::max_element(fine.begin(), fine.end());
    const auto end = std::find_if(peak, fine.end(), [&](double v) { return v < *peak - 15.0; });
    EXPECT_GE(end - peak, 15);
}

// The whinny fills the first 1.6 s; the snort and the gallop follow it. The whinny leads, and
// the gallop is heard clearly after it, some 6 LU under it.
TEST_F(SoundFiles, TheHorsesGallopFollowsItsWhinnySomeSixLuUnder) {
    const std::vector<double> s = Samples(File("HORSE"));
    const double whinny = Loudness({s.begin(), s.begin() + measures::At(1.6)});
    const double gallop = Loudness({s.begin() + measures::At(2.1), s.end()});
    EXPECT_GT(whinny - gallop, 3.0);
    EXPECT_LT(whinny - gallop, 9.0);
}

// The whinny's trill: pulses of loudness (swings of 1.5 dB and more in 15 ms windows) between
// 10 and 20 a second on average, their intervals uneven (their spread at least 0.15 of their
// mean), not the steady wobble of a siren.
TEST_F(SoundFiles, TheHorsesWhinnyPulsesQuicklyAndUnevenly) {
    const std::vector<double> s = Samples(File("HORSE"));
    const std::vector<double> whinny(s.begin() + measures::At(0.1), s.begin() + measures::At(1.45));
    const std::vector<double> intervals =
        measures::Differences(measures::Pulses(EnvelopeDb(whinny, 0.015, 0.005), 0.005, 1.5));
    ASSERT_GE(intervals.size(), 5u);
    const double rate = 1.0 / measures::Mean(intervals);
    EXPECT_GE(rate, 10.0);
    EXPECT_LE(rate, 20.0);
    EXPECT_GE(measures::Variation(intervals), 0.15);
}

// The elephant's call is a tone, not a hiss: over its loud stretches (40 ms, within 20 dB of
// the loudest) the tone carries at least 6 dB more power than the noise. It rises from about
// 250 Hz to its top over a quarter to two fifths of a second, and falls before it ends.
TEST_F(SoundFiles, TheElephantTrumpetsATone) {
    const std::vector<double> s = Samples(File("ELEPHNT1"));
    const std::vector<double> e = EnvelopeDb(s, 0.04, 0.02);
    const double top = Loudest(e);
    double tone = 0.0;
    double weight = 0.0;
    std::vector<double> pitch;
    for (std::size_t k = 0; k < e.size(); ++k) {
        const measures::Periodicity p =
            measures::FindPeriodicity(s, measures::At(k * 0.02), measures::At(0.04), 150, 800);
        pitch.push_back(e[k] > top - 25.0 ? p.hz : 0.0);
        if (e[k] > top - 20.0) {
            const double power = std::pow(10.0, e[k] / 10.0);
            tone += power * p.r;
            weight += power;
        }
    }
    ASSERT_GT(weight, 0.0);
    const double share = tone / weight;
    EXPECT_GE(10.0 * std::log10(share / (1.0 - share)), 6.0) << "tone share " << share;
    // The first blast, up to the first silence.
    const auto first = std::find_if(pitch.begin(), pitch.end(), [](double f) { return f > 0; });
    ASSERT_NE(first, pitch.end());
    const auto blast = std::find(first, pitch.end(), 0.0);
    EXPECT_GT(*first, 200.0);
    EXPECT_LT(*first, 330.0);
    const double highest = *std::max_element(first, blast);
    EXPECT_GT(highest, 450.0);
    const auto reached = std::find_if(first, blast, [&](double f) { return f > 0.95 * highest; });
    EXPECT_GE((reached - first) * 0.02, 0.2);
    EXPECT_LE((reached - first) * 0.02, 0.45);
    EXPECT_LT(*(blast - 1), 0.8 * highest) << "the pitch falls at the end";
}

// The machine gun fires 12 to 15 rounds a second, each a crack that stands out: its peak at
// least 15 dB over the bursts' average level, and the echo after the last round at least
// 12 dB under the rounds.
TEST_F(SoundFiles, TheMachineGunFiresDistinctRounds) {
    const std::vector<double> s = Samples(File("GUNFIRE2"));
    constexpr double kHop = 0.005;
    const std::vector<double> cracks = EnvelopeDb(measures::Slope(s), kHop, kHop);
    const std::vector<double> rounds = measures::Onsets(cracks, kHop, 0.015, 10.0, 20.0, 0.025);
    ASSERT_GE(rounds.size(), 10u);
    const double rate = 1.0 / measures::Median(measures::Differences(rounds));
    EXPECT_GE(rate, 12.0);
    EXPECT_LE(rate, 15.0);
    const std::size_t from = measures::At(rounds.front());
    const std::size_t to = measures::At(rounds.back() + 0.08);
    EXPECT_GE(PeakDb(s) - RmsDb(s, from, to), 15.0);
    const std::vector<double> e = EnvelopeDb(s, 0.02, 0.01);
    const auto lastRound = static_cast<std::size_t>(rounds.back() / 0.01);
    EXPECT_LT(Loudest(e, lastRound + 10), Loudest(e, lastRound, lastRound + 4) - 12.0);
}

// The dog's five barks differ in shape, not in pitch alone: the mean spectra (200-5000 Hz, in
// dB) of any two correlate at most 0.9. A bark is a run of 10 ms windows within 35 dB of the
// loudest, 30 ms or longer.
TEST_F(SoundFiles, TheDogsFiveBarksAreEachTheirOwn) {
    const std::vector<double> s = Samples(File("CANE"));
    const std::vector<double> e = EnvelopeDb(s, 0.01, 0.01);
    const double top = Loudest(e);
    std::vector<std::vector<double>> spectra;
    std::size_t start = 0;
    for (std::size_t k = 0; k <= e.size(); ++k) {
        const bool on = k < e.size() && e[k] > top - 35.0;
        if (on && (k == 0 || e[k - 1] <= top - 35.0))
            start = k;
        if (!on && k > 0 && e[k - 1] > top - 35.0 && k - start >= 3)
            spectra.push_back(measures::PowerSpectrumDb(s, measures::At(start * 0.01),
                                                        measures::At(k * 0.01), 200, 5000));
    }
    ASSERT_EQ(spectra.size(), 5u);
    for (std::size_t i = 0; i < spectra.size(); ++i)
        for (std::size_t j = i + 1; j < spectra.size(); ++j)
            EXPECT_LE(measures::Correlation(spectra[i], spectra[j]), 0.9)
                << "barks " << i << " and " << j;
}

// The car brakes: its squeal (40 ms windows within 15 dB of the loudest, pitched between 400
// and 2000 Hz) moves in level and slides down by a fifth and more as the car slows, then stops
// dead: 20 dB down within 60 ms of its last loud window.
TEST_F(SoundFiles, TheCarsSquealSlidesDownAndStops) {
    const std::vector<double> s = Samples(File("CARSKIDS"));
    constexpr double kHop = 0.02;
    const std::vector<double> e = EnvelopeDb(s, 0.04, kHop);
    const double top = Loudest(e);
    std::size_t first = e.size();
    std::size_t last = 0;
    for (std::size_t k = 0; k < e.size(); ++k) {
        if (e[k] > top - 15.0) {
            first = std::min(first, k);
            last = k;
        }
    }
    ASSERT_GT(last, first + 30) << "a squeal of more than 0.6 s";
    auto pitchOver = [&](std::size_t from, std::size_t to) {
        std::vector<double> hz;
        for (std::size_t k = from; k < to; ++k)
            hz.push_back(
                measures::FindPeriodicity(s, measures::At(k * kHop), measures::At(0.04), 400, 2000)
                    .hz);
        return measures::Median(hz);
    };
    EXPECT_LT(pitchOver(last - 14, last - 4), 0.8 * pitchOver(first, first + 10));
    const std::vector<double> squeal(e.begin() + first, e.begin() + last + 1);
    EXPECT_GE(measures::StandardDeviation(squeal), 1.5) << "a steady level";
    EXPECT_LT(Loudest(e, last + 3, last + 6), e[last] - 20.0);
}

TEST_F(SoundFiles, TheMotorcycleSwingsAsFarBelowSilenceAsAbove) {
    // A one-sided wave would set its level by its positive peaks alone, and sound thin for it.
    std::vector<double> s = Samples(File("MOTORCYC"));
    std::sort(s.begin(), s.end());
    const double low = -s[s.size() / 1000];
    const double high = s[s.size() - 1 - s.size() / 1000];
    EXPECT_NEAR(Db(high), Db(low), 3.0);
}

TEST_F(SoundFiles, TheAirportsJetSwellsOverTheHall) {
    const std::vector<double> e = EnvelopeDb(Samples(File("AIRPORT")), 1.0, 0.5);
    const double swell = Loudest(e) - *std::min_element(e.begin(), e.end());
    EXPECT_GE(swell, 6.0);
    EXPECT_LE(swell, 10.0);
}

// The countryside's birds sing in the distance, under the Uccellino effect that a child puts
// over them: no 450 ms of the loop (a BS.1770 block) more than 5 LU over the loop's loudness.
TEST_F(SoundFiles, TheCountrysidesBirdsStayInTheDistance) {
    const std::vector<double> s = Samples(File("CAMPAGNA"));
    const std::size_t window = measures::At(0.45);
    double loudest = -HUGE_VAL;
    for (std::size_t i = 0; i + window <= s.size(); i += window / 4)
        loudest = std::max(loudest, Loudness({s.begin() + i, s.begin() + i + window}));
    EXPECT_LE(loudest, Loudness(s) + 5.0);
}

TEST_F(SoundFiles, TwoGenerationsAreByteIdentical) {
    std::vector<std::string> all(std::begin(kEffects), std::end(kEffects));
    all.insert(all.end(), std::begin(kAmbiences), std::end(kAmbiences));
    for (const std::string& name : all) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> a = File(name);
        ASSERT_FALSE(a.empty());
        EXPECT_TRUE(a == ReadBytes(second_ / (name + ".WAV")));
    }
}

// A sound made on its own equals the same sound made after all the others: nothing carries
// over from one recipe to the next.
TEST_F(SoundFiles, ASoundMadeAloneEqualsTheSameSoundInAFullRun) {
    const fs::path alone = MakeTempFolder();
    ASSERT_FALSE(alone.empty());
    for (const char* name : {"GLASBK", "MERCATO", "CAMPANE"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(RunGenerator(alone, std::string("--only ") + name), 0);
        EXPECT_TRUE(ReadBytes(alone / (std::string(name) + ".WAV")) == File(name));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(alone), fs::directory_iterator()), 3);
    fs::remove_all(alone);
}

TEST(SoundGenerator, RefusesAnUnknownNameAndWritesNothing) {
    const fs::path folder = MakeTempFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(RunGenerator(folder, "--only NOSUCH"), 0);
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_NE(RunGenerator(folder / "missing" / "deeper"), 0);
    fs::remove_all(folder);
}

}  // namespace
