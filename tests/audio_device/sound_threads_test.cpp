// SPDX-License-Identifier: GPL-3.0-or-later
// The sound device with a real audio thread, built under ThreadSanitizer: the user-interface
// thread creates, fills, plays, refills, stops and releases buffers while the audio thread
// mixes without a pause. A race makes the sanitizer fail the run.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "framework/memory_sound_device.h"

namespace {

constexpr int ITERATIONS = 6000;
constexpr std::uint8_t AMBIENCE = 140;  // +12, looping throughout
constexpr std::uint8_t FIRST = 200;     // +72
constexpr std::uint8_t REFILL = 170;    // +42
// Between periods the audio thread waits, as a device's does, and the program's thread waits for
// them without spinning: a thread that spins on the lock or yields to other work on the machine
// gets the lock or the core back only after many scheduler turns.
constexpr auto PERIOD_PAUSE = std::chrono::microseconds(50);

// Every sum the audio thread may hear: the ambience alone or with one of the two fills.
bool Expected(std::uint8_t sample) {
    return sample == AMBIENCE || sample == AMBIENCE + FIRST - 128 ||
           sample == AMBIENCE + REFILL - 128;
}

bool Fill(CSoundBuffer& buffer, std::uint32_t bytes, std::uint8_t value) {
    std::uint8_t* region1 = nullptr;
    std::uint8_t* region2 = nullptr;
    std::uint32_t size1 = 0, size2 = 0;
    if (!buffer.Lock(0, bytes, &region1, &size1, &region2, &size2, 0))
        return false;
    std::memset(region1, value, bytes);
    buffer.Unlock(region1, size1, region2, size2);
    return true;
}

TEST(SoundDeviceThreads, AudioThreadMixesWhileTheProgramChangesBuffers) {
    CMutexSoundLock lock;
    CMemorySoundDevice device(lock);
    SoundBufferDesc desc;
    const WaveFormat format{WAVE_FORMAT_PCM, 1, 11025, 11025, 1, 8, 0};
    desc.flags = 0xE0;
    desc.format = &format;

    desc.bufferBytes = 777;
    CSoundBuffer* ambience = nullptr;
    ASSERT_TRUE(device.CreateSoundBuffer(desc, &ambience));
    ASSERT_TRUE(Fill(*ambience, desc.bufferBytes, AMBIENCE));
    ambience->Play(0, 0, DSBPLAY_LOOPING);

    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> periods{0};
    std::atomic<std::uint64_t> unexpected{0};
    std::atomic<std::uint64_t> louder{0};
    std::thread audio([&] {
        std::array<std::uint8_t, 256> period{};
        while (!stop.load()) {
            device.Render(period);
            for (const std::uint8_t sample : period) {
                if (!Expected(sample))
                    unexpected.fetch_add(1);
                if (sample != AMBIENCE)
                    louder.fetch_add(1);
            }
            periods.fetch_add(1);
            std::this_thread::sleep_for(PERIOD_PAUSE);
        }
    });
    // Lets the audio thread mix some whole periods; a deadline, not a timing.
    const auto waitPeriods = [&](std::uint64_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        const std::uint64_t target = periods.load() + count;
        while (periods.load() < target) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(PERIOD_PAUSE);
        }
        return true;
    };

    for (int i = 0; i < ITERATIONS; ++i) {
        desc.bufferBytes = 1 + static_cast<std::uint32_t>(i * 37 % 1500);
        CSoundBuffer* buffer = nullptr;
        ASSERT_TRUE(device.CreateSoundBuffer(desc, &buffer));
        ASSERT_TRUE(Fill(*buffer, desc.bufferBytes, FIRST));
        buffer->SetCurrentPosition(0);
        buffer->Play(0, 0, i % 2 ? DSBPLAY_LOOPING : 0);
        ASSERT_TRUE(waitPeriods(2));
        // Rewritten in place while it plays, as the preview is.
        ASSERT_TRUE(Fill(*buffer, desc.bufferBytes, REFILL));
        buffer->SetCurrentPosition(0);
        buffer->Play(0, 0, 0);
        if (i % 3 == 0)
            buffer->Stop();
        ASSERT_TRUE(waitPeriods(1));
        buffer->Release();
    }
    stop.store(true);
    audio.join();
    ambience->Stop();
    ambience->Release();

    EXPECT_EQ(unexpected.load(), 0u);
    // Each looping buffer played through at least one whole period.
    EXPECT_GE(louder.load(), 256u * (ITERATIONS / 2));
}

}  // namespace
