// SPDX-License-Identifier: GPL-3.0-or-later
// The real sound device's audio clock against what SDL's disk driver has written out: the
// position heard is never more than one period behind the bytes in the file, nor ahead of them by
// more than a period and what the file's buffer holds back. No sound card needed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "backends/sdl/sdl_sound_device.h"

namespace {

constexpr std::uint32_t PERIOD = 256;
constexpr WaveFormat PLAYABLE{WAVE_FORMAT_PCM, 1, 11025, 11025, 1, 8, 0};

// The file's size, and the block in which the driver's buffered writes reach it.
struct FileState {
    std::uint64_t bytes = 0;
    std::uint64_t block = 0;
};

FileState StateOf(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return {};
    return {static_cast<std::uint64_t>(status.st_size),
            static_cast<std::uint64_t>(status.st_blksize)};
}

TEST(SdlSoundClock, FollowsTheDiskDriversOutputWithinOnePeriod) {
    const std::string file =
        ::testing::TempDir() + "sdl_sound_clock-" + std::to_string(getpid()) + ".raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "5", 1);  // about four times real time
    struct Sample {
        std::uint64_t before, after;  // the file's size around the question
        std::uint32_t play, write;
    };
    std::vector<Sample> samples;
    std::uint64_t block = 0;
    {
        std::unique_ptr<CSoundDevice> device = CreateSdlSoundDevice();
        ASSERT_TRUE(device) << "SDL's disk driver did not open";
        SoundBufferDesc desc;
        desc.bufferBytes = 11025 * 3;
        desc.format = &PLAYABLE;
        CSoundBuffer* buffer = nullptr;
        ASSERT_TRUE(device->CreateSoundBuffer(desc, &buffer));
        std::uint8_t* region = nullptr;
        std::uint32_t size = 0;
        ASSERT_TRUE(buffer->Lock(0, desc.bufferBytes, &region, &size, nullptr, nullptr, 0));
        std::fill_n(region, size, std::uint8_t{200});  // told from the silence before it
        buffer->Unlock(region, size, nullptr, 0);
        buffer->Play(0, 0, 0);
        // Questions at different places within the periods, until well into the buffer.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (samples.size() < 40 && std::chrono::steady_clock::now() < deadline) {
            Sample s{};
            s.before = StateOf(file).bytes;
            ASSERT_TRUE(buffer->GetCurrentPosition(&s.play, &s.write));
            s.after = StateOf(file).bytes;
            if (s.write > 2 * PERIOD && s.write < desc.bufferBytes)
                samples.push_back(s);
            block = StateOf(file).block;
            std::this_thread::sleep_for(std::chrono::microseconds(700 * (samples.size() % 7)));
        }
    }
    ASSERT_GE(samples.size(), 40u);
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> written{std::istreambuf_iterator<char>(in), {}};
    std::remove(file.c_str());
    std::uint64_t start = 0;
    while (start < written.size() && static_cast<std::uint8_t>(written[start]) == 128)
        ++start;
    ASSERT_LT(start, written.size()) << "the buffer was never written out";
    for (const Sample& s : samples) {
        // The file's size then, counted from the buffer's first byte: below zero where the
        // driver's buffered writes had not reached that byte yet.
        const auto before = static_cast<std::int64_t>(s.before) - static_cast<std::int64_t>(start);
        const auto after = static_cast<std::int64_t>(s.after) - static_cast<std::int64_t>(start);
        SCOPED_TRACE(::testing::Message()
                     << "play " << s.play << ", file " << before << ".." << after);
        EXPECT_LE(s.play, s.write);
        EXPECT_GE(std::int64_t{s.play} + PERIOD, before);
        EXPECT_LE(std::int64_t{s.play}, after + PERIOD + static_cast<std::int64_t>(block));
    }
}

}  // namespace
