// SPDX-License-Identifier: GPL-3.0-or-later
// The framework's mixer as a WebAssembly module of its own, which the page's sound worklet
// compiles and calls: it imports nothing and shares no memory, so that a school's server needs no
// cross-origin isolation. The worklet holds the buffers here by voice and mixes the stream.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "framework/sound_mixer.h"

namespace {

// The most samples one call mixes.
constexpr std::uint32_t MIX_BLOCK = 4096;

CSoundMixer mixer;
std::uint8_t mixed[MIX_BLOCK];

}  // namespace

// A block that cannot be had is a voice refused, never an abort: the allocator's own would bring
// the runtime's exit in as an import.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
// No one outside holds a view of the module's memory that its growth would have to renew.
extern "C" void emscripten_notify_memory_growth(std::size_t) {}

extern "C" {

// A new voice of size bytes holding silence (128), stopped at 0; NO_VOICE where it cannot be had.
std::uint32_t mixer_add(std::uint32_t size) {
    std::unique_ptr<std::uint8_t[]> samples(new (std::nothrow) std::uint8_t[size]);
    if (!samples)
        return CSoundMixer::NO_VOICE;
    std::fill_n(samples.get(), size, std::uint8_t{128});
    return mixer.Add(std::move(samples), size);
}

// Where the voice's bytes are, for the worklet to write; 0 for an unknown voice.
std::uint8_t* mixer_samples(std::uint32_t voice) {
    return mixer.Samples(voice).data();
}

void mixer_remove(std::uint32_t voice) {
    mixer.Remove(voice);
}

void mixer_set_position(std::uint32_t voice, std::uint32_t position) {
    mixer.SetPosition(voice, position);
}

void mixer_play(std::uint32_t voice, int looping) {
    mixer.Play(voice, looping != 0);
}

void mixer_stop(std::uint32_t voice) {
    mixer.Stop(voice);
}

std::uint32_t mixer_position(std::uint32_t voice) {
    return mixer.Position(voice);
}

int mixer_playing(std::uint32_t voice) {
    return mixer.IsPlaying(voice) ? 1 : 0;
}

// The next count samples (at most MIX_BLOCK) of the stream, at the returned place.
std::uint8_t* mixer_mix(std::uint32_t count) {
    mixer.Mix({mixed, count < MIX_BLOCK ? count : MIX_BLOCK});
    return mixed;
}

}  // extern "C"
