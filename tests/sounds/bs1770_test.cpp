// SPDX-License-Identifier: GPL-3.0-or-later
// The BS.1770 measure of our own, which the browser's loudness stage runs on, held against
// libebur128 (through MeasureLoudness) on the program's 30 sounds and on a table of signals: tones
// across the band where the K-weighting bends, noise, a sound with long quiet between bursts that
// the gates must leave out, and levels near the absolute gate.
#include "sounds/bs1770.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "sounds/loudness.h"

namespace {

// Tolerance in LU for both tests, applied to the absolute difference between the two readings.
constexpr double kAgreementLu = 0.1;

// Takes a fresh meter per signal, so nothing carries over from the one before. A rate that Start
// refuses fails the test but does not end it: the measuring still goes on.
double OwnMeasure(const std::vector<float>& samples, double rate) {
    sounds::CBs1770Meter meter;
    EXPECT_TRUE(meter.Start(rate));
    meter.Add(samples);
    return meter.IntegratedLoudness();
}

// The length is cut down to whole samples: 0.41 s at 11025 Hz gives 4520, just over the 4410 of
// 400 ms. The function is called once per sample in time order, which the noise cases need as each
// call draws from a generator.
std::vector<float> Signal(double seconds, double rate, const std::function<double(double)>& at) {
    std::vector<float> x(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(at(i / rate));
    return x;
}

TEST(Bs1770, AgreesWithLibebur128OnATableOfSignals) {
    // Fixed seed, one sequence shared by the noise cases at all rates: adding or moving such a
    // case changes the noise of those after it.
    std::mt19937 random(11);
    std::normal_distribution<double> gauss(0.0, 1.0);
    const auto tone = [](double hz, double amplitude) {
        // Captured by value, because the returned function outlives the parameters of this call.
        return [=](double t) { return amplitude * std::sin(2.0 * std::numbers::pi * hz * t); };
    };
    struct Case {
        const char* name;
        double seconds;
        std::function<double(double)> at;
    };
    const Case cases[] = {
        {"40 Hz", 3.0, tone(40.0, 0.5)},
        {"100 Hz", 3.0, tone(100.0, 0.5)},
        {"1 kHz at -20 dBFS RMS", 3.0, tone(1000.0, 0.1 * std::numbers::sqrt2)},
        {"2 kHz", 2.0, tone(2000.0, 0.3)},
        {"5 kHz", 2.0, tone(5000.0, 0.3)},
        {"noise", 5.0, [&](double) { return 0.1 * gauss(random); }},
        {"bursts in quiet", 12.0,
         [&](double t) {
             // Half a second of noise in every three, the rest some 70 dB lower.
             return std::fmod(t, 3.0) < 0.5 ? 0.3 * gauss(random) : 1e-4 * gauss(random);
         }},
        {"a falling tone", 8.0,
         [](double t) { return std::pow(10.0, -t / 2.0) * std::sin(2000.0 * t); }},
        {"near the absolute gate", 3.0, tone(1000.0, 4e-4)},
        {"under the absolute gate", 3.0, tone(1000.0, 1e-4)},
        {"just over 400 ms", 0.41, tone(440.0, 0.2)},
    };
    for (double rate : {11025.0, 44100.0, 48000.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(rate));
            // Built once for both meters: a second call would draw different noise.
            const std::vector<float> x = Signal(c.seconds, rate, c.at);
            const double reference = sounds::MeasureLoudness(x, rate);
            const double own = OwnMeasure(x, rate);
            // Two infinities differ by NaN, which no tolerance accepts, so a fully gated signal is
            // checked for minus infinity by itself.
            if (std::isinf(reference)) {
                EXPECT_TRUE(std::isinf(own) && own < 0) << own;
                continue;
            }
            EXPECT_NEAR(own, reference, kAgreementLu);
        }
    }
}

TEST(Bs1770, AgreesWithLibebur128OnTheProgramsSounds) {
    const char* dir = std::getenv("QUORVEL_SOUNDS_DIR");
    if (!dir)
        GTEST_SKIP() << "the sound files are not built (QUORVEL_SOUNDS_DIR)";
    std::ifstream names(QUORVEL_SOUND_NAMES_FILE);
    int measured = 0;
    for (std::string name; std::getline(names, name);) {
        if (name.empty())
            continue;
        std::ifstream file(std::string(dir) + "/" + name + ".WAV", std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                      std::istreambuf_iterator<char>());
        // A file that is missing or holds no more than the 44-byte header ends the test here.
        ASSERT_GT(bytes.size(), 44u) << name;
        std::vector<float> samples;
        // Through unsigned char, since plain char may be signed: byte 128 becomes 0.0 and 255
        // becomes 1.0.
        for (std::size_t i = 44; i < bytes.size(); ++i)
            samples.push_back((static_cast<unsigned char>(bytes[i]) - 128) / 127.0f);
        if (samples.size() < sounds::MIN_GATED_SECONDS * 11025)
            continue;  // measured by its RMS, no gating to compare
        EXPECT_NEAR(OwnMeasure(samples, 11025.0), sounds::MeasureLoudness(samples, 11025.0),
                    kAgreementLu)
            << name;
        ++measured;
    }
    // Counts only the sounds compared, so an unreadable name list or a clip fallen under the gated
    // length fails here instead of passing unnoticed.
    EXPECT_EQ(measured, 30);
}

}  // namespace
