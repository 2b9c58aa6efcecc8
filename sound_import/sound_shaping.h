// SPDX-License-Identifier: GPL-3.0-or-later
// Making one of the program's sounds from a class's own material (a teacher's file, a
// recording from the microphone): decoded samples brought to the program's format (8-bit
// unsigned mono at 11025 Hz) and to the loudness of their kind, so that they sit among the other
// sounds as if they had been made with them. Free of any platform: the launcher, the program on
// the desktop and the program in the browser all shape through here, so the same decoded samples
// give the same file everywhere.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "framework/sound_format.h"

namespace soundimport {

constexpr double PROGRAM_RATE = SOUND_RATE;
// The program's preview buffer: an effect longer than this would be heard cut.
constexpr std::size_t MAX_EFFECT_SAMPLES = PREVIEW_BUFFER_BYTES;
// An ambience sets the length of the loop, of every track and of every recording: a short one
// would squeeze the whole score into it.
constexpr std::size_t MAX_AMBIENCE_SAMPLES = 20 * SOUND_RATE;
constexpr std::size_t MIN_AMBIENCE_SAMPLES = 10 * SOUND_RATE;
constexpr double CROSSFADE_SECONDS = 1.0;  // at most; a quarter of a short ambience
// An effect keeps this much of the quiet before its first and after its last sound, faded.
constexpr double SILENCE_DBFS = -50.0;
constexpr double SILENCE_KEPT_SECONDS = 0.02;
constexpr double EFFECT_FADE_SECONDS = 0.02;  // where the length limit cuts an effect

enum class SoundKind { Effect, Ambience };

enum class ShapeOutcome {
    Ready,
    Silent,    // nothing above SILENCE_DBFS (an effect) or under the loudness gate
    TooShort,  // an ambience shorter than MIN_AMBIENCE_SAMPLES
};

struct ShapedSound {
    ShapeOutcome outcome = ShapeOutcome::Silent;
    std::vector<float> samples;  // at PROGRAM_RATE, full scale +-1.0, at the loudness of the kind
    bool cut = false;            // longer than the kind may be: the rest is left out
};

// The shaping after decoding. An effect: its silence before and after trimmed, cut with a fade
// to MAX_EFFECT_SAMPLES. An ambience: refused under MIN_AMBIENCE_SAMPLES, cut to at most
// MAX_AMBIENCE_SAMPLES with a crossfaded loop seam. Then the loudness of its kind. decoded is at
// PROGRAM_RATE, mono, full scale +-1.0; longer tells that the source went on past what was
// decoded.
ShapedSound ShapeSound(std::vector<float> decoded, SoundKind kind, bool longer = false);

// The whole file as the program reads it: the 44-byte header, then the dithered 8-bit samples.
std::vector<std::uint8_t> MakeWavFile(std::span<const float> samples);

// The longest a sound of the kind is kept, in seconds: past it a longer one is cut.
double LongestSeconds(SoundKind kind);

// Seconds with one decimal and a decimal comma, as the Italian messages give a sound's length.
std::string SecondsText(double seconds);

// 8-bit samples as the program plays them (128 silence, 127 full scale) at full scale +-1.0: a
// recording from the microphone on its way into ShapeSound.
std::vector<float> FromU8(std::span<const std::uint8_t> bytes);

}  // namespace soundimport
