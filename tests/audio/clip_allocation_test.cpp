// SPDX-License-Identifier: GPL-3.0-or-later
// A clip object that the system cannot allocate: the load fails like a missing file, and the
// preview, Listen and Record go on with what the other clips give.
#include <gtest/gtest.h>

#include "alloc_probe.h"
#include "app/score_dlg.h"
#include "audio_support.h"

namespace {

constexpr std::uint32_t L = 400;

class ClipAllocationTest : public AudioFixture {
protected:
    void SetUp() override {
        WriteAmbience(Constant(L, 128));
        WriteEffect(0, Constant(50, 200));
        WriteEffect(1, Constant(50, 60));
        Start();
    }
    // Two slots of the first track: the first one's clip is the one refused.
    void PlaceTwoSlots() {
        for (ScoreSlot& slot : dialog->m_slots)
            slot.nEffect = -1;
        PlaceSlot(0, 0, 0.0, 0.25);
        PlaceSlot(1, 1, 0.5, 0.25);
    }
    // What a track or a recording holds when the first slot laid nothing and the second its
    // clip, at full or half amplitude.
    static Bytes SecondSlotOnly(std::uint8_t value) {
        Bytes out = Constant(L, 128);
        std::fill(out.begin() + L / 2, out.begin() + L / 2 + L / 4, value);
        return out;
    }
};

TEST_F(ClipAllocationTest, PreviewPlaysSilenceAndTheNextClickPlaysAgain) {
    FailNextNothrowAllocation();
    ClickEffect(0);
    EXPECT_FALSE(NothrowFailurePending());
    EXPECT_EQ(dialog->m_pCurrentClip, nullptr);
    EXPECT_EQ(dialog->m_nSelectedEffect, 0);
    EXPECT_EQ(device->Pull(100), Constant(100, 128));
    ClickEffect(0);
    EXPECT_EQ(device->Pull(50), Constant(50, 200));
}

TEST_F(ClipAllocationTest, ListenLaysTheOtherSlots) {
    PlaceTwoSlots();
    FailNextNothrowAllocation();
    Listen();
    EXPECT_FALSE(NothrowFailurePending());
    EXPECT_EQ(dialog->m_pCurrentClip, nullptr);
    EXPECT_EQ(dialog->m_bPlaying, 1);
    EXPECT_EQ(Track(0), SecondSlotOnly(60));
}

TEST_F(ClipAllocationTest, RecordWritesTheOtherSlots) {
    PlaceTwoSlots();
    FailNextNothrowAllocation();
    Record();
    EXPECT_FALSE(NothrowFailurePending());
    const Bytes file = TheRecording();
    ASSERT_EQ(file.size(), WAV_HEADER_BYTES + L + 20);
    Bytes expected = SecondSlotOnly(128 - 34);  // half of 60's deviation, toward minus infinity
    expected.resize(L + 20, 128);
    EXPECT_EQ(Bytes(file.begin() + WAV_HEADER_BYTES, file.end()), expected);
}

}  // namespace
