// SPDX-License-Identifier: GPL-3.0-or-later
// The offset a microphone or a file may carry, taken out before anything measures or resamples
// the sound.
#pragma once

#include <vector>

namespace soundimport {

// A one-pole high-pass at a few hertz that starts settled on the first sample, so a constant
// offset is gone from the first sample on. In place.
void RemoveDc(std::vector<float>& samples, double rate);

}  // namespace soundimport
