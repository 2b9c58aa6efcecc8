// SPDX-License-Identifier: GPL-3.0-or-later
// The program's sound format (framework/sound_format.h) as SDL asks for it, for the output and
// the microphone alike: unsigned 8-bit mono at the program's rate, in periods of frames. For the
// SDL backend's own files only: it includes SDL.
#pragma once

#include <SDL.h>

#include "framework/sound_format.h"

inline SDL_AudioSpec ProgramAudioSpec(Uint16 frames, SDL_AudioCallback callback, void* userdata) {
    SDL_AudioSpec spec{};
    spec.freq = static_cast<int>(SOUND_RATE);
    spec.format = AUDIO_U8;
    spec.channels = 1;
    spec.samples = frames;
    spec.callback = callback;
    spec.userdata = userdata;
    return spec;
}
