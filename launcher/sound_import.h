// Making one of the program's sounds from a teacher's own file: whatever libsndfile reads,
// brought to the program's format (8-bit unsigned mono at 11025 Hz) and to the loudness of its
// kind, so that it sits among the other sounds as if it had been made with them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace launcher {

constexpr double PROGRAM_RATE = 11025.0;
// The program's preview buffer: an effect longer than this would be heard cut.
constexpr std::size_t MAX_EFFECT_SAMPLES = 65798;
// An ambience sets the length of the loop, of every track and of every recording.
constexpr std::size_t MAX_AMBIENCE_SAMPLES = 20 * 11025;
constexpr double CROSSFADE_SECONDS = 1.0;  // at most; a quarter of a short ambience
constexpr double EFFECT_FADE_SECONDS = 0.02;
// An effect starts this long before its first sound above ONSET_DB under its peak.
constexpr double ONSET_DB = -40.0;
constexpr double ONSET_LEAD_SECONDS = 0.005;

enum class SoundKind { Effect, Ambience };

// Reads the file, mixes it to mono, removes DC and resamples it to PROGRAM_RATE, full scale
// +-1.0. Reads only as much as the kind can use. False with a line in error for a file it cannot
// read or one that holds no samples.
bool DecodeSound(const std::string& path, SoundKind kind, std::vector<float>& samples,
                 std::string& error);

// The shaping after decoding, in place: an effect trimmed of its leading silence and cut with a
// fade; an ambience cut with a crossfaded loop seam; then the loudness of its kind. Empty when
// nothing but silence is left.
void ShapeSound(std::vector<float>& samples, SoundKind kind);

// The whole file as the program reads it: the 44-byte header, then the samples.
std::vector<std::uint8_t> MakeWavFile(const std::vector<float>& samples);

}  // namespace launcher
