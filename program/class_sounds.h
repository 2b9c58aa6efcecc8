// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program keeps a class's own sounds: the store that decodes a file and keeps a sound
// as the class's own (the class folder on the desktop, the browser's storage on the web).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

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
