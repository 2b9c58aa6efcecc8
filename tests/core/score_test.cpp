// SPDX-License-Identifier: GPL-3.0-or-later
// The score model: its start, the fraction rule on committed rectangles, assigning and
// clearing, and the repaint each asks for.
#include <gtest/gtest.h>

#include "support/dialog_fixture.h"

namespace {

class ScoreTest : public DialogFixture {};

TEST_F(ScoreTest, StartsEmptyWithTheInitialGeometry) {
    CScoreDlg& dlg = Start();
    EXPECT_EQ(dlg.m_nSelectedEffect, -1);
    for (std::int32_t s = 0; s < SLOT_COUNT; ++s) {
        const ScoreSlot& slot = dlg.m_slots[s];
        EXPECT_EQ(slot.nEffect, -1);
        EXPECT_EQ(slot.nX, s % 2 == 0 ? 345 : 563) << "slot " << s;
        EXPECT_EQ(slot.nWidth, 109);
        EXPECT_EQ(slot.dStartFraction, s % 2 == 0 ? 1.0 / 436 : 219.0 / 436);
        EXPECT_EQ(slot.dLengthFraction, 0.25);
    }
    EXPECT_DOUBLE_EQ(dlg.m_slots[0].dStartFraction, 0.0022935779816513763);
    EXPECT_DOUBLE_EQ(dlg.m_slots[1].dStartFraction, 0.5022935779816514);
    EXPECT_EQ(RegionTable[9], (CRect{563, 207, 672, 234}));
    EXPECT_EQ(dlg.m_pRegions[9], &RegionTable[9]);
    EXPECT_EQ(dlg.m_pScoreArea, &ScoreArea);
}

struct CommitCase {
    CRect rect;
    std::int32_t x, width;
    double start, length;
};

TEST_F(ScoreTest, CommitFollowsTheRectangleAndRepaintsTheScore) {
    CScoreDlg& dlg = Start();
    Pump();
    const CommitCase cases[] = {
        {{454, 126, 563, 152}, 454, 109, 110.0 / 436, 0.25},
        {{346, 126, 779, 152}, 346, 433, 2.0 / 436, 433.0 / 436},
        {{345, 126, 454, 152}, 345, 109, 1.0 / 436, 0.25},           // unchanged: same values
        {{500, 126, 454, 152}, 500, -46, 156.0 / 436, -46.0 / 436},  // not clamped
    };
    for (const CommitCase& c : cases) {
        dlg.m_slots[0].nEffect = 7;
        RegionTable[2] = c.rect;
        const int presents = backend.PresentCount();
        // Something drawn over the score is gone after the repaint the commit asks for.
        dlg.Canvas()->Surface().Set(700, 230, RGB(255, 0, 0));
        dlg.CommitSlotGeometry(0);
        dlg.UpdateWindow();
        EXPECT_EQ(dlg.m_slots[0].nX, c.x);
        EXPECT_EQ(dlg.m_slots[0].nWidth, c.width);
        EXPECT_DOUBLE_EQ(dlg.m_slots[0].dStartFraction, c.start);
        EXPECT_DOUBLE_EQ(dlg.m_slots[0].dLengthFraction, c.length);
        EXPECT_EQ(dlg.m_slots[0].nEffect, 7);  // geometry never touches the effect
        EXPECT_GT(backend.PresentCount(), presents);
        EXPECT_NE(Screen(700, 230), RGB(255, 0, 0));
    }
}

TEST_F(ScoreTest, AssignTakesTheSelectedEffectAndClearEmptiesKeepingGeometry) {
    CScoreDlg& dlg = Start();
    RegionTable[5] = {600, 153, 700, 179};
    dlg.CommitSlotGeometry(3);

    dlg.AssignSlot(3);  // nothing selected yet: the slot stays empty
    EXPECT_EQ(dlg.m_slots[3].nEffect, -1);
    dlg.m_nSelectedEffect = 3;
    dlg.AssignSlot(3);
    EXPECT_EQ(dlg.m_slots[3].nEffect, 3);
    dlg.m_nSelectedEffect = 24;
    dlg.AssignSlot(3);  // replaces
    EXPECT_EQ(dlg.m_slots[3].nEffect, 24);
    dlg.ClearSlot(3);
    EXPECT_EQ(dlg.m_slots[3].nEffect, -1);
    dlg.ClearSlot(3);  // clearing an empty slot changes nothing
    EXPECT_EQ(dlg.m_slots[3].nEffect, -1);
    dlg.AssignSlot(3);
    EXPECT_EQ(dlg.m_slots[3].nX, 600);  // the place it had when it was cleared
    EXPECT_EQ(dlg.m_slots[3].nWidth, 100);
}

}  // namespace
