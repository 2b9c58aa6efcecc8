// SPDX-License-Identifier: GPL-3.0-or-later
// What the framework offers for a class's own sounds: the microphone while it records, and the
// store that decodes a file and keeps a sound as the class's own (the program's folder on the
// desktop, the browser's storage on the web). The backend serves both; the program decides.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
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

// Where a class's own sounds are made from files and kept. Every failure comes back as false
// with the reason in Italian, and leaves what was kept before as it was.
class CClassSoundStore {
public:
    virtual ~CClassSoundStore() = default;
    // A file the user gave (dropped or chosen) as mono samples at 11025 Hz, full scale +-1.0, at
    // most what an effect can use; longer tells that the file went on past that.
    virtual bool Decode(const std::string& path, std::vector<float>& samples, bool& longer,
                        std::string& error) = 0;
    // The WAV file becomes the sound of base.WAV for the class; the earlier own one is kept
    // aside. notice: what the user must still be told (it is kept only for now), or empty.
    virtual bool Keep(std::string_view base, std::span<const std::uint8_t> wav, std::string& notice,
                      std::string& error) = 0;
    // The program's own sound of base.WAV again; the class's one is kept aside.
    virtual bool Restore(std::string_view base, std::string& error) = 0;
};
