// SPDX-License-Identifier: GPL-3.0-or-later
// The score made visible while it plays: the main thread's cost of one frame of the moving
// playhead (the audio clock read, the lit slots followed, the picture composed and put on a window
// surface at a 1920 x 1080 screen's factor 1.79), and how far the line drawn lies from the audio
// clock when its frame is done, with the real sound device on SDL's disk driver.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "audio/wav_format.h"
#include "backends/headless/headless_sound_device.h"
#include "backends/sdl/sdl_present.h"
#include "backends/sdl/sdl_sound_device.h"
#include "tests/support/headless_program.h"

namespace {

constexpr std::uint32_t LOOP = 11025 * 8;  // an ambience of eight seconds
constexpr double FRAME_SAMPLES = 11025.0 / 60;

void WriteWav(const std::filesystem::path& file, std::uint32_t bytes, std::uint8_t value) {
    WavHeader header{};
    BuildWavHeader(bytes, 11025, header);
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header.data()), header.size());
    const std::vector<char> samples(bytes, static_cast<char>(value));
    out.write(samples.data(), static_cast<std::streamsize>(samples.size()));
}

// The program over a folder holding an ambience and one effect, with a score of four tracks
// playing: each track's first slot holding the effect.
struct Playing : CHeadlessProgram {
    explicit Playing(std::unique_ptr<CSoundDevice> device)
        : CHeadlessProgram("quorvel"),
          folder(std::filesystem::temp_directory_path() /
                 ("quorvel-playback-bench-" + std::to_string(getpid()))),
          before(std::filesystem::current_path()) {
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
        WriteWav("MARE.WAV", LOOP, 128);
        WriteWav("CANE.WAV", 5000, 180);
        backend.SetSoundDevice(std::move(device));
        ok = Create();
        dialog->m_nSelectedEffect = 1;
        for (std::int32_t s = 0; s < SLOT_COUNT; s += 2)
            dialog->AssignSlot(s);
        dialog->PlayScore();
        dialog->UpdateWindow();
        ok = ok && dialog->m_bPlaying == 1 && backend.FramesRequested();
    }
    ~Playing() {
        // The dialog goes before its folder.
        dialog->DestroyWindow();
        dialog.reset();
        std::filesystem::current_path(before);
        std::filesystem::remove_all(folder);
    }
    // One frame as the modal loop takes it: the frame's message, then the present.
    void Frame() {
        backend.Post({.message = WM_FRAME});
        dialog->PumpMessage(false);
        dialog->UpdateWindow();
    }

    std::filesystem::path folder, before;
    bool ok = false;
};

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

// A frame for each sixtieth of a second of sound, over whole loops: the line moves, the slots
// light and go out; what the frame presented goes onto a window at the factor.
void BM_PlayheadFrame(benchmark::State& state) {
    auto owned = std::make_unique<CHeadlessSoundDevice>();
    CHeadlessSoundDevice& sound = *owned;
    Playing playing(std::move(owned));
    if (!playing.ok)
        return state.SkipWithError("the score does not play");
    const std::int32_t height = static_cast<std::int32_t>(state.range(0));
    const std::int32_t width = static_cast<std::int32_t>(std::lround(802.0 * height / 603));
    std::unique_ptr<SDL_Surface, SurfaceDeleter> window(
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888));
    const CPresentation presentation({800, 601}, PICTURE_BORDER, {0, 0, width, height});
    std::vector<ColourValue> staging;
    double pulled = 0;
    CRect line;
    for (auto _ : state) {
        state.PauseTiming();
        const auto samples =
            static_cast<std::size_t>(pulled + FRAME_SAMPLES) - static_cast<std::size_t>(pulled);
        pulled += FRAME_SAMPLES;
        sound.Pull(samples);
        state.ResumeTiming();
        playing.Frame();
        // The old line and the new, and a lit row when the slots changed: what the present
        // puts on the window, at most the score.
        const CRect now = PlayheadLine(static_cast<std::uint32_t>(pulled) % LOOP, LOOP, ScoreArea);
        const CRect part = playing.dialog->m_litSlots.Lit() != 0 && now.left < 460
                               ? ScoreArea
                               : now.Union(line.IsRectEmpty() ? now : line);
        line = now;
        benchmark::DoNotOptimize(
            presentation.Present(playing.backend.Presented(), part, window.get(), staging));
    }
    state.SetLabel("goal: time < 1 ms");
}
BENCHMARK(BM_PlayheadFrame)->Arg(1080)->Unit(benchmark::kMicrosecond);

// The real device on the disk driver at its own pace: at each frame the line is drawn from the
// clock as the frame's message reads it; when the frame is done, the clock has gone on. The
// distance is the difference, with the pixel's own width of sound, in milliseconds.
void BM_PlayheadDistance(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    std::unique_ptr<CSoundDevice> device = CreateSdlSoundDevice();
    if (!device)
        return state.SkipWithError("SDL's disk driver did not open");
    Playing playing(std::move(device));
    if (!playing.ok)
        return state.SkipWithError("the score does not play");
    CSoundBuffer* clock = playing.dialog->m_pSoundBuffers[BUF_TRACK0];
    double worst = 0, sum = 0;
    std::int64_t frames = 0;
    const double pixel = 1000.0 * LOOP / ScoreArea.Width() / 11025;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::microseconds(16667));  // the display's pace
        playing.Frame();
        std::uint32_t heard = 0;
        clock->GetCurrentPosition(&heard, nullptr);
        const std::int32_t x = playing.dialog->m_playhead.Extent().left;
        const std::int32_t clockX = PlayheadLine(heard, LOOP, ScoreArea).left;
        // The loop may have come round between the two.
        std::int32_t behind = clockX - x;
        if (behind < -ScoreArea.Width() / 2)
            behind += ScoreArea.Width();
        const double ms = std::abs(behind) * pixel + pixel;
        worst = std::max(worst, ms);
        sum += ms;
        ++frames;
    }
    state.counters["distance_ms"] = frames ? sum / static_cast<double>(frames) : 0;
    state.counters["distance_max_ms"] = worst;
    state.SetLabel("goal: distance_max_ms < 40");
}
BENCHMARK(BM_PlayheadDistance)->Iterations(120)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
