// SPDX-License-Identifier: GPL-3.0-or-later
// The BS.1770 measure: K-weighting, gated blocks and the integrated loudness.
#include "sounds/bs1770.h"

#include <cmath>
#include <numbers>
#include <numeric>

namespace sounds {

namespace {

// Turns a stream of mono samples into one gated loudness figure. Start designs the filter and
// clears all state, so it must succeed before the first Add. Add filters each sample into a ring
// of squares and has CloseBlock average that ring once per hop. IntegratedLoudness then gates the
// stored averages without changing them, so it can be read midway and more samples added
// afterwards.
constexpr double kBlockHops = 4;  // a 400 ms block is four 100 ms hops
constexpr double kAbsoluteGateLufs = -70.0;
constexpr double kRelativeGateLu = -10.0;
constexpr double kOffset = -0.691;  // BS.1770's constant between mean square and LUFS

double EnergyOf(double lufs) {
    return std::pow(10.0, (lufs - kOffset) / 10.0);
}

}  // namespace

// The finite test is needed because a NaN rate would pass both comparisons. A refused rate leaves
// the earlier filter and measurements untouched.
bool CBs1770Meter::Start(double rate) {
    if (!std::isfinite(rate) || rate < 1.0 || rate > 2822400.0)
        return false;
    // The K-weighting: a high shelf and a high-pass, each designed for this rate by the bilinear
    // transform, as libebur128 designs them, multiplied into one fourth-order filter.
    double f0 = 1681.974450955533;
    const double gainDb = 3.999843853973347;
    double q = 0.7071752369554196;
    double k = std::tan(std::numbers::pi * f0 / rate);
    const double vh = std::pow(10.0, gainDb / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1.0 + k / q + k * k;
    const double pb[3] = {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0,
                          (vh - vb * k / q + k * k) / a0};
    const double pa[3] = {1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    f0 = 38.13547087602444;
    q = 0.5003270373238773;
    k = std::tan(std::numbers::pi * f0 / rate);
    a0 = 1.0 + k / q + k * k;
    const double rb[3] = {1.0, -2.0, 1.0};
    const double ra[3] = {1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    // Polynomial multiplication: each coefficient sums the products whose indices add up to its
    // own. Both leading denominators are 1, so m_a[0] is 1 and Add need not divide by it.
    m_b[0] = pb[0] * rb[0];
    m_b[1] = pb[0] * rb[1] + pb[1] * rb[0];
    m_b[2] = pb[0] * rb[2] + pb[1] * rb[1] + pb[2] * rb[0];
    m_b[3] = pb[1] * rb[2] + pb[2] * rb[1];
    m_b[4] = pb[2] * rb[2];
    m_a[0] = pa[0] * ra[0];
    m_a[1] = pa[0] * ra[1] + pa[1] * ra[0];
    m_a[2] = pa[0] * ra[2] + pa[1] * ra[1] + pa[2] * ra[0];
    m_a[3] = pa[1] * ra[2] + pa[2] * ra[1];
    m_a[4] = pa[2] * ra[2];
    for (double& v : m_state)
        v = 0.0;
    m_hop = (static_cast<std::size_t>(std::lround(rate)) + 5) / 10;
    m_squares.assign(m_hop * static_cast<std::size_t>(kBlockHops), 0.0);
    m_filled = m_at = m_sinceBlock = 0;
    m_blocks.clear();
    return true;
}

// The filter state and hop counters outlast the call, so a stream may be split at any point.
void CBs1770Meter::Add(std::span<const float> samples) {
    for (float sample : samples) {
        double* v = m_state;
        v[0] = sample - m_a[1] * v[1] - m_a[2] * v[2] - m_a[3] * v[3] - m_a[4] * v[4];
        const double y =
            m_b[0] * v[0] + m_b[1] * v[1] + m_b[2] * v[2] + m_b[3] * v[3] + m_b[4] * v[4];
        // Shifted oldest first; the other order would copy the newest value into every delay.
        v[4] = v[3];
        v[3] = v[2];
        v[2] = v[1];
        v[1] = v[0];
        m_squares[m_at] = y * y;
        m_at = (m_at + 1) % m_squares.size();
        if (m_filled < m_squares.size())
            ++m_filled;
        // At 48 kHz a hop is 4800 samples: the first block closes at sample 19200, the next at
        // 24000.
        if (++m_sinceBlock == m_hop) {
            m_sinceBlock = 0;
            if (m_filled == m_squares.size())
                CloseBlock();
        }
    }
}

void CBs1770Meter::CloseBlock() {
    const double energy = std::accumulate(m_squares.begin(), m_squares.end(), 0.0) /
                          static_cast<double>(m_squares.size());
    if (energy >= EnergyOf(kAbsoluteGateLufs))
        m_blocks.push_back(energy);
}

double CBs1770Meter::IntegratedLoudness() const {
    if (m_blocks.empty())
        return -HUGE_VAL;
    const double ungated = std::accumulate(m_blocks.begin(), m_blocks.end(), 0.0) /
                           static_cast<double>(m_blocks.size());
    // Ten LU down is a tenth of the mean energy. Blocks of 1.0 and 0.01 average 0.505, so the
    // threshold 0.0505 drops the second.
    const double threshold = ungated * std::pow(10.0, kRelativeGateLu / 10.0);
    double sum = 0.0;
    std::size_t count = 0;
    for (double e : m_blocks) {
        if (e >= threshold) {
            sum += e;
            ++count;
        }
    }
    if (count == 0)
        return -HUGE_VAL;
    return 10.0 * std::log10(sum / static_cast<double>(count)) + kOffset;
}

}  // namespace sounds
