// SPDX-License-Identifier: GPL-3.0-or-later
// The shared toolkit of the sound recipes: randomness, curves, filters, mixing and finishing.
#include "sounds/toolkit.h"

#include <BiQuad.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sounds/kaiser.h"
#include "sounds/loudness.h"

namespace sounds {

namespace {

// Builds and shapes sounds as vectors of floats at 44100 Hz and reduces them by four to 11025 Hz
// at the end. Noise, tone and mode generators return new signals; filters, fades and level setters
// rework one in place; the mixers add one signal into another. The filters share one path: a
// design function turns hertz and q into five coefficients, and a fresh STK biquad runs over the
// samples. FinishEffect and FinishAmbience must come last, since functions taking seconds or hertz
// assume the working rate.
constexpr double kPi = std::numbers::pi;

struct Coefficients {
    double b0, b1, b2, a1, a2;
};

// The cookbook biquads, normalised by a0.
Coefficients LowPassCoefficients(double hz, double q, double rate) {
    // The cap at 0.49 of the rate (21609 Hz at the working rate) keeps w below pi, so that alpha
    // stays positive and the filter stable for positive hz and q. The other designs do the same.
    const double w = 2.0 * kPi * std::min(hz, rate * 0.49) / rate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double c = std::cos(w);
    const double a0 = 1.0 + alpha;
    return {(1.0 - c) / 2.0 / a0, (1.0 - c) / a0, (1.0 - c) / 2.0 / a0, -2.0 * c / a0,
            (1.0 - alpha) / a0};
}

Coefficients HighPassCoefficients(double hz, double q, double rate) {
    const double w = 2.0 * kPi * std::min(hz, rate * 0.49) / rate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double c = std::cos(w);
    const double a0 = 1.0 + alpha;
    return {(1.0 + c) / 2.0 / a0, -(1.0 + c) / a0, (1.0 + c) / 2.0 / a0, -2.0 * c / a0,
            (1.0 - alpha) / a0};
}

// Band-pass with a peak gain of 1.
Coefficients BandPassCoefficients(double hz, double q, double rate) {
    const double w = 2.0 * kPi * std::min(hz, rate * 0.49) / rate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double c = std::cos(w);
    const double a0 = 1.0 + alpha;
    return {alpha / a0, 0.0, -alpha / a0, -2.0 * c / a0, (1.0 - alpha) / a0};
}

Coefficients PeakCoefficients(double hz, double q, double gainDb, double rate) {
    // Divided by 40, not 20, because the gain at the centre is a squared: alpha is multiplied by a
    // above and divided by it below. For 6 dB, a is about 1.41 and the gain about 2.
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w = 2.0 * kPi * std::min(hz, rate * 0.49) / rate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double c = std::cos(w);
    const double a0 = 1.0 + alpha / a;
    return {(1.0 + alpha * a) / a0, -2.0 * c / a0, (1.0 - alpha * a) / a0, -2.0 * c / a0,
            (1.0 - alpha / a) / a0};
}

// An all-pass: flat in level, turning the phase through the given frequency.
Coefficients AllPassCoefficients(double hz, double q, double rate) {
    const double w = 2.0 * kPi * std::min(hz, rate * 0.49) / rate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double c = std::cos(w);
    const double a0 = 1.0 + alpha;
    // The numerator is the denominator's coefficients in reverse order, which makes the gain 1 at
    // all frequencies.
    return {(1.0 - alpha) / a0, -2.0 * c / a0, 1.0, -2.0 * c / a0, (1.0 - alpha) / a0};
}

void SetBiQuad(stk::BiQuad& f, const Coefficients& k) {
    f.setCoefficients(k.b0, k.b1, k.b2, k.a1, k.a2);
}

void RunFilter(Signal& x, const Coefficients& k) {
    stk::BiQuad f;
    SetBiQuad(f, k);
    for (float& s : x)
        s = static_cast<float>(f.tick(s));
}

// A filter whose coefficients follow a curve, recomputed every few samples.
template <typename Design>
void RunSwept(Signal& x, const Curve& hz, Design design) {
    // Sixteen samples are about 0.36 ms, so the coefficients move in small steps. One filter lives
    // through the loop, and its history carries over each change.
    constexpr std::size_t kStep = 16;
    stk::BiQuad f;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (i % kStep == 0)
            SetBiQuad(f, design(hz.At(Seconds(i))));
        x[i] = static_cast<float>(f.tick(x[i]));
    }
}

// Kaiser-windowed sinc low-pass for the 4:1 reduction: about 70 dB down above 5.3 kHz, flat to
// about 4.5 kHz, so nothing folds back audibly below the file rate's Nyquist limit.
std::vector<double> DecimationTaps() {
    constexpr int kTaps = 255;
    constexpr double kCutoff = 4900.0 / kWorkRate;
    constexpr double kBeta = 7.0;
    std::vector<double> taps(kTaps);
    const double mid = (kTaps - 1) / 2.0;
    double sum = 0.0;
    for (int n = 0; n < kTaps; ++n) {
        const double t = n - mid;
        const double sinc =
            t == 0.0 ? 2.0 * kCutoff : std::sin(2.0 * kPi * kCutoff * t) / (kPi * t);
        taps[n] = sinc * KaiserWindow(t / mid, kBeta);
        sum += taps[n];
    }
    for (double& tap : taps)
        tap /= sum;
    return taps;
}

// Filters and keeps every fourth sample. A circular signal is read around its end, so that the
// result still loops.
Signal Decimate(const Signal& x, bool circular) {
    static const std::vector<double> taps = DecimationTaps();
    const long half = static_cast<long>(taps.size() / 2);
    const long n = static_cast<long>(x.size());
    Signal out(x.size() / kDecimation);
    for (std::size_t o = 0; o < out.size(); ++o) {
        const long centre = static_cast<long>(o) * kDecimation;
        double acc = 0.0;
        for (long k = 0; k < static_cast<long>(taps.size()); ++k) {
            // The taps are centred on the sample kept. For o = 1 the centre is 4 and the reads run
            // from -123 to 131; in a loop of 44100 samples, -123 becomes 43977. A single wrap is
            // enough for loops of 127 samples or more. Without wrapping, places outside the signal
            // count as silence.
            long i = centre + k - half;
            if (i < 0 || i >= n) {
                if (!circular)
                    continue;
                i = i < 0 ? i + n : i - n;
            }
            acc += taps[k] * x[i];
        }
        out[o] = static_cast<float>(acc);
    }
    return out;
}

void RemoveMeanUnderWindow(Signal& x) {
    // Subtracts the mean shaped like a Hann window, so the fades at both ends stay untouched.
    if (x.size() < 3)
        return;
    double sum = 0.0;
    double weight = 0.0;
    std::vector<double> w(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        // The divisor brings the window to zero at both ends. Three samples give weights 0, 1, 0;
        // two would give 0, 0 and a division by zero below, hence the early return.
        w[i] = 0.5 - 0.5 * std::cos(2.0 * kPi * i / (x.size() - 1));
        sum += x[i];
        weight += w[i];
    }
    const double c = sum / weight;
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(x[i] - c * w[i]);
}

}  // namespace

std::size_t Samples(double seconds) {
    return static_cast<std::size_t>(std::max(0.0, std::round(seconds * kWorkRate)));
}

double Seconds(std::size_t samples) {
    return static_cast<double>(samples) / kWorkRate;
}

Signal Silence(double seconds) {
    return Signal(Samples(seconds), 0.0f);
}

Rng::Rng(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ULL + 0x2545F4914F6CDD1DULL) {
    // Zero is the one state that the shifts and xors can never leave.
    if (state_ == 0)
        state_ = 1;
}

std::uint64_t Rng::Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1DULL;
}

double Rng::Uniform(double lo, double hi) {
    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53, so unit can
    // reach 0 but not 1.
    const double unit = static_cast<double>(Next() >> 11) / 9007199254740992.0;
    return lo + (hi - lo) * unit;
}

double Rng::Bipolar() {
    return Uniform(-1.0, 1.0);
}

int Rng::Int(int lo, int hi) {
    // hi must not lie below lo, as the width of the range is the divisor. Int(2, 5) has width 4:
    // remainders 0 to 3 give 2 to 5.
    return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hi - lo + 1));
}

Curve::Curve(std::initializer_list<std::pair<double, double>> points) : points_(points) {}

Curve::Curve(std::vector<std::pair<double, double>> points) : points_(std::move(points)) {}

// The points must be in ascending order of time, since the bisection relies on it. Between {0,
// 100} and {2, 200}, a time of 0.5 gives 100 + 100 * 0.5 / 2 = 125. Two inner points at the same
// time make a jump, and at that very time the later one counts.
double Curve::At(double seconds) const {
    if (points_.empty())
        return 0.0;
    if (seconds <= points_.front().first)
        return points_.front().second;
    if (seconds >= points_.back().first)
        return points_.back().second;
    // Long curves (speech, sweeps) are read every sample: find the segment by bisection.
    const auto after =
        std::upper_bound(points_.begin(), points_.end(), seconds,
                         [](double t, const std::pair<double, double>& p) { return t < p.first; });
    const auto& [t1, v1] = *after;
    const auto& [t0, v0] = *(after - 1);
    if (t1 <= t0)
        return v1;
    return v0 + (v1 - v0) * (seconds - t0) / (t1 - t0);
}

Signal WhiteNoise(double seconds, Rng& rng) {
    Signal x(Samples(seconds));
    for (float& s : x)
        s = static_cast<float>(rng.Bipolar());
    return x;
}

Signal BrownishNoise(double seconds, Rng& rng, double cornerHz) {
    Signal x = WhiteNoise(seconds, rng);
    const double a = std::exp(-2.0 * kPi * cornerHz / kWorkRate);
    double y = 0.0;
    for (float& s : x) {
        y = a * y + (1.0 - a) * s;
        s = static_cast<float>(y);
    }
    const double rms = Rms(x);
    if (rms > 0.0)
        Scale(x, 0.5 / rms);
    return x;
}

void MixInto(Signal& dst, const Signal& src, double atSeconds, double gain) {
    // dst grows to hold the end of src and is never shortened. At -0.01 s the start is -441: the
    // first 441 samples of src are skipped and the rest begin at 0.
    const long start = static_cast<long>(std::lround(atSeconds * kWorkRate));
    const long end = start + static_cast<long>(src.size());
    if (end > static_cast<long>(dst.size()))
        dst.resize(end, 0.0f);
    for (std::size_t i = 0; i < src.size(); ++i) {
        const long at = start + static_cast<long>(i);
        if (at >= 0)
            dst[at] += static_cast<float>(src[i] * gain);
    }
}

void MixCircular(Signal& dst, const Signal& src, double atSeconds, double gain) {
    if (dst.empty())
        return;
    const long n = static_cast<long>(dst.size());
    const long start = static_cast<long>(std::lround(atSeconds * kWorkRate));
    for (std::size_t i = 0; i < src.size(); ++i) {
        // In C++ % keeps the sign of a negative number, hence n is added and the remainder taken
        // again: with n = 100, -30 becomes 70. A src longer than the loop adds onto itself.
        const long at = (((start + static_cast<long>(i)) % n) + n) % n;
        dst[at] += static_cast<float>(src[i] * gain);
    }
}

void Scale(Signal& x, double gain) {
    for (float& s : x)
        s = static_cast<float>(s * gain);
}

void ApplyCurve(Signal& x, const Curve& gain) {
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(x[i] * gain.At(Seconds(i)));
}

void FadeIn(Signal& x, double seconds) {
    const std::size_t n = std::min(x.size(), Samples(seconds));
    for (std::size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(x[i] * std::sin(0.5 * kPi * i / n));
}

void FadeOut(Signal& x, double seconds) {
    const std::size_t n = std::min(x.size(), Samples(seconds));
    for (std::size_t i = 0; i < n; ++i) {
        const double g = std::cos(0.5 * kPi * (i + 1) / n);
        x[x.size() - n + i] = static_cast<float>(x[x.size() - n + i] * g * g);
    }
}

void Truncate(Signal& x, double seconds) {
    x.resize(std::min(x.size(), Samples(seconds)));
}

void LowPass(Signal& x, double hz, double q) {
    RunFilter(x, LowPassCoefficients(hz, q, kWorkRate));
}

void HighPass(Signal& x, double hz, double q) {
    RunFilter(x, HighPassCoefficients(hz, q, kWorkRate));
}

void BandPass(Signal& x, double hz, double q) {
    RunFilter(x, BandPassCoefficients(hz, q, kWorkRate));
}

void LowPassLoop(Signal& x, double hz) {
    // One pass over the loop settles the filter; the second pass is kept.
    Signal twice(x);
    // The second copy enters the filter with the history left by the loop's end, as it would on
    // repeating, so the seam stays continuous.
    twice.insert(twice.end(), x.begin(), x.end());
    LowPass(twice, hz);
    std::copy(twice.begin() + static_cast<long>(x.size()), twice.end(), x.begin());
}

void AllPass(Signal& x, double hz, double q) {
    RunFilter(x, AllPassCoefficients(hz, q, kWorkRate));
}

void PeakEq(Signal& x, double hz, double q, double gainDb) {
    RunFilter(x, PeakCoefficients(hz, q, gainDb, kWorkRate));
}

void SweptBandPass(Signal& x, const Curve& hz, double q) {
    RunSwept(x, hz, [q](double f) { return BandPassCoefficients(f, q, kWorkRate); });
}

void SweptLowPass(Signal& x, const Curve& hz, double q) {
    RunSwept(x, hz, [q](double f) { return LowPassCoefficients(f, q, kWorkRate); });
}

Signal Varispeed(const Signal& x, const Curve& speed) {
    Signal out;
    out.reserve(x.size());
    double pos = 0.0;
    // Interpolation reads i + 1, so the loop stops short of the last sample; an empty or
    // one-sample x gives an empty result.
    while (pos + 1.0 < static_cast<double>(x.size())) {
        const std::size_t i = static_cast<std::size_t>(pos);
        const double f = pos - i;
        out.push_back(static_cast<float>(x[i] * (1.0 - f) + x[i + 1] * f));
        // The curve is read at the output's time, not the source's. The floor of 0.01 keeps pos
        // moving, so that a zero or negative speed cannot hang the loop.
        pos += std::max(0.01, speed.At(Seconds(out.size())));
    }
    return out;
}

Signal Respeed(const Signal& x, double speed) {
    return Varispeed(x, Curve{{0.0, speed}});
}

float Peak(const Signal& x) {
    float peak = 0.0f;
    for (float s : x)
        peak = std::max(peak, std::fabs(s));
    return peak;
}

double Rms(const Signal& x) {
    if (x.empty())
        return 0.0;
    double sum = 0.0;
    for (float s : x)
        sum += static_cast<double>(s) * s;
    return std::sqrt(sum / x.size());
}

double RmsDb(const Signal& x) {
    // The floor turns silence into -180 dB instead of minus infinity.
    return 20.0 * std::log10(std::max(Rms(x), 1e-9));
}

void SetRms(Signal& x, double rms) {
    const double now = Rms(x);
    if (now > 0.0)
        Scale(x, rms / now);
}

void SetPeak(Signal& x, double peak) {
    const float now = Peak(x);
    if (now > 0.0f)
        Scale(x, peak / now);
}

void TrimLeading(Signal& x, double belowPeakDb) {
    // 40 dB gives a threshold of 0.01 of the peak. In a silent signal the threshold is 0, no
    // sample lies below it and nothing is cut.
    const double threshold = Peak(x) * std::pow(10.0, -belowPeakDb / 20.0);
    std::size_t first = 0;
    while (first < x.size() && std::fabs(x[first]) < threshold)
        ++first;
    const std::size_t keep = Samples(0.001);
    first = first > keep ? first - keep : 0;
    x.erase(x.begin(), x.begin() + static_cast<long>(first));
}

Signal Modes(const std::vector<Mode>& modes, double seconds) {
    Signal x(Samples(seconds), 0.0f);
    for (const Mode& m : modes) {
        if (m.hz >= kWorkRate * 0.45)
            continue;
        // A recursive oscillator: cheap and exact enough for a few seconds.
        const double w = 2.0 * kPi * m.hz / kWorkRate;
        // The factor per sample that brings the level to 0.001 (-60 dB) after decay seconds; decay
        // must be above zero.
        const double r = std::exp(std::log(0.001) / (m.decay * kWorkRate));
        const double k = 2.0 * r * std::cos(w);
        double y1 = 0.0;
        // Set as the sine two samples before the start, so with y1 = 0 the first output is gain *
        // r * sin(w) and the partial grows out of silence.
        double y2 = -m.gain * std::sin(w) / r;
        for (float& s : x) {
            const double y = k * y1 - r * r * y2;
            y2 = y1;
            y1 = y;
            s = static_cast<float>(s + y);
        }
    }
    return x;
}

Signal Tone(const Curve& hz, const Curve& amplitude, double seconds, double vibratoHz,
            double vibratoDepth, double secondHarmonic) {
    Signal x(Samples(seconds));
    double phase = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = Seconds(i);
        const double f = hz.At(t) * (1.0 + vibratoDepth * std::sin(2.0 * kPi * vibratoHz * t));
        // The phase is summed step by step, so a change of pitch bends the wave; computing sin(2
        // pi f t) from a moving f would make it jump.
        phase += 2.0 * kPi * f / kWorkRate;
        // One subtraction is enough while f stays below the working rate. A whole turn changes
        // neither the sine nor its second harmonic.
        if (phase > 2.0 * kPi)
            phase -= 2.0 * kPi;
        const double y = std::sin(phase) + secondHarmonic * std::sin(2.0 * phase);
        x[i] = static_cast<float>(y * amplitude.At(t));
    }
    return x;
}

Signal NoiseBurst(double seconds, double decay, Rng& rng) {
    Signal x = WhiteNoise(seconds, rng);
    const double r = std::exp(std::log(0.001) / (decay * kWorkRate));
    double g = 1.0;
    for (float& s : x) {
        s = static_cast<float>(s * g);
        g *= r;
    }
    return x;
}

void SoftClip(Signal& x, double drive) {
    // Dividing by tanh(drive) maps an input of 1 back to 1, so drive must not be 0. With a drive
    // of 2, 0.5 rises to about 0.79 and no input gets past about 1.04.
    const double norm = std::tanh(drive);
    for (float& s : x)
        s = static_cast<float>(std::tanh(drive * s) / norm);
}

Signal FinishEffect(const Signal& work) {
    constexpr double kMaxSeconds = 5.9;
    Signal x = work;
    TrimLeading(x, 40.0);
    Signal y = Decimate(x, false);
    // The recipe's own decay leads into this; the last few milliseconds are true silence.
    const std::size_t maxLength = static_cast<std::size_t>(kMaxSeconds * kFileRate);
    if (y.size() > maxLength)
        y.resize(maxLength);
    // Drop the tail below -40 dB, then fade over what follows it, so the fade never dims the
    // sound's last event; the last few milliseconds are true silence.
    const float peak = Peak(y);
    std::size_t end = y.size();
    while (end > 0 && std::fabs(y[end - 1]) < peak * 0.01f)
        --end;
    const std::size_t silentTail = kFileRate / 200;
    const std::size_t fade = kFileRate / 20;
    // Adds room for the fade (551 samples, 50 ms) and the silence (55, 5 ms): an end at 10000
    // gives 10606. A short sound is padded with zeros to half a second; at the upper limit the
    // fade may fall on the sound itself.
    y.resize(std::clamp<std::size_t>(end + fade + silentTail, kFileRate / 2, maxLength));
    // A DC blocker: second-order high-pass at 30 Hz.
    RunFilter(y, HighPassCoefficients(30.0, 0.707, kFileRate));
    for (std::size_t i = 0; i < y.size(); ++i) {
        const std::size_t fromEnd = y.size() - 1 - i;
        double g = 1.0;
        if (fromEnd < silentTail)
            g = 0.0;
        else if (fromEnd < silentTail + fade)
            g = std::sin(0.5 * kPi * (fromEnd - silentTail) / fade);
        if (i < kFileRate / 500)
            g *= std::sin(0.5 * kPi * i / (kFileRate / 500));
        y[i] = static_cast<float>(y[i] * g * g);
    }
    // Comes after the fades, which can shift the mean again. The window is small but not zero
    // inside the silent tail, which is why the tail is cleared afterwards.
    RemoveMeanUnderWindow(y);
    // Exact zeros, which the dither leaves at silence.
    std::fill(y.end() - static_cast<long>(silentTail), y.end(), 0.0f);
    BringToLoudness(y, kFileRate, EFFECT_LOUDNESS_LUFS);
    SilenceQuietGaps(y, kFileRate);
    return y;
}

Signal FinishAmbience(const Signal& loop) {
    // Nothing is trimmed, faded or high-passed here, since that would treat the loop's start and
    // end differently and open the seam. Subtracting one constant shifts both sides alike.
    Signal y = Decimate(loop, true);
    double mean = 0.0;
    for (float s : y)
        mean += s;
    mean /= std::max<std::size_t>(y.size(), 1);
    for (float& s : y)
        s = static_cast<float>(s - mean);
    // Twelve LU under the effects, an ambience's peaks lie far under the ceiling: the limiter,
    // which does not wrap around the loop, has nothing to do and the seam stays as it was.
    BringToLoudness(y, kFileRate, AMBIENCE_LOUDNESS_LUFS);
    return y;
}

}  // namespace sounds
