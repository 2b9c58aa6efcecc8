// SPDX-License-Identifier: GPL-3.0-or-later
// Listen and Record with all eight slots assigned, over a 20-second and a 10-minute ambience,
// on the headless backend and device with the real file system; and the program's peak
// memory with a 20-second ambience, measured in a child process of its own.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "audio/wav_format.h"
#include "backends/headless/headless_sound_device.h"
#include "tests/support/headless_program.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* RSS_CHILD = "--audio-bench-rss-child";

void WriteWav(const fs::path& path, std::uint32_t bytes, std::uint32_t seed) {
    std::vector<std::uint8_t> file(WAV_HEADER_BYTES + bytes);
    BuildWavHeader(bytes, SOUND_RATE, std::span<std::uint8_t, WAV_HEADER_BYTES>(file.data(), 44));
    for (std::uint32_t i = 0; i < bytes; ++i) {
        seed = seed * 1664525u + 1013904223u;
        file[44 + i] = static_cast<std::uint8_t>(seed >> 24);
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
}

// A folder holding the seaside ambience of the given length and eight effects of one to five
// seconds, made the current directory while the bench runs.
class Folder {
public:
    explicit Folder(std::uint32_t ambienceBytes) {
        m_previous = fs::current_path();
        m_path = fs::temp_directory_path() / ("quorvel-bench-" + std::to_string(::getpid()) + "-" +
                                              std::to_string(ambienceBytes));
        fs::create_directories(m_path);
        WriteWav(m_path / "MARE.WAV", ambienceBytes, 1);
        for (std::int32_t e = 0; e < 8; ++e)
            WriteWav(m_path / (std::string(EffectTable::fileNames[e * 3]) + ".WAV"),
                     SOUND_RATE * (1 + e % 5), 10 + e);
        fs::current_path(m_path);
    }
    ~Folder() {
        fs::current_path(m_previous);
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

private:
    fs::path m_path, m_previous;
};

// The main dialog as the program creates it, on the headless backend, with a sound device
// and all eight slots assigned at their first places, each stretched to the given share of the
// loop (a quarter is the slots' first width; the whole loop the most a score can ask).
struct Program : CHeadlessProgram {
    explicit Program(double slotLength = 0.25) : CHeadlessProgram("quorvel") {
        backend.SetSoundDevice(std::make_unique<CHeadlessSoundDevice>());
        m_created = Create();
        for (std::int32_t s = 0; s < SLOT_COUNT; ++s) {
            dialog->m_nSelectedEffect = s * 3;
            dialog->AssignSlot(s);
            dialog->m_slots[s].dLengthFraction = slotLength;
        }
    }
    bool Ready() const { return m_created && dialog->m_dwBackgroundBytes > 0; }

private:
    bool m_created = false;
};

// The child: the program's whole use of memory in a session with a 20 s ambience: start-up,
// a preview, Listen, Record, Exit.
int RunRssChild() {
    Folder folder(20 * SOUND_RATE);
    Program program;
    if (!program.Ready())
        return 2;
    program.dialog->m_nSelectedEffect = 0;
    if (program.dialog->LoadPreview(0, BUF_PREVIEW))
        program.dialog->PlayPreview(BUF_PREVIEW);
    program.dialog->PlayScore();
    program.dialog->RecordScore();
    program.dialog->ShutdownAudio();
    return fs::exists("QUORVEL0.WAV") ? 0 : 3;
}

// Peak resident memory of that session, from getrusage of the waited-for child. Registered
// first so that it runs first: Linux counts into a child's peak the memory of its parent at the
// spawn, and the parent is still small then.
void BM_PeakRss(benchmark::State& state) {
    double megabytes = 0;
    for (auto _ : state) {
        char self[4096];
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0) {
            state.SkipWithError("cannot find the benchmark's own executable");
            return;
        }
        self[n] = '\0';
        char* argv[] = {self, const_cast<char*>(RSS_CHILD), nullptr};
        pid_t child = 0;
        if (::posix_spawn(&child, self, nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start the child");
            return;
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the child session failed");
            return;
        }
        rusage usage{};
        ::getrusage(RUSAGE_CHILDREN, &usage);
        megabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
    }
    state.counters["peak_rss_MB"] = megabytes;
    state.SetLabel("goal: peak_rss_MB < 40");
}
BENCHMARK(BM_PeakRss)->Iterations(1)->Unit(benchmark::kMillisecond);

void SetGoal(benchmark::State& state, std::uint32_t seconds) {
    state.SetLabel(seconds <= 20 ? "goal: time < 5 ms" : "goal: time < 60 ms");
}

// Listen: stops the tracks of the previous iteration, creates four, renders eight slots.
void BM_PlayScore(benchmark::State& state) {
    const auto seconds = static_cast<std::uint32_t>(state.range(0));
    Folder folder(seconds * SOUND_RATE);
    Program program(static_cast<double>(state.range(1)) / 100.0);
    if (!program.Ready()) {
        state.SkipWithError("the dialog did not start with its ambience");
        return;
    }
    for (auto _ : state)
        program.dialog->PlayScore();
    program.dialog->StopScore();
    SetGoal(state, seconds);
}
BENCHMARK(BM_PlayScore)
    ->ArgNames({"ambience_s", "slot_percent"})
    ->ArgsProduct({{20, 600}, {25, 100}})
    ->Unit(benchmark::kMillisecond);

// Record: mixes eight slots and writes (and flushes) a new file; the file is removed between
// iterations, outside the timing.
void BM_RecordScore(benchmark::State& state) {
    const auto seconds = static_cast<std::uint32_t>(state.range(0));
    Folder folder(seconds * SOUND_RATE);
    Program program(static_cast<double>(state.range(1)) / 100.0);
    if (!program.Ready()) {
        state.SkipWithError("the dialog did not start with its ambience");
        return;
    }
    for (auto _ : state) {
        const std::string name =
            "QUORVEL" + std::to_string(program.dialog->m_wFileCounter) + ".WAV";
        program.dialog->RecordScore();
        state.PauseTiming();
        if (!fs::remove(name)) {
            state.SkipWithError("no recording was written");
            break;
        }
        state.ResumeTiming();
    }
    SetGoal(state, seconds);
}
BENCHMARK(BM_RecordScore)
    ->ArgNames({"ambience_s", "slot_percent"})
    ->ArgsProduct({{20, 600}, {25, 100}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], RSS_CHILD) == 0)
        return RunRssChild();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
