// SPDX-License-Identifier: GPL-3.0-or-later
// The loudness stage: BS.1770 measure through libebur128, gain to a target, look-ahead limiter
// of sample or true peaks, silent gaps, and 8-bit quantisation with triangular dither.
#include "sounds/loudness.h"

#include "sounds/kaiser.h"

#include <ebur128.h>  // in the browser, the stand-in of sounds/bs1770/ (sounds/CMakeLists.txt)

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <memory>
#include <numbers>

namespace sounds {

namespace {

// Gain passes of BringToLoudness; each lands closer once the limiter has had its share.
constexpr int kLoudnessPasses = 5;
constexpr double kLoudnessTolerance = 0.05;  // LU
// The most BringToLoudness adds over the plain scaling to make up for the limiter.
constexpr double kMaxMakeUpDb = 12.0;
// The limiter aims a hair under the ceiling, so that float rounding never lands over it.
constexpr double kCeilingMargin = 1.0 - 1e-6;

struct StateDeleter {
    void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};
using Meter = std::unique_ptr<ebur128_state, StateDeleter>;

double DbToGain(double db) {
    return std::pow(10.0, db / 20.0);
}

bool UsableRate(double rate) {
    return std::isfinite(rate) && rate >= 1.0 && rate <= 2822400.0;
}

double RmsDb(std::span<const float> samples) {
    double sum = 0.0;
    for (float s : samples)
        sum += static_cast<double>(s) * s;
    if (!(sum > 0.0))
        return -HUGE_VAL;
    return 10.0 * std::log10(sum / samples.size());
}

// Fills want[i] with the smallest of need[i..i+window-1], the window running off the end.
std::vector<double> SlidingMinimumAhead(const std::vector<double>& need, std::size_t window) {
    std::vector<double> want(need.size());
    std::deque<std::size_t> candidates;  // indices with rising values, front the smallest
    std::size_t next = 0;
    for (std::size_t i = 0; i < need.size(); ++i) {
        for (; next < need.size() && next < i + window; ++next) {
            while (!candidates.empty() && need[candidates.back()] >= need[next])
                candidates.pop_back();
            candidates.push_back(next);
        }
        while (candidates.front() < i)
            candidates.pop_front();
        want[i] = need[candidates.front()];
    }
    return want;
}

// The 4x oversampling of the true-peak measure: the signal a quarter, a half and three quarters
// of the way from each sample to the next, by a Kaiser-windowed sinc of 2 * kHalfTaps taps.
constexpr int kOversampling = 4;
constexpr int kHalfTaps = 12;
constexpr double kInterpolationBeta = 8.0;
// Rounds of LimitTruePeaks: each pass catches what smoothing the gain let through the one before.
constexpr int kTruePeakRounds = 4;

using Phase = std::array<double, 2 * kHalfTaps>;

// Tap j of phase p weighs sample n + j - kHalfTaps + 1 for the point n + p / kOversampling.
const std::array<Phase, kOversampling - 1>& InterpolationPhases() {
    static const auto phases = [] {
        std::array<Phase, kOversampling - 1> made{};
        for (int p = 1; p < kOversampling; ++p) {
            const double offset = static_cast<double>(p) / kOversampling;
            for (int j = 0; j < 2 * kHalfTaps; ++j) {
                const double t = offset - (j - kHalfTaps + 1);
                made[p - 1][j] = std::sin(std::numbers::pi * t) / (std::numbers::pi * t) *
                                 KaiserWindow(t / kHalfTaps, kInterpolationBeta);
            }
        }
        return made;
    }();
    return phases;
}

// For each sample, the largest magnitude of the signal from it up to the next sample.
std::vector<double> TruePeakEnvelope(std::span<const float> x) {
    const auto& phases = InterpolationPhases();
    const long n = static_cast<long>(x.size());
    std::vector<double> envelope(x.size());
    for (long i = 0; i < n; ++i) {
        double largest = std::fabs(static_cast<double>(x[i]));
        for (const Phase& phase : phases) {
            double value = 0.0;
            for (int j = 0; j < 2 * kHalfTaps; ++j) {
                const long at = i + j - kHalfTaps + 1;
                if (at >= 0 && at < n)
                    value += phase[j] * x[at];
            }
            largest = std::max(largest, std::fabs(value));
        }
        envelope[i] = largest;
    }
    return envelope;
}

double LargestOf(const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

// The limiter: the gain at each sample at or under ceiling / magnitude[i], reached through the
// look-ahead and given back with the release.
void Limit(std::vector<float>& samples, double rate, double ceiling,
           const std::vector<double>& magnitude) {
    std::vector<double> need(samples.size());
    bool any = false;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        need[i] = magnitude[i] > ceiling ? ceiling / magnitude[i] : 1.0;
        any = any || need[i] < 1.0;
    }
    if (!any)
        return;
    const std::size_t ahead = std::max<std::size_t>(
        1, static_cast<std::size_t>(std::lround(LIMITER_LOOKAHEAD_SECONDS * rate)));
    // The gain must be down by a peak's need throughout the look-ahead before it...
    std::vector<double> gain = SlidingMinimumAhead(need, ahead + 1);
    // ...comes back up after it with an exponential release...
    const double recovery = std::exp(std::log(0.01) / (LIMITER_RELEASE_SECONDS * rate));
    for (std::size_t i = 1; i < gain.size(); ++i)
        gain[i] = std::min(gain[i], 1.0 - (1.0 - gain[i - 1]) * recovery);
    // ...and is smoothed by a moving average over the look-ahead. Every value averaged for a
    // sample lies in a window that holds that sample, so none exceeds its need: the average
    // cannot either, and no sample passes the ceiling.
    double sum = gain[0] * (ahead + 1);
    std::vector<double> smooth(gain.size());
    for (std::size_t i = 0; i < gain.size(); ++i) {
        sum += gain[i] - gain[i >= ahead + 1 ? i - ahead - 1 : 0];
        smooth[i] = sum / (ahead + 1);
    }
    // The running sum may drift by a rounding error; the need bounds it exactly.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(samples[i] * std::min(smooth[i], need[i]));
}

// A splitmix64 stream: the dither's own, so that it depends on the seed alone.
class DitherSource {
public:
    explicit DitherSource(std::uint32_t seed) : state_(seed) {}
    double Unit() {
        state_ += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        return static_cast<double>(z >> 11) / 9007199254740992.0;
    }
    // Triangular on (-1, 1) least significant steps: the sum of two uniform draws.
    double Triangular() { return Unit() - Unit(); }

private:
    std::uint64_t state_;
};

}  // namespace

double MeasureLoudness(std::span<const float> samples, double rate) {
    if (!UsableRate(rate))
        return NAN;
    if (samples.size() < MIN_GATED_SECONDS * rate)
        return RmsDb(samples);
    Meter meter(ebur128_init(1, static_cast<unsigned long>(std::lround(rate)), EBUR128_MODE_I));
    if (!meter)
        return NAN;
    // A front channel: BS.1770's weight 1.
    ebur128_set_channel(meter.get(), 0, EBUR128_LEFT);
    if (ebur128_add_frames_float(meter.get(), samples.data(), samples.size()) != EBUR128_SUCCESS)
        return NAN;
    double lufs = -HUGE_VAL;
    if (ebur128_loudness_global(meter.get(), &lufs) != EBUR128_SUCCESS)
        return NAN;
    return lufs;
}

double MeasureTruePeak(std::span<const float> samples) {
    const double peak = LargestOf(TruePeakEnvelope(samples));
    return peak > 0.0 ? 20.0 * std::log10(peak) : -HUGE_VAL;
}

void LimitPeaks(std::vector<float>& samples, double rate, double ceilingDbfs) {
    if (samples.empty() || !UsableRate(rate))
        return;
    std::vector<double> magnitude(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        magnitude[i] = std::fabs(static_cast<double>(samples[i]));
    Limit(samples, rate, DbToGain(ceilingDbfs) * kCeilingMargin, magnitude);
}

void LimitTruePeaks(std::vector<float>& samples, double rate, double ceilingDbtp) {
    if (samples.empty() || !UsableRate(rate))
        return;
    const double ceiling = DbToGain(ceilingDbtp) * kCeilingMargin;
    // The gain moves slowly beside the interpolation's reach, so that a signal scaled by it
    // nearly keeps its peaks in proportion; what gets past one round the next takes down.
    for (int round = 0; round < kTruePeakRounds; ++round) {
        const std::vector<double> envelope = TruePeakEnvelope(samples);
        if (LargestOf(envelope) <= ceiling)
            return;
        Limit(samples, rate, ceiling, envelope);
    }
    // Whatever is left over is a hair: a plain scale takes it away.
    const double left = LargestOf(TruePeakEnvelope(samples));
    if (left > ceiling) {
        for (float& s : samples)
            s = static_cast<float>(s * (ceiling / left));
    }
}

void BringToLoudness(std::vector<float>& samples, double rate, double targetLufs) {
    const double now = MeasureLoudness(samples, rate);
    if (!std::isfinite(now) || !std::isfinite(targetLufs))
        return;
    const std::vector<float> original = samples;
    const double plainDb = targetLufs - now;
    double gainDb = plainDb;
    for (int pass = 0; pass < kLoudnessPasses; ++pass) {
        const double gain = DbToGain(gainDb);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<float>(original[i] * gain);
        LimitTruePeaks(samples, rate, TRUE_PEAK_AIM_DBTP);
        const double reached = MeasureLoudness(samples, rate);
        if (!std::isfinite(reached) || std::fabs(reached - targetLufs) < kLoudnessTolerance)
            return;
        gainDb = std::min(gainDb + targetLufs - reached, plainDb + kMaxMakeUpDb);
    }
}

void SilenceQuietGaps(std::vector<float>& samples, double rate) {
    if (!UsableRate(rate))
        return;
    // Under two and a half steps a sample rounds to within two steps of silence.
    constexpr double kFloor = 2.5 / 127.0;
    constexpr double kFadeSeconds = 0.003;
    const auto shortest = static_cast<std::size_t>(std::ceil(QUIET_GAP_SECONDS * rate));
    const auto fade = std::max<std::size_t>(1, static_cast<std::size_t>(kFadeSeconds * rate));
    const std::size_t n = samples.size();
    for (std::size_t start = 0; start < n;) {
        if (!(std::fabs(samples[start]) < kFloor)) {
            ++start;
            continue;
        }
        std::size_t end = start;
        while (end < n && std::fabs(samples[end]) < kFloor)
            ++end;
        if (end - start >= shortest) {
            // Faded on the sides where the sound goes on, within the gap.
            const std::size_t out = start > 0 ? fade : 0;
            const std::size_t in = end < n ? fade : 0;
            for (std::size_t i = start; i < end; ++i) {
                const std::size_t intoGap = i - start;
                const std::size_t beforeSound = end - 1 - i;
                double g = 0.0;
                if (intoGap < out)
                    g = std::max(g, 0.5 + 0.5 * std::cos(std::numbers::pi * (intoGap + 1) / out));
                if (beforeSound < in)
                    g = std::max(g,
                                 0.5 + 0.5 * std::cos(std::numbers::pi * (beforeSound + 1) / in));
                samples[i] = static_cast<float>(samples[i] * g);
            }
        }
        start = end;
    }
}

std::vector<std::uint8_t> QuantiseToU8(std::span<const float> samples, std::uint32_t seed) {
    constexpr double kFullScale = 127.0;
    const long ceilingCode =
        static_cast<long>(std::floor(kFullScale * DbToGain(PEAK_CEILING_DBFS)));
    DitherSource dither(seed);
    std::vector<std::uint8_t> out(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double noise = dither.Triangular();
        const double x = std::clamp(static_cast<double>(samples[i]), -1.0, 1.0);
        long code = 0;
        if (x != 0.0 && !std::isnan(x)) {
            const long plain = std::lround(std::fabs(x) * kFullScale);
            const long limit = std::max(plain, ceilingCode);
            code = std::clamp(std::lround(x * kFullScale + noise), -limit, limit);
        }
        out[i] = static_cast<std::uint8_t>(128 + code);
    }
    return out;
}

}  // namespace sounds
