// SPDX-License-Identifier: GPL-3.0-or-later
// A bare SDL window presenting one frame: what the program's start is measured against.
#include "bench/sdl_baseline.h"

#include <SDL.h>

#include <chrono>

// Times SDL from video start to a presented white frame on a steady clock; if the video, window,
// surface or update fails the result is empty, and whatever was opened by then is still closed.
std::optional<double> BareSdlFirstFrame(int width, int height) {
    const auto begin = std::chrono::steady_clock::now();
    // Has to come before the window's surface is made, since SDL chooses then how to back it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return std::nullopt;
    SDL_Window* window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                          height, SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
    std::optional<double> seconds;
    if (window) {
        if (SDL_Surface* surface = SDL_GetWindowSurface(window)) {
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 255, 255));
            if (SDL_UpdateWindowSurface(window) == 0)
                seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        }
        // The surface belongs to the window and goes with it, so it is not freed separately.
        SDL_DestroyWindow(window);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return seconds;
}
