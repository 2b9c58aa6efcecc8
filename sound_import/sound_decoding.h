// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a class's own sound from a file on the desktop: whatever libsndfile reads, mixed to
// mono and resampled to the program's rate, ready for ShapeSound. (In the browser the browser
// decodes and resamples.)
#pragma once

#include <string>
#include <vector>

#include "sound_import/sound_shaping.h"

namespace soundimport {

struct DecodedSound {
    std::vector<float> samples;  // mono at PROGRAM_RATE, full scale +-1.0
    bool longer = false;         // the file goes on past what its kind can use, left unread
};

// Reads only as much as the kind can use. False with the reason in Italian for a file it cannot
// read or one that holds no samples.
bool DecodeSound(const std::string& path, SoundKind kind, DecodedSound& sound, std::string& error);

// Why a file could not be used, said the same way by the launcher and the program.
extern const char* const READABLE_FORMATS;  // "WAV, FLAC, Ogg, Opus, MP3"

}  // namespace soundimport
