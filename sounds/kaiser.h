// SPDX-License-Identifier: GPL-3.0-or-later
// The Kaiser window, shared by the generator's decimation filter and the loudness stage's
// true-peak interpolation. Depends on nothing but the standard library.
#pragma once

#include <algorithm>
#include <cmath>

namespace sounds {

// The window at r (-1 to 1 across its width) for the shape parameter beta: 1 at the middle,
// falling towards the edges the faster the larger beta.
inline double KaiserWindow(double r, double beta) {
    // The zeroth-order modified Bessel function by its series, which has converged long before
    // forty terms for the betas of audio filters.
    auto besselI0 = [](double x) {
        double sum = 1.0;
        double term = 1.0;
        for (int k = 1; k < 40; ++k) {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
        }
        return sum;
    };
    return besselI0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / besselI0(beta);
}

}  // namespace sounds
