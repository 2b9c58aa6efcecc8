// SPDX-License-Identifier: GPL-3.0-or-later
// The tests' own measures of what a listener hears in a sound file: true peak, hiss, spectra,
// tone against noise and pitch, the onsets of struck sounds. Written apart from the generator's
// code, so that a file is checked by something other than what made it.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

namespace measures {

constexpr double kRate = 11025.0;
constexpr double kPi = std::numbers::pi;

inline double Db(double v) {
    return 20.0 * std::log10(std::max(v, 1e-9));
}

inline double PowerDb(double p) {
    return 10.0 * std::log10(std::max(p, 1e-18));
}

inline std::size_t At(double seconds) {
    return static_cast<std::size_t>(std::max(0.0, seconds) * kRate);
}

// The true peak in dBTP: the samples read four times as densely, the points between them by a
// Hann-windowed sinc 64 samples wide, as a converter reconstructs them.
inline double TruePeakDb(const std::vector<double>& s) {
    constexpr int kHalf = 32;
    const long n = static_cast<long>(s.size());
    double peak = 0.0;
    for (double v : s)
        peak = std::max(peak, std::fabs(v));
    for (int quarter = 1; quarter < 4; ++quarter) {
        std::vector<double> taps;
        for (int j = -kHalf + 1; j <= kHalf; ++j) {
            const double t = quarter / 4.0 - j;
            const double hann = 0.5 + 0.5 * std::cos(kPi * t / kHalf);
            taps.push_back(std::sin(kPi * t) / (kPi * t) * hann);
        }
        for (long i = 0; i < n; ++i) {
            double v = 0.0;
            for (int k = 0; k < 2 * kHalf; ++k) {
                const long at = i + k - kHalf + 1;
                if (at >= 0 && at < n)
                    v += taps[k] * s[at];
            }
            peak = std::max(peak, std::fabs(v));
        }
    }
    return Db(peak);
}

// The share of the file's 20 ms stretches that are hiss alone: every code within two steps of
// 128, and not all of them 128.
inline double HissShare(const std::vector<std::uint8_t>& codes) {
    const std::size_t window = At(0.02);
    std::size_t hiss = 0;
    std::size_t windows = 0;
    for (std::size_t from = 0; from + window <= codes.size(); from += window, ++windows) {
        bool quiet = true;
        bool silent = true;
        for (std::size_t i = from; i < from + window; ++i) {
            quiet = quiet && std::abs(codes[i] - 128) <= 2;
            silent = silent && codes[i] == 128;
        }
        hiss += quiet && !silent;
    }
    return windows ? static_cast<double>(hiss) / windows : 0.0;
}

inline double RmsDb(const std::vector<double>& s, std::size_t from, std::size_t to) {
    to = std::min(to, s.size());
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += s[i] * s[i];
    return PowerDb(sum / std::max<std::size_t>(to > from ? to - from : 0, 1));
}

// RMS in dB of windows `window` seconds long, one every `hop` seconds (one after the other
// unless told).
inline std::vector<double> EnvelopeDb(const std::vector<double>& s, double window,
                                      double hop = 0.0) {
    const std::size_t n = At(window);
    const std::size_t step = std::max<std::size_t>(1, At(hop > 0.0 ? hop : window));
    std::vector<double> e;
    for (std::size_t i = 0; i + n <= s.size(); i += step)
        e.push_back(RmsDb(s, i, i + n));
    return e;
}

// The signal's slope: a first difference, which lifts the highs where a crack or an attack lies.
inline std::vector<double> Slope(const std::vector<double>& s) {
    std::vector<double> d(s.size(), 0.0);
    for (std::size_t i = 1; i < s.size(); ++i)
        d[i] = s[i] - s[i - 1];
    return d;
}

// Onsets (seconds) in an envelope of the given hop: a frame `jumpDb` over the frame `lookBack`
// seconds before it, within `rangeDb` of the loudest frame and at least `gap` seconds after the
// onset before it.
inline std::vector<double> Onsets(const std::vector<double>& envelope, double hop, double lookBack,
                                  double jumpDb, double rangeDb, double gap) {
    const double top = *std::max_element(envelope.begin(), envelope.end());
    const auto back = static_cast<std::size_t>(std::lround(lookBack / hop));
    std::vector<double> onsets;
    for (std::size_t k = 0; k < envelope.size(); ++k) {
        const double before = k >= back ? envelope[k - back] : -200.0;
        const double t = k * hop;
        if (envelope[k] > before + jumpDb && envelope[k] > top - rangeDb &&
            (onsets.empty() || t - onsets.back() >= gap))
            onsets.push_back(t);
    }
    return onsets;
}

// The times (seconds) of the pulses of an envelope of the given hop: its peaks that stand at
// least `swingDb` over the troughs on both sides of them.
inline std::vector<double> Pulses(const std::vector<double>& envelope, double hop, double swingDb) {
    std::vector<double> pulses;
    bool rising = false;
    std::size_t extreme = 0;
    for (std::size_t k = 1; k < envelope.size(); ++k) {
        if (rising) {
            if (envelope[k] > envelope[extreme]) {
                extreme = k;
            } else if (envelope[k] < envelope[extreme] - swingDb) {
                pulses.push_back(extreme * hop);
                rising = false;
                extreme = k;
            }
        } else if (envelope[k] < envelope[extreme]) {
            extreme = k;
        } else if (envelope[k] > envelope[extreme] + swingDb) {
            rising = true;
            extreme = k;
        }
    }
    return pulses;
}

inline double Mean(const std::vector<double>& v) {
    double sum = 0.0;
    for (double x : v)
        sum += x;
    return v.empty() ? 0.0 : sum / v.size();
}

inline double Median(std::vector<double> v) {
    if (v.empty())
        return 0.0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

inline double StandardDeviation(const std::vector<double>& v) {
    const double mean = Mean(v);
    double sum = 0.0;
    for (double x : v)
        sum += (x - mean) * (x - mean);
    return v.size() > 1 ? std::sqrt(sum / (v.size() - 1)) : 0.0;
}

// Standard deviation over mean.
inline double Variation(const std::vector<double>& v) {
    const double mean = Mean(v);
    return mean != 0.0 ? StandardDeviation(v) / mean : 0.0;
}

inline std::vector<double> Differences(const std::vector<double>& v) {
    std::vector<double> d;
    for (std::size_t i = 1; i < v.size(); ++i)
        d.push_back(v[i] - v[i - 1]);
    return d;
}

// The strongest periodicity of a stretch: the normalised autocorrelation's highest peak over the
// lags of fundamentals between loHz and hiHz, refined between lags by a parabola. Its height r is
// the share of the stretch's power that repeats, the tone; 1 - r is noise.
struct Periodicity {
    double r = 0.0;
    double hz = 0.0;
};

inline Periodicity FindPeriodicity(const std::vector<double>& s, std::size_t from,
                                   std::size_t length, double loHz, double hiHz) {
    const auto shortest = static_cast<std::size_t>(kRate / hiHz);
    const auto longest = static_cast<std::size_t>(kRate / loHz) + 1;
    if (from + length + longest + 1 > s.size())
        return {};
    std::vector<double> r(longest + 2, 0.0);
    for (std::size_t lag = shortest - 1; lag <= longest + 1; ++lag) {
        double xy = 0.0, xx = 0.0, yy = 0.0;
        for (std::size_t i = from; i < from + length; ++i) {
            xy += s[i] * s[i + lag];
            xx += s[i] * s[i];
            yy += s[i + lag] * s[i + lag];
        }
        r[lag] = xx > 0.0 && yy > 0.0 ? xy / std::sqrt(xx * yy) : 0.0;
    }
    std::vector<Periodicity> peaks;
    for (std::size_t lag = shortest; lag <= longest; ++lag) {
        if (r[lag] < r[lag - 1] || r[lag] < r[lag + 1])
            continue;
        const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
        const double bend = a - 2.0 * b + c;
        const double shift = bend < 0.0 ? 0.5 * (a - c) / bend : 0.0;
        peaks.push_back({std::min(1.0, b - 0.25 * (a - c) * shift), kRate / (lag + shift)});
    }
    if (peaks.empty())
        return {};
    // A tone repeats at two and three periods as well as at one: its pitch is the shortest lag
    // that repeats nearly as well as the best.
    Periodicity best = *std::max_element(peaks.begin(), peaks.end(),
                                         [](const auto& a, const auto& b) { return a.r < b.r; });
    for (const Periodicity& p : peaks) {
        if (p.r >= best.r - 0.03) {
            best.hz = p.hz;
            break;
        }
    }
    return best;
}

// The mean power spectrum (dB) of a stretch, in bins of kRate / 512 Hz from loHz to hiHz: Hann
// frames of 512 samples, one every 128.
inline std::vector<double> PowerSpectrumDb(const std::vector<double>& s, std::size_t from,
                                           std::size_t to, double loHz, double hiHz) {
    constexpr std::size_t kFrame = 512;
    const auto lo = static_cast<std::size_t>(loHz / kRate * kFrame);
    const auto hi = static_cast<std::size_t>(hiHz / kRate * kFrame);
    std::vector<std::complex<double>> turn(kFrame);
    std::vector<double> hann(kFrame);
    for (std::size_t i = 0; i < kFrame; ++i) {
        turn[i] = std::polar(1.0, -2.0 * kPi * i / kFrame);
        hann[i] = 0.5 - 0.5 * std::cos(2.0 * kPi * i / kFrame);
    }
    std::vector<double> power(hi - lo + 1, 0.0);
    to = std::min(to, s.size());
    for (std::size_t start = from; start + kFrame <= to; start += kFrame / 4) {
        for (std::size_t k = lo; k <= hi; ++k) {
            std::complex<double> sum = 0.0;
            for (std::size_t i = 0; i < kFrame; ++i)
                sum += s[start + i] * hann[i] * turn[k * i % kFrame];
            power[k - lo] += std::norm(sum);
        }
    }
    for (double& p : power)
        p = PowerDb(p);
    return power;
}

inline double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
    const double ma = Mean(a), mb = Mean(b);
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : 0.0;
}

}  // namespace measures
