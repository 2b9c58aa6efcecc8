// SPDX-License-Identifier: GPL-3.0-or-later
// The loop that the output may play by itself: which buffer the device hands out, how the mix
// goes on from where the output took it back, and the notices of every change to the buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/memory_sound_device.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr WaveFormat PLAYABLE{WAVE_FORMAT_PCM, 1, 11025, 11025, 1, 8, 0};

class SoundLoopTest : public ::testing::Test {
protected:
    SoundLoopTest() {
        device.SetChangeListener([this] { ++changes; });
    }
    // A buffer holding the samples, made and written as the program does.
    CSoundBuffer* Make(const Bytes& samples) {
        SoundBufferDesc desc;
        desc.bufferBytes = static_cast<std::uint32_t>(samples.size());
        desc.format = &PLAYABLE;
        CSoundBuffer* buffer = nullptr;
        EXPECT_TRUE(device.CreateSoundBuffer(desc, &buffer));
        std::uint8_t* region1 = nullptr;
        std::uint8_t* region2 = nullptr;
        std::uint32_t size1 = 0, size2 = 0;
        EXPECT_TRUE(buffer->Lock(0, desc.bufferBytes, &region1, &size1, &region2, &size2, 0));
        std::memcpy(region1, samples.data(), samples.size());
        EXPECT_TRUE(buffer->Unlock(region1, size1, region2, size2));
        return buffer;
    }
    Bytes Render(std::size_t count) {
        Bytes out(count);
        device.Render(out);
        return out;
    }
    // The loop handed out, as bytes and position; empty bytes for none.
    std::pair<Bytes, std::uint32_t> HandOut() {
        const auto loop = device.HandOutLoop();
        if (!loop)
            return {{}, 0};
        return {Bytes(loop->samples.begin(), loop->samples.end()), loop->position};
    }

    CMutexSoundLock lock;
    CMemorySoundDevice device{lock};
    int changes = 0;
};

TEST_F(SoundLoopTest, HandsOutOnlyTheOneLoopThatPlaysAlone) {
    CSoundBuffer* ambience = Make({10, 20, 30, 40, 50});
    CSoundBuffer* effect = Make({200, 201});
    EXPECT_TRUE(HandOut().first.empty()) << "nothing plays";
    effect->Play(0, 0, 0);
    EXPECT_TRUE(HandOut().first.empty()) << "one plays, once";
    ambience->Play(0, 0, DSBPLAY_LOOPING);
    EXPECT_TRUE(HandOut().first.empty()) << "the loop plays with another";
    EXPECT_EQ(Render(3), (Bytes{82, 93, 30}));
    EXPECT_EQ(HandOut(), (std::pair<Bytes, std::uint32_t>{{10, 20, 30, 40, 50}, 3}))
        << "the effect has ended";
    effect->Play(0, 0, DSBPLAY_LOOPING);
    EXPECT_TRUE(HandOut().first.empty()) << "two loops";
}

TEST_F(SoundLoopTest, TheMixGoesOnFromWhereTheOutputTookItBack) {
    CSoundBuffer* ambience = Make({10, 20, 30, 40, 50});
    ambience->Play(0, 0, DSBPLAY_LOOPING);
    EXPECT_EQ(Render(2), (Bytes{10, 20}));
    ASSERT_EQ(HandOut().second, 2u);
    // The output played 2 + 11 bytes: the position wraps.
    device.TakeBackLoop(13);
    EXPECT_EQ(Render(4), (Bytes{40, 50, 10, 20}));

    // Stopped while the output plays it, then played again: from where the output was.
    ASSERT_FALSE(HandOut().first.empty());
    ambience->Stop();
    ambience->Play(0, 0, DSBPLAY_LOOPING);
    device.TakeBackLoop(4);
    EXPECT_EQ(Render(2), (Bytes{50, 10}));

    // A position the program sets meanwhile wins.
    ASSERT_FALSE(HandOut().first.empty());
    ambience->SetCurrentPosition(2);
    device.TakeBackLoop(4);
    EXPECT_EQ(Render(2), (Bytes{30, 40}));
    device.TakeBackLoop(0);  // nothing handed out: nothing moves
    EXPECT_EQ(Render(1), (Bytes{50}));
}

TEST_F(SoundLoopTest, TheWriteStampChangesWithTheBytesOnly) {
    CSoundBuffer* ambience = Make({10, 20, 30});
    ambience->Play(0, 0, DSBPLAY_LOOPING);
    const std::uint32_t first = device.HandOutLoop()->written;
    ambience->Stop();
    ambience->SetCurrentPosition(1);
    ambience->Play(0, 0, DSBPLAY_LOOPING);
    EXPECT_EQ(device.HandOutLoop()->written, first) << "played and moved, not written";
    std::uint8_t* region1 = nullptr;
    std::uint32_t size1 = 0;
    ASSERT_TRUE(ambience->Lock(0, 3, &region1, &size1, nullptr, nullptr, 0));
    ambience->Unlock(region1, size1, nullptr, 0);
    const std::uint32_t second = device.HandOutLoop()->written;
    EXPECT_NE(second, first) << "written again";
    ambience->Release();
    CSoundBuffer* next = Make({10, 20, 30});
    next->Play(0, 0, DSBPLAY_LOOPING);
    EXPECT_NE(device.HandOutLoop()->written, second) << "another buffer, maybe at the same place";
}

// While the output plays the loop itself, the device's count of it stands still: it tells no
// position until it has the loop back, then from where the output left it.
TEST_F(SoundLoopTest, TheClockIsTheOutputsWhileItHoldsTheLoop) {
    CSoundBuffer* ambience = Make({10, 20, 30, 40, 50});
    ambience->Play(0, 0, DSBPLAY_LOOPING);
    Render(1);
    ASSERT_FALSE(HandOut().first.empty());
    std::uint32_t play = 77, write = 77;
    EXPECT_FALSE(ambience->GetCurrentPosition(&play, &write));
    EXPECT_EQ(play, 77u);
    EXPECT_EQ(write, 77u);
    device.TakeBackLoop(8);
    device.SetOutputDelay([] { return 2u; });
    ASSERT_TRUE(ambience->GetCurrentPosition(&play, &write));
    EXPECT_EQ(write, 3u);
    EXPECT_EQ(play, 3u) << "nothing mixed since the output gave it back";
    Render(4);
    ASSERT_TRUE(ambience->GetCurrentPosition(&play, &write));
    EXPECT_EQ(write, 2u);
    EXPECT_EQ(play, 0u);
}

TEST_F(SoundLoopTest, AReleasedLoopIsNotTakenBackIntoAnother) {
    CSoundBuffer* ambience = Make({10, 20, 30});
    ambience->Play(0, 0, DSBPLAY_LOOPING);
    ASSERT_FALSE(HandOut().first.empty());
    ambience->Release();
    CSoundBuffer* next = Make({60, 70, 80});  // may take the same voice
    next->Play(0, 0, DSBPLAY_LOOPING);
    device.TakeBackLoop(2);
    EXPECT_EQ(Render(3), (Bytes{60, 70, 80}));
}

TEST_F(SoundLoopTest, EveryChangeToWhatPlaysIsTold) {
    CSoundBuffer* buffer = Make({10, 20});
    EXPECT_EQ(changes, 1) << "the write's Unlock; the creation changes nothing heard";
    std::uint8_t* region1 = nullptr;
    std::uint32_t size1 = 0;
    ASSERT_TRUE(buffer->Lock(0, 2, &region1, &size1, nullptr, nullptr, 0));
    EXPECT_EQ(changes, 1) << "a Lock writes nothing yet";
    buffer->Unlock(region1, size1, nullptr, 0);
    EXPECT_FALSE(buffer->Unlock(region1, size1, nullptr, 0));
    EXPECT_EQ(changes, 2) << "an Unlock with no Lock changes nothing";
    buffer->SetCurrentPosition(1);
    buffer->Play(0, 0, 0);
    buffer->Stop();
    EXPECT_EQ(changes, 5);
    Render(4);
    EXPECT_EQ(changes, 5) << "the mix is not a change";
    buffer->Release();
    EXPECT_EQ(changes, 6);
}

}  // namespace
