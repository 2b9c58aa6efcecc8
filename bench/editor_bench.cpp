// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's speed on the headless backend: a repaint of the whole client area and of the
// score, one step of a drag, a palette click's release until the preview's first byte
// reaches the sound device, and a step kept in the class folder with its code.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "audio/wav_format.h"
#include "backends/headless/headless_sound_device.h"
#include "score/score_code.h"
#include "tests/support/headless_program.h"

namespace {

// The main dialog as the program creates it, with every slot holding an effect so that the
// score paints its labels too.
struct Editor : CHeadlessProgram {
    explicit Editor(bool withSound = false) : CHeadlessProgram("quorvel") {
        if (withSound) {
            auto device = std::make_unique<CHeadlessSoundDevice>();
            sound = device.get();
            backend.SetSoundDevice(std::move(device));
        }
        ok = Create();
        for (std::int32_t s = 0; s < SLOT_COUNT; ++s)
            dialog->m_slots[s].nEffect = (s * 7) % EFFECT_COUNT;
        dialog->InvalidateRect(nullptr, true);
        dialog->UpdateWindow();
    }
    // Delivers the posted message as the modal loop does.
    void Deliver(std::uint32_t message, CPoint p, std::uint32_t flags = 0) {
        backend.Post({.message = message, .keyFlags = flags, .point = p});
        dialog->PumpMessage(false);
    }

    CHeadlessSoundDevice* sound = nullptr;
    bool ok = false;
};

void BM_RepaintClientArea(benchmark::State& state) {
    Editor editor;
    if (!editor.ok)
        return state.SkipWithError("the dialog could not be created");
    for (auto _ : state) {
        editor.dialog->InvalidateRect(nullptr, true);
        editor.dialog->UpdateWindow();
    }
    state.SetLabel("goal: time < 16 ms");  // within one frame of a 60 Hz display
}
BENCHMARK(BM_RepaintClientArea)->Unit(benchmark::kMicrosecond);

// What every commit, assignment and clearing costs: the score erased, painted and presented.
void BM_RepaintScore(benchmark::State& state) {
    Editor editor;
    if (!editor.ok)
        return state.SkipWithError("the dialog could not be created");
    for (auto _ : state) {
        editor.dialog->InvalidateRect(&ScoreArea, true);
        editor.dialog->UpdateWindow();
    }
    state.SetLabel("goal: time < 1 ms");
}
BENCHMARK(BM_RepaintScore)->Unit(benchmark::kMicrosecond);

// One mouse move of a drag of slot 0's body: the old outline erased, the slot moved, the new
// outline drawn, and what changed presented.
void BM_DragMove(benchmark::State& state) {
    Editor editor;
    if (!editor.ok)
        return state.SkipWithError("the dialog could not be created");
    editor.Deliver(WM_LBUTTONDOWN, {400, 145}, MK_LBUTTON);
    if (editor.dialog->m_nDragMode != DRAG_MOVE)
        return state.SkipWithError("the press did not start a drag");
    std::int32_t x = 420;
    for (auto _ : state) {
        x = x == 420 ? 440 : 420;
        editor.Deliver(WM_MOUSEMOVE, {x, 145}, MK_LBUTTON);
        editor.dialog->UpdateWindow();
    }
    if (RegionTable[REGION_SLOT_FIRST].left != x - 55)
        state.SkipWithError("the slot did not follow the pointer");
    state.SetLabel("goal: time < 0.1 ms");
    editor.Deliver(WM_LBUTTONUP, {x, 145});
}
BENCHMARK(BM_DragMove)->Unit(benchmark::kMicrosecond);

// A palette click's release until the device's output holds the clip's first byte: the name
// set, the clip read from its file, the preview buffer filled and played, one sample pulled.
// The file is a real one, an effect of about two seconds, read through the page cache.
void BM_PaletteReleaseToFirstPreviewByte(benchmark::State& state) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quorvel-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    {
        std::vector<std::uint8_t> samples(22050);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::uint8_t>(128 + 60 * ((i / 25) % 2 ? 1 : -1));
        samples[0] = 200;
        WavHeader header{};
        BuildWavHeader(static_cast<std::uint32_t>(samples.size()), SOUND_RATE, header);
        std::ofstream file(folder / "BLACKBRD.WAV", std::ios::binary);
        file.write(reinterpret_cast<const char*>(header.data()), header.size());
        file.write(reinterpret_cast<const char*>(samples.data()),
                   static_cast<std::streamsize>(samples.size()));
    }
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    {
        Editor editor(true);
        if (!editor.ok || !editor.dialog->m_pSoundBuffers[BUF_PREVIEW])
            state.SkipWithError("no dialog or no preview buffer");
        std::uint8_t first = 0;
        while (state.KeepRunning()) {
            editor.Deliver(WM_LBUTTONUP, {70, 150});
            first = editor.sound->Pull(1).front();
            state.PauseTiming();
            editor.dialog->UpdateWindow();  // the name, painted after the sound has started
            state.ResumeTiming();
        }
        if (first != 200)
            state.SkipWithError("the preview's first byte did not reach the device");
        // Within one device period of 256 frames; the audio callback's wait for its next
        // period comes on top of this and is not the program's.
        state.SetLabel("goal: time < 23.2 ms");
    }
    std::filesystem::current_path(before);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PaletteReleaseToFirstPreviewByte)->Unit(benchmark::kMicrosecond);

// A step as it is kept: slot 0's effect changed, its code made and written to the class
// folder's partiture/USER/MARE.txt by create-new-then-rename (flushed to the disk), in a folder
// of the real file system.
void BM_StepKeptInTheFolder(benchmark::State& state) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quorvel-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    {
        Editor editor;
        editor.backend.SetLoginName("bench");
        std::int32_t effect = 0;
        for (auto _ : state) {
            editor.dialog->m_nSelectedEffect = effect = (effect + 1) % EFFECT_COUNT;
            editor.dialog->AssignSlot(0);
        }
        if (!std::filesystem::exists("partiture/bench/MARE.txt"))
            state.SkipWithError("nothing was kept");
        state.SetLabel("goal: time < 16 ms");  // within one frame, as the repaint that follows
    }
    std::filesystem::current_path(before);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_StepKeptInTheFolder)->Unit(benchmark::kMicrosecond);

// The score's code both ways: what each step and each start costs beyond the file.
void BM_ScoreCodeBothWays(benchmark::State& state) {
    ScoreSlots slots{};
    for (std::int32_t s = 0; s < SLOT_COUNT; ++s) {
        slots[s].nEffect = (s * 7) % EFFECT_COUNT;
        ComputeSlotGeometry(slots[s], InitialRegions()[REGION_SLOT_FIRST + s], ScoreArea);
    }
    for (auto _ : state) {
        const std::string code = EncodeScore(2, slots);
        benchmark::DoNotOptimize(DecodeScore(code));
    }
    state.SetLabel("goal: time < 0.01 ms");
}
BENCHMARK(BM_ScoreCodeBothWays)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
