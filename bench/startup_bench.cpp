// SPDX-License-Identifier: GPL-3.0-or-later
// The program's start to its first presented frame, against a bare SDL window of the same
// size, and the CPU the real program uses while it waits for the user. Needs a display.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "app/score_app.h"
#include "app/score_dlg.h"
#include "backends/sdl/sdl_backend.h"
#include "bench/sdl_baseline.h"
#include "program/program_host.h"
#include "resources/resource_script.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point begin) {
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

struct CStart {
    double firstFrame;  // from the start to the first frame on the screen
    double withClose;   // and on to everything closed again
};

// All a start does up to the first frame on the screen: the backend, the resources decoded
// afresh, the dialog's initialisation with the sound start-up and the ambience, the first
// paint. Nothing when there is no display.
std::optional<CStart> ProgramStart() {
    const auto begin = Clock::now();
    std::optional<double> firstFrame;
    {
        char name[] = "quorvel";
        char* argv[] = {name, nullptr};
        CSdlBackend backend(1, argv);
        if (!backend.HasDisplay())
            return std::nullopt;
        CResourceModule resources(RESOURCE_SCRIPT, DIALOG_TEMPLATES, EmbeddedFile);
        CProgramHost host;  // a start without the launcher's words or the class's sounds
        theApp.Attach(backend, host, resources);
        theApp.SetDialogBkColor(DIALOG_BK_COLOUR, DIALOG_TEXT_COLOUR);
        RegionTable = InitialRegions();
        CScoreDlg dialog(nullptr);
        theApp.m_pMainWnd = &dialog;
        if (dialog.Create())
            firstFrame = Since(begin);
        dialog.DestroyWindow();
        theApp.m_pMainWnd = nullptr;
    }
    if (!firstFrame)
        return std::nullopt;
    return CStart{*firstFrame, Since(begin)};
}

// The program's start to its first frame against a bare SDL window of the same size presenting
// one frame, the two taking turns so that both see the same machine. What each does after its
// first frame is not its start: closing SDL's sound output waits for two periods of it to drain
// (about 65 ms in all with the disk driver), which the figure with the close shows apart.
void BM_ProgramFirstFrame(benchmark::State& state) {
    if (!ProgramStart() || !BareSdlFirstFrame(802, 603)) {
        state.SkipWithError("no display");
        return;
    }
    double program = 0, withClose = 0, bare = 0;
    for (auto _ : state) {
        const std::optional<CStart> start = ProgramStart();
        const std::optional<double> bareStart = BareSdlFirstFrame(802, 603);
        if (!start || !bareStart) {
            state.SkipWithError("the display went away");
            return;
        }
        program += start->firstFrame;
        withClose += start->withClose;
        bare += *bareStart;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["program_ms"] = program / runs * 1e3;
    state.counters["program_with_close_ms"] = withClose / runs * 1e3;
    state.counters["bare_sdl_ms"] = bare / runs * 1e3;
    state.counters["ratio_to_bare_sdl"] = program / bare;
    state.SetLabel("goal: ratio_to_bare_sdl <= 1.3");
}
BENCHMARK(BM_ProgramFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

double CpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // Fields after the command's closing parenthesis; utime and stime are the 14th and 15th.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14)
            ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The real program, idle in its window with the ambience looping, over ten seconds.
void BM_IdleCpu(benchmark::State& state) {
    const char* program = std::getenv("QUORVEL_BIN");
    if (!program) {
        state.SkipWithError("QUORVEL_BIN is not set");
        return;
    }
    for (auto _ : state) {
        pid_t pid = 0;
        char* argv[] = {const_cast<char*>(program), nullptr};
        if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("the program did not start");
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(3));  // past its start
        const double before = CpuSeconds(pid);
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const double used = CpuSeconds(pid) - before;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        state.counters["cpu_percent_of_a_core"] = used / 10.0 * 100.0;
    }
    state.SetLabel("goal: cpu_percent_of_a_core < 1");
}
BENCHMARK(BM_IdleCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
