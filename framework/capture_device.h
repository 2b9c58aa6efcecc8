// SPDX-License-Identifier: GPL-3.0-or-later
// The microphone, as the framework offers it: what a backend records from the default input
// device while the device lives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The default microphone, open while it lives: 8-bit unsigned mono at 11025 Hz, 128 silence.
// The backend posts WM_CAPTURE whenever it has recorded more, so a modal loop waiting for input
// wakes to show it. Thread safety: Take is called from the user-interface thread only; the
// recording runs on the backend's own thread.
class CCaptureDevice {
public:
    virtual ~CCaptureDevice() = default;
    // Moves what was recorded since the last call to the end of into.
    virtual void Take(std::vector<std::uint8_t>& into) = 0;
    // The reason the recording stopped by itself (the device went away), empty while it runs.
    virtual std::string Failure() const { return {}; }
};
