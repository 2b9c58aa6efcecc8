// SPDX-License-Identifier: GPL-3.0-or-later
// The shaping of a class's own sound after decoding, and the loudness stage that makes the
// program's own sounds.
#include "sound_import/sound_shaping.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "audio/wav_format.h"
#include "sound_import/dc_filter.h"
#include "sounds/loudness.h"

namespace soundimport {

namespace {

constexpr std::uint32_t kDitherSeed = 0x51ED;

std::size_t Seconds(double seconds) {
    return static_cast<std::size_t>(std::lround(seconds * PROGRAM_RATE));
}

// A raised-cosine gain from 0 to 1 over count samples, the first sample and the last under it.
double FadeIn(std::size_t i, std::size_t count) {
    return 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i + 1) / (count + 1));
}

void FadeEdges(std::vector<float>& samples, std::size_t in, std::size_t out) {
    in = std::min(in, samples.size());
    out = std::min(out, samples.size());
    for (std::size_t i = 0; i < in; ++i)
        samples[i] *= static_cast<float>(FadeIn(i, in));
    for (std::size_t i = 0; i < out; ++i)
        samples[samples.size() - 1 - i] *= static_cast<float>(FadeIn(i, out));
}

// Keeps SILENCE_KEPT_SECONDS of the quiet on each side of what rises above SILENCE_DBFS, faded
// so that the noise the loudness stage may raise starts and ends softly. False when nothing
// rises above it.
bool TrimSilence(std::vector<float>& samples) {
    const float threshold = static_cast<float>(std::pow(10.0, SILENCE_DBFS / 20.0));
    const auto loud = [threshold](float s) { return std::fabs(s) >= threshold; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    if (first == samples.end())
        return false;
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
    const auto keep = static_cast<std::ptrdiff_t>(Seconds(SILENCE_KEPT_SECONDS));
    const std::ptrdiff_t lead = std::min(keep, first - samples.begin());
    const std::ptrdiff_t tail = std::min(keep, samples.end() - last);
    samples.erase(last + tail, samples.end());
    samples.erase(samples.begin(), first - lead);
    FadeEdges(samples, static_cast<std::size_t>(lead), static_cast<std::size_t>(tail));
    return true;
}

// Returns whether anything was left out.
bool LimitEffect(std::vector<float>& samples) {
    if (samples.size() <= MAX_EFFECT_SAMPLES)
        return false;
    samples.resize(MAX_EFFECT_SAMPLES);
    FadeEdges(samples, 0, Seconds(EFFECT_FADE_SECONDS));
    return true;
}

// The end of the loop runs on into what follows it in the source; that material is faded out
// over the loop's first samples while they fade in, so the wrap joins two samples that followed
// each other. Returns whether anything was left out.
bool LoopAmbience(std::vector<float>& samples) {
    const std::size_t cross = std::min(Seconds(CROSSFADE_SECONDS), samples.size() / 4);
    const std::size_t length = std::min(MAX_AMBIENCE_SAMPLES, samples.size() - cross);
    for (std::size_t i = 0; i < cross; ++i) {
        const double angle = std::numbers::pi / 2.0 * (i + 0.5) / cross;
        samples[i] = static_cast<float>(samples[i] * std::sin(angle) +
                                        samples[length + i] * std::cos(angle));
    }
    const bool cut = samples.size() > length + cross;
    samples.resize(length);
    return cut;
}

}  // namespace

ShapedSound ShapeSound(std::vector<float> decoded, SoundKind kind, bool longer) {
    ShapedSound shaped;
    RemoveDc(decoded, PROGRAM_RATE);
    if (kind == SoundKind::Effect) {
        if (!TrimSilence(decoded))
            return shaped;
        shaped.cut = LimitEffect(decoded) || longer;
    } else {
        if (decoded.size() < MIN_AMBIENCE_SAMPLES && !longer) {
            shaped.outcome = ShapeOutcome::TooShort;
            return shaped;
        }
        shaped.cut = LoopAmbience(decoded) || longer;
    }
    // Under the measure's gate there is nothing to bring up but noise.
    if (!std::isfinite(sounds::MeasureLoudness(decoded, PROGRAM_RATE)))
        return shaped;
    sounds::BringToLoudness(
        decoded, PROGRAM_RATE,
        kind == SoundKind::Effect ? sounds::EFFECT_LOUDNESS_LUFS : sounds::AMBIENCE_LOUDNESS_LUFS);
    shaped.outcome = ShapeOutcome::Ready;
    shaped.samples = std::move(decoded);
    return shaped;
}

std::vector<std::uint8_t> MakeWavFile(std::span<const float> samples) {
    const std::vector<std::uint8_t> bytes = sounds::QuantiseToU8(samples, kDitherSeed);
    std::vector<std::uint8_t> file(WAV_HEADER_BYTES);
    BuildWavHeader(static_cast<std::uint32_t>(bytes.size()),
                   static_cast<std::uint32_t>(PROGRAM_RATE),
                   std::span<std::uint8_t, WAV_HEADER_BYTES>(file.data(), WAV_HEADER_BYTES));
    file.insert(file.end(), bytes.begin(), bytes.end());
    return file;
}

double LongestSeconds(SoundKind kind) {
    return (kind == SoundKind::Ambience ? MAX_AMBIENCE_SAMPLES : MAX_EFFECT_SAMPLES) / PROGRAM_RATE;
}

std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    std::string shown = text;
    std::replace(shown.begin(), shown.end(), '.', ',');
    return shown;
}

std::vector<float> FromU8(std::span<const std::uint8_t> bytes) {
    std::vector<float> samples(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        samples[i] = static_cast<float>((static_cast<int>(bytes[i]) - 128) / 127.0);
    return samples;
}

}  // namespace soundimport
