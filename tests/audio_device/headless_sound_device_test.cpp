// SPDX-License-Identifier: GPL-3.0-or-later
// The sound device as the program uses it, through the headless device: what it records, the
// buffer operations' contract, and every refusal the tests of the program rely on.
#include "backends/headless/headless_sound_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "backends/headless/headless_backend.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr WaveFormat PLAYABLE{WAVE_FORMAT_PCM, 1, 11025, 11025, 1, 8, 0};

// A device and the description the program fills for every buffer.
class DeviceTest : public ::testing::Test {
protected:
    CSoundBuffer* Create(std::uint32_t bytes, const WaveFormat* format = &PLAYABLE) {
        SoundBufferDesc desc;
        desc.flags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
        desc.bufferBytes = bytes;
        desc.format = format;
        CSoundBuffer* buffer = reinterpret_cast<CSoundBuffer*>(&desc);  // must be overwritten
        const bool ok = device.CreateSoundBuffer(desc, &buffer);
        EXPECT_EQ(ok, buffer != nullptr);
        return buffer;
    }
    // Lock, write, unlock the whole buffer as the program does; false when the lock failed.
    static bool Fill(CSoundBuffer& buffer, const Bytes& samples) {
        std::uint8_t* region1 = nullptr;
        std::uint8_t* region2 = nullptr;
        std::uint32_t size1 = 0, size2 = 0;
        const auto bytes = static_cast<std::uint32_t>(samples.size());
        if (!buffer.Lock(0, bytes, &region1, &size1, &region2, &size2, 0))
            return false;
        std::memcpy(region1, samples.data(), samples.size());
        buffer.Unlock(region1, size1, region2, size2);
        return true;
    }

    CHeadlessSoundDevice device;
};

TEST(HeadlessBackendSound, NoDeviceUntilOneIsGiven) {
    CHeadlessBackend backend;
    EXPECT_EQ(backend.SoundDevice(), nullptr);
    auto device = std::make_unique<CHeadlessSoundDevice>();
    CSoundDevice* given = device.get();
    backend.SetSoundDevice(std::move(device));
    EXPECT_EQ(backend.SoundDevice(), given);
    backend.SetSoundDevice(nullptr);
    EXPECT_EQ(backend.SoundDevice(), nullptr);
}

// The program's whole sequence for the ambience, and each argument as the record keeps it.
TEST_F(DeviceTest, RecordsEveryCallWithItsArguments) {
    const int window = 0;  // any address stands for the dialog
    const CWnd* dialog = reinterpret_cast<const CWnd*>(&window);
    ASSERT_TRUE(device.SetCooperativeLevel(const_cast<CWnd*>(dialog), DSSCL_NORMAL));
    CSoundBuffer* buffer = Create(4);
    ASSERT_TRUE(buffer);
    ASSERT_TRUE(Fill(*buffer, {10, 20, 30, 40}));
    buffer->SetCurrentPosition(0);
    buffer->Play(0, 0, DSBPLAY_LOOPING);
    EXPECT_EQ(device.Pull(6), (Bytes{10, 20, 30, 40, 10, 20}));
    buffer->Stop();
    buffer->Release();

    const auto& calls = device.Calls();
    using K = CSoundCallKind;
    std::vector<K> kinds;
    for (const CSoundCall& call : calls)
        kinds.push_back(call.kind);
    EXPECT_EQ(kinds,
              (std::vector<K>{K::SetCooperativeLevel, K::CreateSoundBuffer, K::Lock, K::Unlock,
                              K::SetCurrentPosition, K::Play, K::Stop, K::Release}));
    for (const CSoundCall& call : calls)
        EXPECT_TRUE(call.result);
    EXPECT_EQ(calls[0].window, dialog);
    EXPECT_EQ(calls[0].level, DSSCL_NORMAL);
    EXPECT_EQ(calls[0].buffer, -1);

    const CSoundCall& create = calls[1];
    EXPECT_EQ(create.buffer, 0);
    EXPECT_EQ(create.desc.recordSize, 20u);
    EXPECT_EQ(create.desc.flags, 0xE0u);
    EXPECT_EQ(create.desc.bufferBytes, 4u);
    EXPECT_EQ(create.desc.reserved, 0u);
    ASSERT_TRUE(create.format);
    EXPECT_EQ(create.format->formatTag, 1);
    EXPECT_EQ(create.format->channels, 1);
    EXPECT_EQ(create.format->samplesPerSecond, 11025u);
    EXPECT_EQ(create.format->averageBytesPerSecond, 11025u);
    EXPECT_EQ(create.format->blockAlign, 1);
    EXPECT_EQ(create.format->bitsPerSample, 8);
    EXPECT_EQ(create.format->extraSize, 0);

    const CSoundCall& lock = calls[2];
    EXPECT_EQ(lock.offset, 0u);
    EXPECT_EQ(lock.bytes, 4u);
    EXPECT_EQ(lock.flags, 0u);
    EXPECT_NE(lock.region1, nullptr);
    EXPECT_EQ(lock.size1, 4u);
    EXPECT_EQ(lock.region2, nullptr);
    EXPECT_EQ(lock.size2, 0u);
    const CSoundCall& unlock = calls[3];
    EXPECT_EQ(unlock.region1, lock.region1);
    EXPECT_EQ(unlock.size1, 4u);
    EXPECT_EQ(calls[4].position, 0u);
    EXPECT_EQ(calls[5].flags, DSBPLAY_LOOPING);
    EXPECT_EQ(calls[5].reserved1, 0u);
    EXPECT_EQ(calls[5].priority, 0u);
    for (std::size_t i = 2; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].buffer, 0);
    EXPECT_EQ(device.Calls(K::Play).size(), 1u);
}

TEST_F(DeviceTest, NewBufferHoldsSilenceOfExactlyItsSize) {
    CSoundBuffer* buffer = Create(65798);
    ASSERT_TRUE(buffer);
    const auto state = device.State(0);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->samples, Bytes(65798, 128));
    buffer->Play(0, 0, 0);
    EXPECT_EQ(device.Pull(3), Bytes(3, 128));
}

// The whole range from the offset in the first region, or a failure that writes nothing.
TEST_F(DeviceTest, LockGivesTheWholeRangeOrFails) {
    struct Case {
        std::uint32_t offset, bytes, flags;
        bool ok;
    };
    const Case cases[] = {
        {0, 8, 0, true},  {0, 0, 0, true},           {3, 5, 0, true},  {8, 0, 0, true},
        {0, 9, 0, false}, {5, 4, 0, false},          {9, 0, 0, false}, {1, 0xFFFFFFFF, 0, false},
        {0, 8, 1, false}, {0xFFFFFFFF, 2, 0, false},
    };
    CSoundBuffer* buffer = Create(8);
    ASSERT_TRUE(buffer);
    std::uint8_t* start = nullptr;
    {
        std::uint8_t* r2;
        std::uint32_t s1, s2;
        ASSERT_TRUE(buffer->Lock(0, 1, &start, &s1, &r2, &s2, 0));
        buffer->Unlock(start, s1, r2, s2);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.offset << " + " << c.bytes << " flags " << c.flags);
        std::uint8_t sentinel = 0;
        std::uint8_t* region1 = &sentinel;
        std::uint8_t* region2 = &sentinel;
        std::uint32_t size1 = 99, size2 = 99;
        ASSERT_EQ(buffer->Lock(c.offset, c.bytes, &region1, &size1, &region2, &size2, c.flags),
                  c.ok);
        EXPECT_EQ(region2, nullptr);
        EXPECT_EQ(size2, 0u);
        if (c.ok) {
            EXPECT_EQ(region1, start + c.offset);
            EXPECT_EQ(size1, c.bytes);
            EXPECT_TRUE(buffer->Unlock(region1, size1, region2, size2));
        } else {
            EXPECT_EQ(region1, nullptr);
            EXPECT_EQ(size1, 0u);
        }
    }
}

// A second lock of a locked buffer fails; Unlock with other regions reports it but still
// ends the lock, so the output is never held for good.
TEST_F(DeviceTest, LockIsNotTakenTwiceAndUnlockAlwaysEndsIt) {
    CSoundBuffer* a = Create(4);
    CSoundBuffer* b = Create(4);
    ASSERT_TRUE(a && b);
    std::uint8_t *ra, *rb, *r2;
    std::uint32_t sa, sb, s2;
    ASSERT_TRUE(a->Lock(0, 4, &ra, &sa, &r2, &s2, 0));
    EXPECT_FALSE(a->Lock(0, 4, &rb, &sb, &r2, &s2, 0));
    ASSERT_TRUE(b->Lock(0, 4, &rb, &sb, &r2, &s2, 0)) << "locks of two buffers nest";
    std::fill_n(ra, 4, 200);
    std::fill_n(rb, 4, 60);
    a->Play(0, 0, 0);  // operations while locked take the lock again, nested
    EXPECT_TRUE(b->Unlock(rb, sb, nullptr, 0));
    EXPECT_FALSE(a->Unlock(ra + 1, sa, nullptr, 0));
    EXPECT_FALSE(a->Unlock(ra, sa, nullptr, 0)) << "no longer locked";
    b->Play(0, 0, 0);
    // Pulling takes the lock on this thread: it would hang if any lock were still held.
    EXPECT_EQ(device.Pull(5), (Bytes{132, 132, 132, 132, 128}));
    EXPECT_TRUE(a->Lock(0, 4, &ra, &sa, &r2, &s2, 0));
    a->Release();  // releasing a locked buffer ends its lock as well
    EXPECT_EQ(device.Pull(1), Bytes{128});
}

TEST_F(DeviceTest, CreateRefusesWhatItCannotPlay) {
    struct Case {
        const char* name;
        std::uint32_t bytes;
        WaveFormat format;
        bool noFormat;
    };
    const Case cases[] = {
        {"size 0", 0, PLAYABLE, false},
        {"no format", 4, PLAYABLE, true},
        {"stereo", 4, {WAVE_FORMAT_PCM, 2, 11025, 22050, 2, 8, 0}, false},
        {"16 bits", 4, {WAVE_FORMAT_PCM, 1, 11025, 22050, 2, 16, 0}, false},
        {"other rate", 4, {WAVE_FORMAT_PCM, 1, 22050, 22050, 1, 8, 0}, false},
        {"not PCM", 4, {3, 1, 11025, 11025, 1, 8, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Create(c.bytes, c.noFormat ? nullptr : &c.format), nullptr);
        EXPECT_FALSE(device.Calls().back().result);
    }
    EXPECT_TRUE(Create(1));
}

TEST_F(DeviceTest, RefusesTheCooperativeLevelOnRequest) {
    device.RefuseCooperativeLevel();
    EXPECT_FALSE(device.SetCooperativeLevel(nullptr, DSSCL_NORMAL));
    EXPECT_FALSE(device.Calls().back().result);
    EXPECT_TRUE(Create(4)) << "the device itself still works";
}

// Refused creations by call number and by size; numbers follow the calls.
TEST_F(DeviceTest, RefusesCreationsOnRequest) {
    device.FailCreate(1);
    device.FailCreateOfSize(65798);
    EXPECT_TRUE(Create(10));
    EXPECT_EQ(Create(10), nullptr);
    EXPECT_EQ(Create(65798), nullptr);
    CSoundBuffer* fourth = Create(11);
    EXPECT_TRUE(fourth);
    const std::vector<bool> expected{true, false, false, true};
    const auto creates = device.Calls(CSoundCallKind::CreateSoundBuffer);
    ASSERT_EQ(creates.size(), expected.size());
    for (std::size_t i = 0; i < creates.size(); ++i) {
        EXPECT_EQ(creates[i].buffer, static_cast<int>(i));
        EXPECT_EQ(creates[i].result, expected[i]);
        EXPECT_EQ(device.Buffer(static_cast<int>(i)) != nullptr, expected[i]);
    }
    EXPECT_EQ(device.Buffer(3), fourth);
    EXPECT_EQ(device.State(3)->samples.size(), 11u);
}

// A refused lock writes nothing and leaves the buffer as it was; others still lock.
TEST_F(DeviceTest, RefusesLocksOnRequest) {
    device.FailLock(1);          // the second lock of all
    device.FailLockOfBuffer(2);  // every lock of the third buffer
    CSoundBuffer* a = Create(2);
    CSoundBuffer* b = Create(2);
    CSoundBuffer* c = Create(2);
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(Fill(*a, {1, 2}));   // lock 0
    EXPECT_FALSE(Fill(*a, {3, 4}));  // lock 1
    EXPECT_FALSE(Fill(*c, {5, 6}));  // lock 2, buffer 2
    EXPECT_TRUE(Fill(*b, {7, 8}));   // lock 3
    EXPECT_FALSE(Fill(*c, {9, 9}));  // lock 4, buffer 2
    EXPECT_EQ(device.State(0)->samples, (Bytes{1, 2}));
    EXPECT_EQ(device.State(1)->samples, (Bytes{7, 8}));
    EXPECT_EQ(device.State(2)->samples, (Bytes{128, 128}));
    const auto locks = device.Calls(CSoundCallKind::Lock);
    ASSERT_EQ(locks.size(), 5u);
    EXPECT_EQ(locks[1].region1, nullptr);
    EXPECT_EQ(locks[1].size1, 0u);
    EXPECT_EQ(device.Calls(CSoundCallKind::Unlock).size(), 2u);
    // The refused lock did not hold the device: pulling still goes on.
    a->Play(0, 0, DSBPLAY_LOOPING);
    EXPECT_EQ(device.Pull(3), (Bytes{1, 2, 1}));
}

// The preview's refill: written in place while it plays, rewound and played again, it is
// heard from its first byte with the new content.
TEST_F(DeviceTest, RefillWhilePlayingIsHeardFromTheStart) {
    CSoundBuffer* buffer = Create(4);
    ASSERT_TRUE(buffer);
    ASSERT_TRUE(Fill(*buffer, {1, 2, 3, 4}));
    buffer->SetCurrentPosition(0);
    buffer->Play(0, 0, 0);
    EXPECT_EQ(device.Pull(2), (Bytes{1, 2}));
    ASSERT_TRUE(Fill(*buffer, {5, 6, 7, 8}));
    buffer->SetCurrentPosition(0);
    buffer->Play(0, 0, 0);
    EXPECT_EQ(device.Pull(6), (Bytes{5, 6, 7, 8, 128, 128}));
    const auto state = device.State(0);
    EXPECT_FALSE(state->playing);
    EXPECT_EQ(state->position, 4u);
}

TEST_F(DeviceTest, ReleaseWhilePlayingDestroysAtOnce) {
    CSoundBuffer* keep = Create(1);
    CSoundBuffer* gone = Create(3);
    ASSERT_TRUE(keep && gone);
    ASSERT_TRUE(Fill(*keep, {138}));
    ASSERT_TRUE(Fill(*gone, {148, 148, 148}));
    keep->Play(0, 0, DSBPLAY_LOOPING);
    gone->Play(0, 0, DSBPLAY_LOOPING);
    EXPECT_EQ(device.Pull(1), Bytes{158});
    gone->Release();
    EXPECT_EQ(device.Buffer(1), nullptr);
    EXPECT_FALSE(device.State(1));
    EXPECT_EQ(device.Pull(2), Bytes(2, 138));
    EXPECT_TRUE(Create(3)) << "a new buffer takes a new number";
    EXPECT_EQ(device.Calls().back().buffer, 2);
}

// The audio clock through the device: the samples pulled, less the delay that the test gives the
// output; asking changes nothing and is not recorded.
TEST_F(DeviceTest, CurrentPositionIsTheSamplePulledLessTheOutputDelay) {
    CSoundBuffer* buffer = Create(8);
    ASSERT_TRUE(buffer);
    buffer->Play(0, 0, DSBPLAY_LOOPING);
    device.Pull(5);
    std::uint32_t play = 99, write = 99;
    ASSERT_TRUE(buffer->GetCurrentPosition(&play, &write));
    EXPECT_EQ(play, 5u);
    EXPECT_EQ(write, 5u);
    device.SetOutputDelay(3);
    ASSERT_TRUE(buffer->GetCurrentPosition(&play, nullptr));
    EXPECT_EQ(play, 2u);
    device.Pull(6);
    ASSERT_TRUE(buffer->GetCurrentPosition(nullptr, &write));
    EXPECT_EQ(write, 3u) << "wrapped";
    ASSERT_TRUE(buffer->GetCurrentPosition(&play, &write));
    EXPECT_EQ(play, 0u);
    const std::size_t calls = device.Calls().size();
    buffer->GetCurrentPosition(&play, &write);
    EXPECT_EQ(device.Calls().size(), calls);
    EXPECT_EQ(device.State(0)->position, 3u);
}

}  // namespace
