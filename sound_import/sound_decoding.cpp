// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding through libsndfile and resampling through libsamplerate.
#include "sound_import/sound_decoding.h"

#include <fcntl.h>
#include <samplerate.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

#include "sound_import/dc_filter.h"

namespace soundimport {

// Turns a sound file into mono samples at PROGRAM_RATE. Frames are read in chunks and averaged
// across channels until the limit for the kind or the end of the file; then the offset is removed
// and, if the rates differ, the whole signal is resampled in one call. Each stage that fails ends
// the work with false and a reason in error.
const char* const READABLE_FORMATS = "WAV, FLAC, Ogg, Opus, MP3";

namespace {

// The most input read: an effect may start after some silence; an ambience needs its 20 s and
// the material that crosses over its seam.
constexpr double kEffectInputSeconds = 30.0;
// The loop takes at most 20 s and its crossfade 1 s, so 21 s would do and half a second is spare.
constexpr double kAmbienceInputSeconds = 21.5;
constexpr std::size_t kChunkFrames = 1024;

struct FileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

std::string NotASound() {
    return std::string("non è un suono che so leggere (vanno bene ") + READABLE_FORMATS + ")";
}

}  // namespace

bool DecodeSound(const std::string& path, SoundKind kind, DecodedSound& sound, std::string& error) {
    error.clear();
    sound = {};
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before fstat could
    // turn it away.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = fd < 0 ? std::strerror(errno) : "non è un file";
        if (fd >= 0)
            close(fd);
        return false;
    }
    SF_INFO format{};
    // SF_TRUE hands fd to libsndfile, so sf_close closes it too and no close(fd) may follow.
    std::unique_ptr<SNDFILE, FileCloser> file(sf_open_fd(fd, SFM_READ, &format, SF_TRUE));
    // libsamplerate takes ratios up to 256: a 43 Hz file would need 256.4 and is refused, while 44
    // Hz needs 250.6 and passes.
    if (!file || format.channels < 1 || format.samplerate < 1 || format.samplerate > 768000 ||
        PROGRAM_RATE / format.samplerate > 256.0) {
        error = NotASound();
        return false;
    }
    const double seconds = kind == SoundKind::Effect ? kEffectInputSeconds : kAmbienceInputSeconds;
    const auto wanted = static_cast<std::size_t>(seconds * format.samplerate);
    const auto channels = static_cast<std::size_t>(format.channels);
    std::vector<float> mono;
    std::vector<float> chunk(kChunkFrames * channels);
    while (mono.size() < wanted) {
        const sf_count_t frames =
            sf_readf_float(file.get(), chunk.data(),
                           static_cast<sf_count_t>(std::min(kChunkFrames, wanted - mono.size())));
        if (frames <= 0)
            break;
        for (sf_count_t f = 0; f < frames; ++f) {
            double sum = 0.0;
            for (std::size_t c = 0; c < channels; ++c)
                sum += chunk[static_cast<std::size_t>(f) * channels + c];
            // Averaging keeps the mix within full scale: 1.0 and 0.5 give 0.75, not 1.5.
            mono.push_back(static_cast<float>(sum / channels));
        }
    }
    if (mono.empty()) {
        error = sf_error(file.get()) != SF_ERR_NO_ERROR ? NotASound() : "non contiene suoni";
        return false;
    }
    // One more frame is tried only once the limit is filled, so an effect of exactly 30 s is not
    // longer. Overwriting chunk is harmless, as its frames are already in mono.
    sound.longer = mono.size() >= wanted && sf_readf_float(file.get(), chunk.data(), 1) > 0;
    // Before resampling: the resampler sees silence before the first sample, and would turn an
    // offset there into a step.
    RemoveDc(mono, format.samplerate);
    if (format.samplerate == static_cast<int>(PROGRAM_RATE)) {
        sound.samples = std::move(mono);
        return true;
    }
    const double ratio = PROGRAM_RATE / format.samplerate;
    // Room for the rounded-up length and 16 samples more: 1000 frames at 44100 Hz give 250 + 16.
    // The resize after the call drops what was not generated.
    sound.samples.assign(static_cast<std::size_t>(std::ceil(mono.size() * ratio)) + 16, 0.0f);
    SRC_DATA data{};
    data.data_in = mono.data();
    data.input_frames = static_cast<long>(mono.size());
    data.data_out = sound.samples.data();
    data.output_frames = static_cast<long>(sound.samples.size());
    data.src_ratio = ratio;
    data.end_of_input = 1;
    if (const int failure = src_simple(&data, SRC_SINC_BEST_QUALITY, 1); failure != 0) {
        error = src_strerror(failure);
        return false;
    }
    sound.samples.resize(static_cast<std::size_t>(data.output_frames_gen));
    return true;
}

}  // namespace soundimport
