// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the integrated loudness (LUFS) of an 8-bit mono WAV file at 11025 Hz as the program
// plays it: the samples after the 44-byte header, 128 silence, full scale 127.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "sounds/loudness.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wav_loudness FILE.WAV\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    if (bytes.size() < 44) {
        std::fprintf(stderr, "wav_loudness: %s is not a WAV file\n", argv[1]);
        return 1;
    }
    std::vector<float> samples;
    for (std::size_t i = 44; i < bytes.size(); ++i)
        samples.push_back((static_cast<unsigned char>(bytes[i]) - 128) / 127.0f);
    std::printf("%.3f\n", sounds::MeasureLoudness(samples, 11025.0));
    return 0;
}
