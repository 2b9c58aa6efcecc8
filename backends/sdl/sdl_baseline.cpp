// SPDX-License-Identifier: GPL-3.0-or-later
// A bare SDL window presenting one frame: what the program's start is measured against.
#include "backends/sdl/sdl_baseline.h"

#include <SDL.h>

bool BareSdlFirstFrame(int width, int height) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    SDL_Window* window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                          height, SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
    bool shown = false;
    if (window) {
        if (SDL_Surface* surface = SDL_GetWindowSurface(window)) {
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 255, 255));
            shown = SDL_UpdateWindowSurface(window) == 0;
        }
        SDL_DestroyWindow(window);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return shown;
}
