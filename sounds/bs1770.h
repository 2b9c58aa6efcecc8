// SPDX-License-Identifier: GPL-3.0-or-later
// Integrated loudness after ITU-R BS.1770, written here so that the loudness stage can run where
// libebur128 is not built (the browser). It follows libebur128's integrated mode step for step
// (the K-weighting designed for the rate, 400 ms blocks every 100 ms, the absolute gate at
// -70 LUFS and the relative gate 10 LU under the ungated level), so the two agree to far below
// 0.1 LU; the tests compare them on the program's sounds and on a table of signals.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace sounds {

class CBs1770Meter {
public:
    // False when the rate is not one the measure takes.
    bool Start(double rate);
    // Mono samples at full scale +-1.0, with the weight of a front channel (1).
    void Add(std::span<const float> samples);
    // In LUFS; -HUGE_VAL when no block rose over the absolute gate.
    double IntegratedLoudness() const;

private:
    void CloseBlock();

    double m_b[5] = {};
    double m_a[5] = {};
    double m_state[5] = {};
    std::size_t m_hop = 0;          // samples in 100 ms
    std::vector<double> m_squares;  // of the weighted samples, the last 400 ms as a ring
    std::size_t m_filled = 0;       // samples in the ring so far, up to its size
    std::size_t m_at = 0;           // where the next sample goes in the ring
    std::size_t m_sinceBlock = 0;   // samples since the last block was closed
    std::vector<double> m_blocks;   // mean squares of the blocks over the absolute gate
};

}  // namespace sounds
