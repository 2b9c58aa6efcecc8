// SPDX-License-Identifier: GPL-3.0-or-later
// Editing by single taps: a finger's tap selects a slot, a tap on its track moves it there, a
// tap on its handle then one on the track stretches it, each a step that undo takes back, under
// the drags' rules; the marks show over the presented picture only, and only while a slot is
// selected; the mouse taps so only when the settings ask for it.
#include <gtest/gtest.h>

#include "editor_fixture.h"

namespace {

class TapEditingTest : public EditorFixture {
protected:
    void Tap(CPoint p, std::uint32_t touch = MK_TOUCH) {
        Send(WM_LBUTTONDOWN, p, MK_LBUTTON | touch);
        Send(WM_LBUTTONUP, p, touch);
    }
    bool MarksShown() const {
        for (std::int32_t y = 0; y < 601; ++y)
            for (std::int32_t x = 0; x < 800; ++x)
                if (Shown(x, y) != Screen(x, y))
                    return true;
        return false;
    }
};

TEST_F(TapEditingTest, SelectMoveStretchUndoRedo) {
    Open();
    EXPECT_FALSE(MarksShown());
    Tap({400, 140});  // slot 0's body
    EXPECT_EQ(dialog->m_nTapSlot, 0);
    EXPECT_TRUE(MarksShown());
    EXPECT_EQ(Screen(343, 140), WHITE) << "the screen has no mark";
    EXPECT_NE(Shown(343, 140), Screen(343, 140)) << "the selection's frame";

    Tap({480, 140});  // the empty part of its track: the left edge goes there
    EXPECT_EQ(Region(2), (CRect{480, 126, 589, 152}));
    EXPECT_EQ(dialog->m_slots[0].nX, 480);

    Tap({590, 140});  // within a finger's reach of the right outline: the handle
    EXPECT_TRUE(dialog->m_bTapStretch);
    Tap({700, 140});
    EXPECT_EQ(Region(2), (CRect{480, 126, 701, 152}));
    EXPECT_FALSE(dialog->m_bTapStretch);

    // The drags' rules: past the score's end the place is refused whole.
    Tap({775, 140});
    EXPECT_EQ(Region(2).left, 480);

    Key('Z', KEY_CONTROL);
    Pump();
    EXPECT_EQ(Region(2), (CRect{480, 126, 589, 152}));
    Key('Z', KEY_CONTROL);
    Pump();
    EXPECT_EQ(Region(2), (CRect{345, 126, 454, 152}));
    Key('Y', KEY_CONTROL);
    Pump();
    EXPECT_EQ(Region(2).left, 480);
    EXPECT_TRUE(MarksShown()) << "the marks follow the slot";

    // A tap outside the score leaves the slot: nothing is drawn any more.
    Tap({300, 400});
    EXPECT_EQ(dialog->m_nTapSlot, -1);
    EXPECT_FALSE(MarksShown());
}

TEST_F(TapEditingTest, ATapOnAnotherTrackOrASlotSelectsAnew) {
    Open();
    Tap({400, 140});
    Tap({400, 190});  // slot 4's body, on track 2
    EXPECT_EQ(dialog->m_nTapSlot, 4);
    Tap({500, 140});  // track 0 is not its track: the slot is left, nothing moves
    EXPECT_EQ(dialog->m_nTapSlot, -1);
    EXPECT_EQ(Region(2).left, 345);
    EXPECT_EQ(Region(6).left, 345);
}

// A double tap on a slot assigns the effect, as a double click does, and moves nothing.
TEST_F(TapEditingTest, ADoubleTapStillAssigns) {
    Open();
    Pick(3);
    Tap({400, 140});
    Send(WM_LBUTTONDBLCLK, {400, 140}, MK_LBUTTON | MK_TOUCH);
    Send(WM_LBUTTONUP, {400, 140}, MK_TOUCH);
    EXPECT_EQ(dialog->m_slots[0].nEffect, 3);
    EXPECT_EQ(Region(2).left, 345);
    EXPECT_EQ(dialog->m_nTapSlot, -1);
    EXPECT_FALSE(MarksShown());
}

// The mouse does what it always did: a click selects nothing.
TEST_F(TapEditingTest, AMouseClickIsNoTap) {
    Open();
    Click({400, 140});
    EXPECT_EQ(dialog->m_nTapSlot, -1);
    Click({480, 140});
    EXPECT_EQ(Region(2).left, 345);
    EXPECT_FALSE(MarksShown());
}

// A finger takes the strip's words from 40 CSS pixels high, reaching into the black band above
// them; the mouse keeps the words' own 21 pixels. At a scale of 1.25 CSS pixels a client pixel,
// 40 CSS pixels are 32 client pixels: from y 13 to the strip's bottom at 45.
TEST_F(TapEditingTest, AFingerTakesTheWordsFromTheBandAboveThem) {
    backend.SetTouchScale(1.25);
    Open();
    Click({30, 14});
    EXPECT_EQ(dialog->m_bPlaying, 0) << "the mouse above the words";
    Tap({30, 12});
    EXPECT_EQ(dialog->m_bPlaying, 0) << "beyond a finger's reach";
    Tap({30, 14});
    EXPECT_EQ(dialog->m_bPlaying, 1);
    Tap({85, 14});
    EXPECT_EQ(dialog->m_bPlaying, 0) << "Ferma";
}

}  // namespace
