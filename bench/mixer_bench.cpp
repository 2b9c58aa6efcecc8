// SPDX-License-Identifier: GPL-3.0-or-later
// The mixer's speed as a multiple of real time: output samples mixed per second of CPU over
// the program's rate, in periods as the audio callback asks for them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/memory_sound_device.h"
#include "framework/sound_format.h"
#include "framework/sound_mixer.h"

namespace {

constexpr std::uint32_t TWENTY_SECONDS = 20 * SOUND_RATE;

std::unique_ptr<std::uint8_t[]> Noise(std::uint32_t bytes, std::uint32_t seed) {
    auto samples = std::make_unique<std::uint8_t[]>(bytes);
    for (std::uint32_t i = 0; i < bytes; ++i) {
        seed = seed * 1664525u + 1013904223u;
        samples[i] = static_cast<std::uint8_t>(seed >> 24);
    }
    return samples;
}

// The program's busiest moment: ambience, four tracks and a preview, all playing. Each voice
// has its own length so that wraps fall at different places.
void AddVoices(CSoundMixer& mixer, int count, std::uint32_t bytes) {
    for (int i = 0; i < count; ++i) {
        const std::uint32_t size =
            bytes == 0 ? (i == 0 ? PREVIEW_BUFFER_BYTES : TWENTY_SECONDS + i) : bytes;
        const auto voice = mixer.Add(Noise(size, static_cast<std::uint32_t>(i)), size);
        mixer.Play(voice, true);
    }
}

void SetRate(benchmark::State& state, std::size_t period) {
    const double samples = static_cast<double>(state.iterations()) * static_cast<double>(period);
    state.counters["x_realtime"] =
        benchmark::Counter(samples / double{SOUND_RATE}, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(static_cast<std::int64_t>(samples));
}

// Args: voices playing, samples per pull, voice length (0: the program's own lengths).
void BM_Mix(benchmark::State& state) {
    CSoundMixer mixer;
    AddVoices(mixer, static_cast<int>(state.range(0)), static_cast<std::uint32_t>(state.range(2)));
    std::vector<std::uint8_t> out(static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) {
        mixer.Mix(out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetRate(state, out.size());
}
BENCHMARK(BM_Mix)
    ->ArgNames({"voices", "period", "bytes"})
    ->Args({0, 256, 0})
    ->Args({1, 256, 0})
    ->Args({6, 256, 0})
    ->Args({6, 4096, 0})
    ->Args({6, 256, 1})  // the worst case: every voice one byte long, wrapping each sample
    ->Args({6, 256, 100});

// The same six voices through the device, as the callback runs it, lock included.
void BM_DeviceRender(benchmark::State& state) {
    CMutexSoundLock lock;
    CMemorySoundDevice device(lock);
    const WaveFormat format{WAVE_FORMAT_PCM, 1, SOUND_RATE, SOUND_RATE, 1, 8, 0};
    SoundBufferDesc desc;
    desc.flags = 0xE0;
    desc.format = &format;
    for (int i = 0; i < 6; ++i) {
        desc.bufferBytes = i == 0 ? PREVIEW_BUFFER_BYTES : TWENTY_SECONDS + i;
        CSoundBuffer* buffer = nullptr;
        if (!device.CreateSoundBuffer(desc, &buffer)) {
            state.SkipWithError("buffer not created");
            return;
        }
        buffer->Play(0, 0, DSBPLAY_LOOPING);
    }
    std::vector<std::uint8_t> out(256);
    for (auto _ : state) {
        device.Render(out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetRate(state, out.size());
}
BENCHMARK(BM_DeviceRender);

}  // namespace

BENCHMARK_MAIN();
