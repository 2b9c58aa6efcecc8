// SPDX-License-Identifier: GPL-3.0-or-later
// The present's cost: putting one drag step's changed rectangle, and the whole screen, on a
// window surface at factors 1 and 2 and between them (a 1920 x 1080 screen's 1.79). The target is a
// surface in memory in the format X11 gives a window, so that the figure is the backend's own work
// without the display's.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cmath>
#include <memory>
#include <vector>

#include "backends/sdl/sdl_present.h"

namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

// A slot outline moved by a few pixels: the old and the new focus rectangle together.
constexpr CRect DRAG_STEP{425, 126, 538, 151};
constexpr CRect WHOLE_SCREEN{0, 0, 800, 601};

// The argument is the window's height: 603 (factor 1), 1080 (1.79) or 1206 (2).
void BM_Present(benchmark::State& state, CRect part, const char* goal) {
    const std::int32_t height = static_cast<std::int32_t>(state.range(0));
    const std::int32_t width = static_cast<std::int32_t>(std::lround(802.0 * height / 603));
    CSurface screen(800, 601);
    for (std::int32_t y = 0; y < 601; ++y)
        for (std::int32_t x = 0; x < 800; ++x)
            screen.Set(x, y, RGB(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 99));
    std::unique_ptr<SDL_Surface, SurfaceDeleter> window(
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888));
    const CPresentation presentation({800, 601}, PICTURE_BORDER, {0, 0, width, height});
    std::vector<ColourValue> staging;
    CRect written;
    for (auto _ : state) {
        written = presentation.Present(screen, part, window.get(), staging);
        benchmark::DoNotOptimize(written);
        benchmark::ClobberMemory();
    }
    state.counters["window_pixels"] = static_cast<double>(written.Width()) * written.Height();
    state.SetLabel(goal);
}
BENCHMARK_CAPTURE(BM_Present, drag_step, DRAG_STEP, "goal: time < 20 us")
    ->Arg(603)
    ->Arg(1080)
    ->Arg(1206)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Present, whole_screen, WHOLE_SCREEN, "goal: time < 2 ms")
    ->Arg(603)
    ->Arg(1080)
    ->Arg(1206)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
