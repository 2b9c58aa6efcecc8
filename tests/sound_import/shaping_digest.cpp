// SPDX-License-Identifier: GPL-3.0-or-later
// Prints, for a table of decoded inputs made here from fixed formulas, the length and a hash of
// the file the import stage makes of each: built natively and for the browser, the two must
// print the same, so the same decoded samples give the same bytes on both builds.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

#include "sound_import/sound_shaping.h"

namespace {

std::uint64_t Fnv1a(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (std::uint8_t b : bytes)
        hash = (hash ^ b) * 0x100000001B3ULL;
    return hash;
}

// A small generator of its own, so that the noise is the same everywhere.
double Noise(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
}

std::vector<float> Make(double seconds, double (*at)(double, std::uint32_t&)) {
    std::uint32_t state = 12345;
    std::vector<float> x(static_cast<std::size_t>(seconds * soundimport::PROGRAM_RATE));
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(at(i / soundimport::PROGRAM_RATE, state));
    return x;
}

}  // namespace

int main() {
    using soundimport::SoundKind;
    struct Case {
        const char* name;
        SoundKind kind;
        std::vector<float> samples;
    };
    const Case cases[] = {
        {"phrase", SoundKind::Effect,
         Make(2.0,
              [](double t, std::uint32_t& s) {
                  const double voiced =
                      t > 0.5 && t < 1.6 ? 0.3 * std::sin(2 * std::numbers::pi * 3 * t) : 0.0;
                  return voiced * std::sin(2 * std::numbers::pi * 190 * t) + 2e-4 * Noise(s);
              })},
        {"click", SoundKind::Effect,
         Make(0.6,
              [](double t, std::uint32_t&) {
                  return t > 0.3 && t < 0.305 ? 0.7 * std::sin(2 * std::numbers::pi * 2000 * t)
                                              : 0.0;
              })},
        {"long tone", SoundKind::Effect,
         Make(12.0, [](double t,
                       std::uint32_t&) { return 0.4 * std::sin(2 * std::numbers::pi * 440 * t); })},
        {"ambience", SoundKind::Ambience,
         Make(14.0,
              [](double t, std::uint32_t& s) {
                  return 0.05 * Noise(s) + 0.02 * std::sin(2 * std::numbers::pi * 60 * t);
              })},
    };
    for (const Case& c : cases) {
        const soundimport::ShapedSound shaped = soundimport::ShapeSound(c.samples, c.kind);
        const std::vector<std::uint8_t> file = soundimport::MakeWavFile(shaped.samples);
        std::printf("%s: %zu bytes, %016llx\n", c.name, file.size(),
                    static_cast<unsigned long long>(Fnv1a(file)));
    }
    return 0;
}
