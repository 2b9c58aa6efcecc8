// SPDX-License-Identifier: GPL-3.0-or-later
// The history of score steps on its own: steps taken back and done again in order, changes that
// are no step, a new step dropping what could be redone, and the oldest steps forgotten past
// the capacity.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "score/score_history.h"

namespace {

ScoreSlot Slot(std::int32_t effect, std::int32_t x, std::int32_t width) {
    ScoreSlot slot{effect, 0, 0, 0, 0};
    ComputeSlotGeometry(slot, {x, 126, x + width, 152}, {344, 125, 780, 235});
    return slot;
}

ScoreSlots StartSlots() {
    ScoreSlots slots{};
    for (std::int32_t s = 0; s < SLOT_COUNT; ++s)
        slots[s] = Slot(-1, s % 2 == 0 ? 345 : 563, 109);
    return slots;
}

::testing::AssertionResult Same(const ScoreSlots& a, const ScoreSlots& b) {
    for (std::int32_t s = 0; s < SLOT_COUNT; ++s)
        if (!SameSlot(a[s], b[s]))
            return ::testing::AssertionFailure()
                   << "slot " << s << ": effect " << a[s].nEffect << " x " << a[s].nX << " width "
                   << a[s].nWidth << " against effect " << b[s].nEffect << " x " << b[s].nX
                   << " width " << b[s].nWidth;
    return ::testing::AssertionSuccess();
}

// Changes slot s in slots as an edit does, and records it.
void Edit(CScoreHistory& history, ScoreSlots& slots, std::int32_t s, const ScoreSlot& to) {
    const ScoreSlot before = slots[s];
    slots[s] = to;
    history.Record(s, before, slots[s]);
}

TEST(ScoreHistoryTest, StepsGoBackAndForthInOrder) {
    CScoreHistory history;
    ScoreSlots slots = StartSlots();
    const ScoreSlots start = slots;
    Edit(history, slots, 0, Slot(3, 345, 109));  // an assignment
    const ScoreSlots assigned = slots;
    Edit(history, slots, 0, Slot(3, 454, 109));  // a move
    const ScoreSlots moved = slots;
    Edit(history, slots, 5, Slot(-1, 600, 40));  // a stretch of another slot
    const ScoreSlots stretched = slots;
    EXPECT_EQ(history.UndoCount(), 3u);
    EXPECT_EQ(history.RedoCount(), 0u);

    EXPECT_EQ(history.Undo(slots), 5);
    EXPECT_TRUE(Same(slots, moved));
    EXPECT_EQ(history.Undo(slots), 0);
    EXPECT_TRUE(Same(slots, assigned));
    EXPECT_EQ(history.Undo(slots), 0);
    EXPECT_TRUE(Same(slots, start));
    EXPECT_EQ(history.Undo(slots), -1);  // nothing left: the slots stay
    EXPECT_TRUE(Same(slots, start));
    EXPECT_EQ(history.RedoCount(), 3u);

    EXPECT_EQ(history.Redo(slots), 0);
    EXPECT_TRUE(Same(slots, assigned));
    EXPECT_EQ(history.Redo(slots), 0);
    EXPECT_EQ(history.Redo(slots), 5);
    EXPECT_TRUE(Same(slots, stretched));
    EXPECT_EQ(history.Redo(slots), -1);
    EXPECT_TRUE(Same(slots, stretched));
}

TEST(ScoreHistoryTest, ChangesThatLeaveTheSlotAsItWasAreNoStep) {
    CScoreHistory history;
    const ScoreSlot slot = Slot(4, 400, 60);
    history.Record(2, slot, slot);
    history.Record(2, Slot(-1, 345, 109), Slot(-1, 345, 109));
    EXPECT_EQ(history.UndoCount(), 0u);
    // A slot index outside the score is no step either.
    history.Record(-1, slot, Slot(5, 400, 60));
    history.Record(SLOT_COUNT, slot, Slot(5, 400, 60));
    EXPECT_EQ(history.UndoCount(), 0u);
    // A difference in the last bit of a fraction is a step, and is put back to the bit.
    ScoreSlot nudged = slot;
    nudged.dLengthFraction = std::nextafter(slot.dLengthFraction, 1.0);
    history.Record(2, slot, nudged);
    ASSERT_EQ(history.UndoCount(), 1u);
    ScoreSlots slots = StartSlots();
    slots[2] = nudged;
    history.Undo(slots);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(slots[2].dLengthFraction),
              std::bit_cast<std::uint64_t>(slot.dLengthFraction));
}

TEST(ScoreHistoryTest, ANewStepAfterAnUndoDropsWhatCouldBeRedone) {
    CScoreHistory history;
    ScoreSlots slots = StartSlots();
    Edit(history, slots, 1, Slot(7, 563, 109));
    Edit(history, slots, 1, Slot(8, 563, 109));
    Edit(history, slots, 1, Slot(9, 563, 109));
    history.Undo(slots);
    history.Undo(slots);
    EXPECT_EQ(history.RedoCount(), 2u);
    Edit(history, slots, 3, Slot(2, 563, 109));
    EXPECT_EQ(history.RedoCount(), 0u);
    EXPECT_EQ(history.UndoCount(), 2u);
    const ScoreSlots now = slots;
    EXPECT_EQ(history.Redo(slots), -1);
    EXPECT_TRUE(Same(slots, now));
    history.Undo(slots);
    history.Undo(slots);
    EXPECT_TRUE(Same(slots, StartSlots()));
    // A step that is no step keeps what can be redone.
    history.Record(0, slots[0], slots[0]);
    EXPECT_EQ(history.RedoCount(), 2u);
}

TEST(ScoreHistoryTest, PastItsCapacityTheOldestStepsAreForgotten) {
    CScoreHistory history(3);
    ScoreSlots slots = StartSlots();
    for (std::int32_t effect = 0; effect < 5; ++effect)
        Edit(history, slots, 0, Slot(effect, 345, 109));
    EXPECT_EQ(history.UndoCount(), 3u);
    while (history.Undo(slots) >= 0) {
    }
    EXPECT_EQ(slots[0].nEffect, 1);  // back to the state before the oldest step kept
    EXPECT_EQ(history.RedoCount(), 3u);

    CScoreHistory none(0);
    Edit(none, slots, 0, Slot(9, 345, 109));
    EXPECT_EQ(none.UndoCount(), 0u);
    EXPECT_EQ(none.Undo(slots), -1);
}

TEST(ScoreHistoryTest, KeepsAtLeastAThousandSteps) {
    CScoreHistory history;
    ScoreSlots slots = StartSlots();
    for (std::int32_t i = 0; i < 1500; ++i)
        Edit(history, slots, i % SLOT_COUNT, Slot(i % 25, 345 + i % 300, 3 + i % 100));
    EXPECT_EQ(history.UndoCount(), 1500u);
    while (history.Undo(slots) >= 0) {
    }
    EXPECT_TRUE(Same(slots, StartSlots()));
}

}  // namespace
