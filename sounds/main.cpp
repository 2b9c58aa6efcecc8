// SPDX-License-Identifier: GPL-3.0-or-later
// The sound generator: writes the program's 30 WAV files into a folder, or one of them, and
// prints the table of their levels for the documentation.
//
//   quorvel_sounds FOLDER [--only NAME] [--report]
#include <Stk.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "audio/wav_format.h"
#include "sounds/loudness.h"
#include "sounds/recipes.h"

namespace {

// Turns the table of recipes into 8-bit WAV files. The arguments are parsed, the font player
// opened and STK's sample rate set; then each chosen entry goes through one chain: make the
// signal, finish it as an effect or an ambience, quantise it to bytes, write it and, if asked,
// measure it. The report measures the same bytes that were written. Sounds are handled one at a
// time, and the first failure ends the run, leaving the files already written.
constexpr const char* kFontFolder = "/usr/share/sounds/sf2";

struct Options {
    std::string folder;
    std::string only;
    bool report = false;
};

// The argument after --only is taken whatever it holds; with nothing after it, --only falls
// through to the failure branch. An unknown option or a second folder fails there too.
bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--report") == 0)
            options.report = true;
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            options.only = argv[++i];
        else if (argv[i][0] != '-' && options.folder.empty())
            options.folder = argv[i];
        else
            return false;
    }
    return !options.folder.empty();
}

bool WriteWav(const std::string& path, const std::vector<std::uint8_t>& samples) {
    WavHeader header;
    BuildWavHeader(static_cast<std::uint32_t>(samples.size()), sounds::kFileRate, header);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(header.data()), header.size());
    out.write(reinterpret_cast<const char*>(samples.data()),
              static_cast<std::streamsize>(samples.size()));
    // Closing flushes the buffered bytes, so a full disk shows in the stream's state before it is
    // tested; a failed open leaves that state failed as well.
    out.close();
    return static_cast<bool>(out);
}

// The dither's seed, from the file's name alone, so that a sound made on its own is byte for
// byte the one of a full run (FNV-1a).
std::uint32_t DitherSeed(const char* name) {
    std::uint32_t hash = 2166136261u;
    // The cast stops bytes above 127 from being sign-extended where char is signed, which would
    // change the seed.
    for (const char* c = name; *c; ++c)
        hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
    return hash;
}

// Levels as the file holds them: deviation from 128, full scale 127.
void PrintReportLine(const sounds::SoundEntry& entry, const std::vector<std::uint8_t>& samples) {
    std::vector<float> values(samples.size());
    double peak = 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // 128 gives 0 and 255 gives 1.0, but 0 gives -128/127, about -1.008, so a peak can read
        // 0.1 dBFS.
        const double v = (static_cast<int>(samples[i]) - 128) / 127.0;
        values[i] = static_cast<float>(v);
        peak = std::max(peak, std::fabs(v));
        sum += v * v;
    }
    // The divisor is at least 1, so an empty sound gives an RMS of 0 instead of 0/0.
    const double rms = std::sqrt(sum / std::max<std::size_t>(samples.size(), 1));
    // The 1e-9 floor keeps log10 finite: digital silence prints as -180.0 dBFS.
    std::printf("| %s.WAV | %s | %s | %.2f s | %.1f LUFS | %.1f dBFS | %.1f dBTP | %.1f dBFS |\n",
                entry.file, entry.what, entry.material,
                static_cast<double>(samples.size()) / sounds::kFileRate,
                sounds::MeasureLoudness(values, sounds::kFileRate),
                20.0 * std::log10(std::max(peak, 1e-9)), sounds::MeasureTruePeak(values),
                20.0 * std::log10(std::max(rms, 1e-9)));
}

}  // namespace

// Exit status is 2 for bad arguments or an unknown name, 1 when the font, a write or STK fails,
// and 0 otherwise.
int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: quorvel_sounds FOLDER [--only NAME] [--report]\n");
        return 2;
    }
    std::string error;
    auto fonts = sounds::FontPlayer::Open(kFontFolder, error);
    if (!fonts) {
        std::fprintf(stderr, "quorvel_sounds: %s\n", error.c_str());
        return 1;
    }
    // STK keeps one global rate from which its objects work out their coefficients, so it must be
    // set before a recipe runs.
    stk::Stk::setSampleRate(sounds::kWorkRate);
    // STK reports its own faults by exception; none may escape as a crash.
    try {
        if (options.report) {
            std::printf(
                "| File | What it is | Material | Length | Loudness | Peak | True peak | RMS |\n");
            std::printf("|---|---|---|---|---|---|---|---|\n");
        }
        // Without --only there is no name to miss, so this starts true; otherwise only a matching
        // entry sets it.
        bool found = options.only.empty();
        for (const sounds::SoundEntry& entry : sounds::SoundTable()) {
            // The match is exact, case included and without the extension: LION selects LION.WAV,
            // lion selects nothing.
            if (!options.only.empty() && options.only != entry.file)
                continue;
            found = true;
            const sounds::Signal work = entry.make(*fonts);
            const sounds::Signal finished =
                entry.ambience ? sounds::FinishAmbience(work) : sounds::FinishEffect(work);
            const std::vector<std::uint8_t> samples =
                sounds::QuantiseToU8(finished, DitherSeed(entry.file));
            const std::string path = options.folder + "/" + entry.file + ".WAV";
            if (!WriteWav(path, samples)) {
                std::fprintf(stderr, "quorvel_sounds: cannot write %s\n", path.c_str());
                return 1;
            }
            if (options.report)
                PrintReportLine(entry, samples);
        }
        if (!found) {
            std::fprintf(stderr, "quorvel_sounds: no sound named %s\n", options.only.c_str());
            return 2;
        }
    } catch (stk::StkError& e) {
        std::fprintf(stderr, "quorvel_sounds: %s\n", e.getMessage().c_str());
        return 1;
    }
    return 0;
}
