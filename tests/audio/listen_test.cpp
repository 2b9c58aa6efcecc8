// SPDX-License-Identifier: GPL-3.0-or-later
// Listen and Stop through the headless device: the exact bytes each track buffer receives, the
// buffers' lives, and an ambience that nothing but Exit ever touches.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/score_dlg.h"
#include "audio_support.h"

namespace {

using K = CSoundCallKind;
constexpr int BACKGROUND = 1;
constexpr std::uint32_t L = 1024;

class ListenTest : public AudioFixture {
protected:
    void SetUp() override {
        WriteAmbience(ambience);
        WriteEffect(0, clip);
        WriteEffect(1, other);
        Start();
    }
    // The four track buffers' numbers in the device, from the dialog's table.
    std::vector<int> Tracks() const {
        std::vector<int> numbers;
        for (std::uint16_t b = BUF_TRACK0; b <= BUF_TRACK3; ++b)
            numbers.push_back(NumberOf(dialog->m_pSoundBuffers[b]));
        return numbers;
    }
    void ClearScore() {
        for (ScoreSlot& slot : dialog->m_slots)
            slot.nEffect = -1;
    }

    const Bytes ambience = Ramp(L, 0, 5);
    const Bytes clip = Ramp(100, 1, 2);  // 1, 3, ..., 199
    const Bytes other = Constant(40, 250);
};

// The clip laid from the slot's first sample, repeated, stopping at the slot's count or at L.
void Lay(Bytes& track, std::int64_t start, std::int64_t count, const Bytes& clip) {
    for (std::int64_t i = 0; i < count; ++i)
        if (start + i < static_cast<std::int64_t>(track.size()))
            track[start + i] = clip[i % clip.size()];
}

TEST_F(ListenTest, EmptyScoreLoopsFourSilentTracksOverTheAmbience) {
    Listen();
    EXPECT_EQ(dialog->m_bPlaying, 1);
    for (int t = 0; t < 4; ++t) {
        const auto state = device->State(Tracks()[t]);
        ASSERT_TRUE(state) << t;
        EXPECT_EQ(state->samples, Constant(L, 128));
        EXPECT_TRUE(state->playing);
        EXPECT_TRUE(state->looping);
        EXPECT_EQ(state->position, 0u);
    }
    for (const CSoundCall& c : CallsOf(K::CreateSoundBuffer)) {
        if (c.buffer >= 2) {
            EXPECT_EQ(c.desc.bufferBytes, L);
        }
    }
    // Only the ambience is heard, going on from where it was.
    const auto background = device->State(BACKGROUND);
    ASSERT_TRUE(background);
    const std::uint32_t at = background->position;
    const Bytes heard = device->Pull(3000);
    for (std::size_t i = 0; i < heard.size(); ++i)
        ASSERT_EQ(heard[i], ambience[(at + i) % L]) << i;
}

TEST_F(ListenTest, EachSlotLaysItsClipRepeatedOrCut) {
    struct Case {
        const char* what;
        double start, length;
        std::int64_t first, count;
    };
    const Case cases[] = {
        {"250 samples over 100 bytes", 0.125, 250.0 / 1024, 128, 250},
        {"30 samples over 100 bytes", 0.5, 30.0 / 1024, 512, 30},
        {"716.8 and 153.6 truncated toward zero", 0.7, 0.15, 716, 153},
        {"past the loop: lost from L on", 0.875, 0.25, 896, 256},
        {"zero length", 0.25, 0.0, 0, 0},
        {"negative length", 0.25, -0.25, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearScore();
        PlaceSlot(2, 0, c.start, c.length);  // track 1, column 0
        PlaceSlot(7, 1, 0.0, 0.5);           // track 3 column 1: unaffected by track 1
        Listen();
        Bytes expected = Constant(L, 128);
        Lay(expected, c.first, c.count, clip);
        EXPECT_EQ(Track(1), expected);
        Bytes third = Constant(L, 128);
        Lay(third, 0, 512, other);
        EXPECT_EQ(Track(3), third);
        EXPECT_EQ(Track(0), Constant(L, 128));
        EXPECT_EQ(Track(2), Constant(L, 128));
    }
    // 250 over 100 at its seams: the clip twice, then its first 50 bytes.
    ClearScore();
    PlaceSlot(0, 0, 0.125, 250.0 / 1024);
    Listen();
    const Bytes t0 = Track(0);
    EXPECT_EQ(Bytes(t0.begin() + 128, t0.begin() + 228), clip);
    EXPECT_EQ(Bytes(t0.begin() + 228, t0.begin() + 328), clip);
    EXPECT_EQ(Bytes(t0.begin() + 328, t0.begin() + 378), Bytes(clip.begin(), clip.begin() + 50));
    EXPECT_EQ(t0[378], 128);
}

// Within a track the column-1 slot replaces the column-0 slot where they overlap, also when it
// lies further left.
TEST_F(ListenTest, ColumnOneReplacesColumnZeroInTheOverlap) {
    PlaceSlot(0, 0, 0.25, 0.25);   // 256..511
    PlaceSlot(1, 1, 0.375, 0.25);  // 384..639
    PlaceSlot(4, 1, 0.25, 0.25);   // track 2: column 0 to the right of column 1
    PlaceSlot(5, 0, 0.125, 0.25);  // 128..383
    Listen();
    Bytes expected = Constant(L, 128);
    Lay(expected, 256, 256, clip);
    Lay(expected, 384, 256, other);
    EXPECT_EQ(Track(0), expected);
    Bytes leftward = Constant(L, 128);
    Lay(leftward, 256, 256, other);
    Lay(leftward, 128, 256, clip);
    EXPECT_EQ(Track(2), leftward);
    // Tracks overlapping in time are all heard: the device sums them with the ambience.
    const auto background = device->State(BACKGROUND);
    ASSERT_TRUE(background);
    const std::uint32_t at = background->position;
    const Bytes heard = device->Pull(L);
    for (std::size_t i = 0; i < L; ++i) {
        const int v = ambience[(at + i) % L] + expected[i] + leftward[i] - 256;
        ASSERT_EQ(heard[i], std::clamp(v, 0, 255)) << i;
    }
}

class ListenAt900 : public AudioFixture {};

// A 900-byte ambience: column 0 at its first place covers 2..226, column 1 starts at 452.
TEST_F(ListenAt900, TruncationTowardZeroAtTheInitialPlaces) {
    WriteAmbience(Ramp(900));
    WriteEffect(1, Constant(40, 250));
    Start();
    ASSERT_EQ(dialog->m_dwBackgroundBytes, 900u);
    dialog->m_slots[0].nEffect = 1;
    dialog->m_slots[1].nEffect = 1;
    Listen();
    Bytes expected = Constant(900, 128);
    std::fill(expected.begin() + 2, expected.begin() + 227, 250);
    std::fill(expected.begin() + 452, expected.begin() + 677, 250);
    EXPECT_EQ(Track(0), expected);
}

TEST_F(ListenTest, SlotsWhoseClipsCannotBeReadAddNothing) {
    PlaceSlot(0, 9, 0.0, 1.0);  // CARSKIDS.WAV is not there
    PlaceSlot(1, 0, 0.5, 0.125);
    Listen();
    Bytes expected = Constant(L, 128);
    Lay(expected, 512, 128, clip);
    EXPECT_EQ(Track(0), expected);
    EXPECT_EQ(dialog->m_pCurrentClip, nullptr);
    EXPECT_EQ(std::count(files.opened.begin(), files.opened.end(), "CARSKIDS.WAV"), 1);
}

// A track whose lock fails keeps the new buffer's silence, and is still rewound and started.
TEST_F(ListenTest, TrackLockThatFailsStillPlaysItsSilence) {
    PlaceSlot(2, 0, 0.0, 0.5);
    device->FailLockOfBuffer(3);  // the second track buffer made: track 1
    Listen();
    EXPECT_EQ(Track(1), Constant(L, 128));
    const auto state = device->State(3);
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->playing);
    EXPECT_TRUE(state->looping);
    const auto rewinds = CallsOf(K::SetCurrentPosition);
    EXPECT_TRUE(std::any_of(rewinds.begin(), rewinds.end(),
                            [](const CSoundCall& c) { return c.buffer == 3 && c.position == 0; }));
}

// A track buffer that cannot be created is skipped by every step; the others play.
TEST_F(ListenTest, TrackThatCannotBeCreatedIsSkipped) {
    PlaceSlot(0, 0, 0.0, 0.5);
    PlaceSlot(6, 0, 0.0, 0.5);
    device->FailCreate(2);  // the first track buffer
    Listen();
    EXPECT_EQ(dialog->m_pSoundBuffers[BUF_TRACK0], nullptr);
    EXPECT_EQ(dialog->m_bPlaying, 1);
    Bytes expected = Constant(L, 128);
    Lay(expected, 0, 512, clip);
    EXPECT_EQ(Track(3), expected);
    for (const CSoundCall& c : device->Calls()) {
        if (c.kind != K::CreateSoundBuffer) {
            EXPECT_NE(c.buffer, 2) << "a call on the buffer that was never made";
        }
    }
    Stop();
    EXPECT_EQ(dialog->m_bPlaying, 0);
}

// What plays is a snapshot; a second Listen stops and releases the first tracks and starts new
// ones from their start.
TEST_F(ListenTest, ListenTwiceReplacesTheTracks) {
    PlaceSlot(0, 0, 0.0, 0.25);
    Listen();
    const std::vector<int> first = Tracks();
    EXPECT_EQ(first, (std::vector<int>{2, 3, 4, 5}));
    device->Pull(300);
    PlaceSlot(0, 1, 0.0, 0.25);  // changes nothing audible until the next Listen
    Bytes before = Constant(L, 128);
    Lay(before, 0, 256, clip);
    EXPECT_EQ(Track(0), before);
    const std::size_t mark = device->Calls().size();
    Listen();
    const std::vector<int> second = Tracks();
    EXPECT_EQ(second, (std::vector<int>{6, 7, 8, 9}));
    for (int n : first)
        EXPECT_EQ(device->Buffer(n), nullptr) << n;
    // Each old track stopped then released, before the new ones are created.
    ASSERT_GE(device->Calls().size(), mark + 8);
    std::vector<std::pair<K, int>> order;
    for (std::size_t i = mark; i < mark + 8; ++i)
        order.emplace_back(device->Calls()[i].kind, device->Calls()[i].buffer);
    EXPECT_EQ(order, (std::vector<std::pair<K, int>>{{K::Stop, 2},
                                                     {K::Release, 2},
                                                     {K::Stop, 3},
                                                     {K::Release, 3},
                                                     {K::Stop, 4},
                                                     {K::Release, 4},
                                                     {K::Stop, 5},
                                                     {K::Release, 5}}));
    for (int n : second) {
        const auto state = device->State(n);
        ASSERT_TRUE(state);
        EXPECT_EQ(state->position, 0u);
        EXPECT_TRUE(state->playing);
    }
    Bytes after = Constant(L, 128);
    Lay(after, 0, 256, other);
    EXPECT_EQ(Track(0), after);
    // All four are rendered before the first starts, and started one after the other.
    std::vector<K> tail;
    for (std::size_t i = mark + 8; i < device->Calls().size(); ++i)
        tail.push_back(device->Calls()[i].kind);
    const auto firstPlay = std::find(tail.begin(), tail.end(), K::Play);
    EXPECT_EQ(std::count(tail.begin(), firstPlay, K::Unlock), 4);
    EXPECT_EQ(std::vector<K>(firstPlay, tail.end()), std::vector<K>(4, K::Play));
}

// An undo during Listen changes the score as an edit does and leaves what plays alone; the next
// Listen plays the score as it stands.
TEST_F(ListenTest, UndoWhileListeningChangesTheNextListenOnly) {
    ClickEffect(0);
    for (std::uint32_t m : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP})
        Post(m, {400, 140}, m == WM_LBUTTONUP ? 0 : MK_LBUTTON);
    Pump();
    ASSERT_EQ(dialog->m_slots[0].nEffect, 0);
    Bytes laid = Constant(L, 128);
    Lay(laid, 2, 256, clip);  // from 1/436 of the loop, a quarter of it
    Listen();
    const std::vector<int> playing = Tracks();
    ASSERT_EQ(Track(0), laid);

    Key('Z', KEY_CONTROL);
    Pump();
    EXPECT_EQ(dialog->m_slots[0].nEffect, -1);
    EXPECT_EQ(dialog->m_bPlaying, 1);
    EXPECT_EQ(Tracks(), playing);
    EXPECT_EQ(Track(0), laid);
    EXPECT_TRUE(device->State(playing[0])->playing);
    Listen();
    EXPECT_EQ(Track(0), Constant(L, 128));

    Key('Y', KEY_CONTROL);
    Pump();
    EXPECT_EQ(Track(0), Constant(L, 128));
    Listen();
    EXPECT_EQ(Track(0), laid);
}

TEST_F(ListenTest, StopTwiceStopsOnce) {
    Stop();  // while stopped: nothing
    EXPECT_TRUE(CallsOf(K::Stop).empty());
    Listen();
    Stop();
    Stop();
    EXPECT_EQ(CallsOf(K::Stop).size(), 4u);
    EXPECT_EQ(CallsOf(K::Release).size(), 4u);
    EXPECT_EQ(dialog->m_bPlaying, 0);
    for (std::uint16_t b = BUF_TRACK0; b <= BUF_TRACK3; ++b)
        EXPECT_EQ(dialog->m_pSoundBuffers[b], nullptr);
}

// Through previews, Listens and Stops the ambience is never stopped, rewound or rewritten, and
// keeps looping unbroken.
TEST_F(ListenTest, AmbienceIsUntouchedByListenAndStop) {
    PlaceSlot(0, 0, 0.0, 0.5);
    std::size_t pulled = 0;
    auto pull = [&](std::size_t n) {
        device->Pull(n);
        pulled += n;
    };
    pull(100);
    Listen();
    pull(1500);
    ClickEffect(1);
    pull(700);
    Stop();
    pull(50);
    Listen();
    Listen();
    Stop();
    pull(333);
    int touches = 0;  // after start-up's seven calls
    for (std::size_t i = 7; i < device->Calls().size(); ++i) {
        const CSoundCall& c = device->Calls()[i];
        if (c.buffer == BACKGROUND)
            ++touches;
    }
    EXPECT_EQ(touches, 0);
    const auto state = device->State(BACKGROUND);
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->playing);
    EXPECT_TRUE(state->looping);
    EXPECT_EQ(state->position, pulled % L);
    EXPECT_EQ(state->samples, ambience);
    // With the tracks stopped and the preview over, the output is the ambience again.
    pull(65798);
    const Bytes heard = device->Pull(L);
    for (std::size_t i = 0; i < L; ++i)
        ASSERT_EQ(heard[i], ambience[(pulled + i) % L]) << i;
}

}  // namespace
