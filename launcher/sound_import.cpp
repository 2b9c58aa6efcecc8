// Decoding through libsndfile and libsamplerate, shaping, and the loudness stage that makes
// the program's own sounds.
#include "launcher/sound_import.h"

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
#include <numbers>

#include "audio/wav_format.h"
#include "sounds/loudness.h"

namespace launcher {

namespace {

// The most input read: an effect may start after some silence; an ambience needs its 20 s and
// the material that crosses over its seam.
constexpr double kEffectInputSeconds = 30.0;
constexpr double kAmbienceInputSeconds = 21.5;
constexpr double kDcCutoffHz = 5.0;
constexpr std::size_t kChunkFrames = 1024;
constexpr std::uint32_t kDitherSeed = 0x51ED;

struct FileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

// Before resampling: the resampler sees silence before the first sample, and would turn an
// offset there into a step.
void RemoveDc(std::vector<float>& samples, double rate) {
    if (samples.empty())
        return;
    // A one-pole high-pass that starts settled on the first sample, so a constant offset is
    // gone from the first sample on.
    const double r = std::exp(-2.0 * std::numbers::pi * kDcCutoffHz / rate);
    double previousIn = samples[0];
    double previousOut = 0.0;
    for (float& s : samples) {
        const double out = s - previousIn + r * previousOut;
        previousIn = s;
        previousOut = out;
        s = static_cast<float>(out);
    }
}

void ShapeEffect(std::vector<float>& samples) {
    float peak = 0.0f;
    for (float s : samples)
        peak = std::max(peak, std::fabs(s));
    if (peak <= 0.0f) {
        samples.clear();
        return;
    }
    const float threshold = peak * static_cast<float>(std::pow(10.0, ONSET_DB / 20.0));
    const auto onset = std::find_if(samples.begin(), samples.end(),
                                    [threshold](float s) { return std::fabs(s) >= threshold; });
    const auto lead = static_cast<std::ptrdiff_t>(ONSET_LEAD_SECONDS * PROGRAM_RATE);
    samples.erase(samples.begin(), onset - std::min(lead, onset - samples.begin()));
    if (samples.size() <= MAX_EFFECT_SAMPLES)
        return;
    samples.resize(MAX_EFFECT_SAMPLES);
    const auto fade = static_cast<std::size_t>(EFFECT_FADE_SECONDS * PROGRAM_RATE);
    for (std::size_t i = 0; i < fade; ++i) {
        const double x = static_cast<double>(i + 1) / (fade + 1);  // 1 down toward 0
        samples[samples.size() - 1 - i] *=
            static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * x));
    }
}

void ShapeAmbience(std::vector<float>& samples) {
    // The end of the loop runs on into what follows it in the file; that material is faded
    // out over the loop's first samples while they fade in, so the wrap joins two samples
    // that followed each other in the file.
    const std::size_t cross =
        std::min(static_cast<std::size_t>(CROSSFADE_SECONDS * PROGRAM_RATE), samples.size() / 4);
    const std::size_t length = std::min(MAX_AMBIENCE_SAMPLES, samples.size() - cross);
    for (std::size_t i = 0; i < cross; ++i) {
        const double angle = std::numbers::pi / 2.0 * (i + 0.5) / cross;
        samples[i] = static_cast<float>(samples[i] * std::sin(angle) +
                                        samples[length + i] * std::cos(angle));
    }
    samples.resize(length);
}

}  // namespace

bool DecodeSound(const std::string& path, SoundKind kind, std::vector<float>& samples,
                 std::string& error) {
    error.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = fd < 0 ? std::strerror(errno) : "non è un file";
        if (fd >= 0)
            close(fd);
        return false;
    }
    SF_INFO format{};
    std::unique_ptr<SNDFILE, FileCloser> file(sf_open_fd(fd, SFM_READ, &format, SF_TRUE));
    if (!file) {
        error = sf_strerror(nullptr);
        return false;
    }
    if (format.channels < 1 || format.samplerate < 1 || format.samplerate > 768000 ||
        PROGRAM_RATE / format.samplerate > 256.0) {
        error = "formato non gestito";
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
            mono.push_back(static_cast<float>(sum / channels));
        }
    }
    if (sf_error(file.get()) != SF_ERR_NO_ERROR && mono.empty()) {
        error = sf_strerror(file.get());
        return false;
    }
    if (mono.empty()) {
        error = "non contiene suoni";
        return false;
    }
    RemoveDc(mono, format.samplerate);
    if (format.samplerate == static_cast<int>(PROGRAM_RATE)) {
        samples = std::move(mono);
        return true;
    }
    const double ratio = PROGRAM_RATE / format.samplerate;
    samples.assign(static_cast<std::size_t>(std::ceil(mono.size() * ratio)) + 16, 0.0f);
    SRC_DATA data{};
    data.data_in = mono.data();
    data.input_frames = static_cast<long>(mono.size());
    data.data_out = samples.data();
    data.output_frames = static_cast<long>(samples.size());
    data.src_ratio = ratio;
    data.end_of_input = 1;
    if (const int failure = src_simple(&data, SRC_SINC_BEST_QUALITY, 1); failure != 0) {
        error = src_strerror(failure);
        return false;
    }
    samples.resize(static_cast<std::size_t>(data.output_frames_gen));
    return true;
}

void ShapeSound(std::vector<float>& samples, SoundKind kind) {
    if (kind == SoundKind::Effect)
        ShapeEffect(samples);
    else
        ShapeAmbience(samples);
    // Under the measure's gate there is nothing to bring up but noise.
    if (!std::isfinite(sounds::MeasureLoudness(samples, PROGRAM_RATE))) {
        samples.clear();
        return;
    }
    sounds::BringToLoudness(
        samples, PROGRAM_RATE,
        kind == SoundKind::Effect ? sounds::EFFECT_LOUDNESS_LUFS : sounds::AMBIENCE_LOUDNESS_LUFS);
}

std::vector<std::uint8_t> MakeWavFile(const std::vector<float>& samples) {
    const std::vector<std::uint8_t> bytes = sounds::QuantiseToU8(samples, kDitherSeed);
    std::vector<std::uint8_t> file(WAV_HEADER_BYTES);
    BuildWavHeader(static_cast<std::uint32_t>(bytes.size()),
                   static_cast<std::uint32_t>(PROGRAM_RATE),
                   std::span<std::uint8_t, WAV_HEADER_BYTES>(file.data(), WAV_HEADER_BYTES));
    file.insert(file.end(), bytes.begin(), bytes.end());
    return file;
}

}  // namespace launcher
