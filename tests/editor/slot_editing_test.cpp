// SPDX-License-Identifier: GPL-3.0-or-later
// Slot editing: the press that starts a move or a stretch by the colour under the pointer, the
// accepted and refused places of a drag, its end at the release wherever that is, assigning by
// double click, clearing and measuring by right click, and the cursors that announce it all.
#include <gtest/gtest.h>

#include <vector>

#include "editor_fixture.h"

namespace {

class SlotEditingTest : public EditorFixture {
protected:
    // The fraction rule, worked out here on its own.
    void ExpectCommitted(std::int32_t s) {
        const CRect& r = Region(REGION_SLOT_FIRST + s);
        const ScoreSlot& slot = dialog->m_slots[s];
        EXPECT_EQ(slot.nX, r.left) << "slot " << s;
        EXPECT_EQ(slot.nWidth, r.right - r.left) << "slot " << s;
        EXPECT_EQ(slot.dStartFraction, (r.left - 344) / 436.0) << "slot " << s;
        EXPECT_EQ(slot.dLengthFraction, (r.right - r.left) / 436.0) << "slot " << s;
    }
};

// A drag: the press, then each move with the slot's left and right after it.
struct DragMove {
    std::int32_t x;
    std::int32_t left, right;
};
struct DragCase {
    const char* what;
    CPoint press;
    std::int32_t mode, region, grab, width;
    std::vector<DragMove> moves;
};

TEST_F(SlotEditingTest, DragsAcceptAndRefusePlacesWholeAndTheReleaseCommits) {
    const DragCase cases[] = {
        {"move by the body",
         {400, 140},
         DRAG_MOVE,
         2,
         55,
         109,
         {{725, 670, 779}, {726, 670, 779}, {399, 670, 779}, {400, 345, 454}, {500, 445, 554}}},
        {"left outline",
         {345, 140},
         DRAG_LEFT_EDGE,
         2,
         0,
         109,
         {{344, 345, 454},
          {346, 346, 454},
          {450, 450, 454},
          {452, 450, 454},
          {451, 451, 454},
          {600, 451, 454},
          {200, 451, 454}}},
        {"right outline",
         {453, 140},
         DRAG_RIGHT_EDGE,
         2,
         108,
         109,
         {{600, 345, 601}, {778, 345, 779}, {779, 345, 779}, {346, 345, 779}, {347, 345, 348}}},
        {"right outline of slot 1",
         {671, 140},
         DRAG_RIGHT_EDGE,
         3,
         108,
         109,
         {{699, 563, 700}, {760, 563, 761}}},
        {"left outline of the taller bottom slot, pointer far off its row",
         {563, 233},
         DRAG_LEFT_EDGE,
         9,
         0,
         109,
         {{500, 500, 672}}},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.what);
        RegionTable = InitialRegions();
        CScoreDlg& dlg = Open();
        Press(c.press);
        ASSERT_EQ(dlg.m_nDragMode, c.mode);
        EXPECT_EQ(dlg.m_nDragRegion, c.region);
        EXPECT_EQ(dlg.m_nGrabDistance, c.grab);
        EXPECT_EQ(dlg.m_nWidthAtPress, c.width);
        const std::int32_t s = c.region - REGION_SLOT_FIRST;
        const CRect before = Region(c.region);
        for (const DragMove& m : c.moves) {
            Drag({m.x, 300});  // the pointer's y plays no part
            EXPECT_EQ(Region(c.region).left, m.left) << "move to " << m.x;
            EXPECT_EQ(Region(c.region).right, m.right) << "move to " << m.x;
            EXPECT_EQ(Region(c.region).top, before.top);
            EXPECT_EQ(Region(c.region).bottom, before.bottom);
            EXPECT_EQ(dlg.m_slots[s].nX, before.left);  // the record waits for the release
        }
        Release({c.moves.back().x, 140});
        EXPECT_EQ(dlg.m_nDragMode, DRAG_NONE);
        ExpectCommitted(s);
        // The slot is painted at its new place.
        const CRect& r = Region(c.region);
        EXPECT_EQ(Shown(r.left, r.top + 5), BLACK);
        EXPECT_EQ(Shown(r.right - 1, r.top + 5), BLACK);
        EXPECT_EQ(Shown(r.left + 1, r.top + 5), FILL);
        dialog->DestroyWindow();
    }
}

TEST_F(SlotEditingTest, PressesThatStartNothing) {
    CScoreDlg& dlg = Open();
    // The top and bottom outlines away from the corners, the score's frame and row lines, the
    // gap between two slots, a slot's corner column but on the row line.
    for (CPoint p : {CPoint{400, 126}, CPoint{400, 151}, CPoint{344, 140}, CPoint{500, 152},
                     CPoint{500, 140}, CPoint{345, 152}}) {
        Press(p);
        EXPECT_EQ(dlg.m_nDragMode, DRAG_NONE) << p.x << ", " << p.y;
        Drag({p.x + 30, p.y});
        Release({p.x + 30, p.y});
    }
    EXPECT_EQ(Region(2), InitialRegions()[2]);
    EXPECT_EQ(dlg.m_nDragRegion, 0);
}

TEST_F(SlotEditingTest, AFingerTakesAnOutlineFromAFewPixelsAwayAndTheMouseOnlyOnIt) {
    struct PressCase {
        const char* what;
        CPoint press;
        std::uint32_t flags;
        std::int32_t mode, region, grab;
    };
    const PressCase cases[] = {
        {"finger inside the right outline", {450, 140}, MK_TOUCH, DRAG_RIGHT_EDGE, 2, 105},
        {"finger twelve beyond the right outline", {465, 140}, MK_TOUCH, DRAG_RIGHT_EDGE, 2, 120},
        {"finger thirteen beyond it", {466, 140}, MK_TOUCH, DRAG_NONE, 0, 0},
        {"finger inside the left outline", {347, 140}, MK_TOUCH, DRAG_LEFT_EDGE, 2, 2},
        {"finger on the score's frame", {344, 140}, MK_TOUCH, DRAG_LEFT_EDGE, 2, -1},
        {"finger on the top outline near the right", {452, 126}, MK_TOUCH, DRAG_RIGHT_EDGE, 2, 107},
        {"finger on the left outline of the lower row", {566, 233}, MK_TOUCH, DRAG_LEFT_EDGE, 9, 3},
        {"finger on the body", {400, 140}, MK_TOUCH, DRAG_MOVE, 2, 55},
        {"finger on the line between two rows", {453, 152}, MK_TOUCH, DRAG_NONE, 0, 0},
        {"mouse beside the right outline", {450, 140}, 0, DRAG_MOVE, 2, 105},
        {"mouse beyond the right outline", {457, 140}, 0, DRAG_NONE, 0, 0},
        {"mouse on the right outline", {453, 140}, 0, DRAG_RIGHT_EDGE, 2, 108},
    };
    for (const PressCase& c : cases) {
        CScoreDlg& dlg = Open();
        Send(WM_LBUTTONDOWN, c.press, MK_LBUTTON | c.flags);
        EXPECT_EQ(dlg.m_nDragMode, c.mode) << c.what;
        if (c.mode != DRAG_NONE) {
            EXPECT_EQ(dlg.m_nDragRegion, c.region) << c.what;
            EXPECT_EQ(dlg.m_nGrabDistance, c.grab) << c.what;
        }
        Send(WM_LBUTTONUP, c.press, c.flags);
        dialog->DestroyWindow();
        RegionTable = InitialRegions();
    }
}

// The reach is the finger's, in CSS pixels: on a page that shows each client pixel 1.5 CSS
// pixels wide, 12 of them are 8 client pixels; at 0.5 (a phone), 24.
TEST_F(SlotEditingTest, AFingersReachIsTwelveCssPixelsAtAnyScale) {
    const struct {
        double touchScale;
        std::int32_t beyond;
        std::int32_t mode;
    } cases[] = {{1.5, 8, DRAG_RIGHT_EDGE}, {1.5, 9, DRAG_NONE},     {0.5, 24, DRAG_RIGHT_EDGE},
                 {0.5, 25, DRAG_NONE},      {2, 6, DRAG_RIGHT_EDGE}, {2, 7, DRAG_NONE}};
    for (const auto& c : cases) {
        backend.SetTouchScale(c.touchScale);
        CScoreDlg& dlg = Open();
        const CPoint press{453 + c.beyond, 140};
        Send(WM_LBUTTONDOWN, press, MK_LBUTTON | MK_TOUCH);
        EXPECT_EQ(dlg.m_nDragMode, c.mode) << c.touchScale << " CSS px a pixel, " << c.beyond;
        Send(WM_LBUTTONUP, press, MK_TOUCH);
        dialog->DestroyWindow();
        RegionTable = InitialRegions();
    }
}

TEST_F(SlotEditingTest, AFingerNearTheRightOutlineStretchesAsTheMouseOnItDoes) {
    CScoreDlg& dlg = Open();
    Send(WM_LBUTTONDOWN, {450, 140}, MK_LBUTTON | MK_TOUCH);
    Send(WM_MOUSEMOVE, {500, 140}, MK_LBUTTON | MK_TOUCH);
    Send(WM_LBUTTONUP, {500, 140}, MK_TOUCH);
    EXPECT_EQ(Region(2), (CRect{345, 126, 504, 152}));
    ExpectCommitted(0);
    // The mouse has to press on the outline itself; moved as far, it stretches as far.
    Press({503, 140});
    Drag({553, 140});
    Release({553, 140});
    EXPECT_EQ(Region(2), (CRect{345, 126, 554, 152}));
    EXPECT_EQ(dlg.m_nDragMode, DRAG_NONE);
}

TEST_F(SlotEditingTest, PressOnAWhiteLabelPixelMoves) {
    CScoreDlg& dlg = Open();
    dlg.m_nSelectedEffect = 3;
    DoubleClick({400, 140});
    // "Leonessa", 8 cells of 7 pixels, centred: its first box starts at 345 + 26 + 1.
    ASSERT_EQ(Shown(373, 135), WHITE);
    Press({373, 135});
    EXPECT_EQ(dlg.m_nDragMode, DRAG_MOVE);
    EXPECT_EQ(dlg.m_nGrabDistance, 28);
    Release({373, 135});
}

TEST_F(SlotEditingTest, ReleaseWithoutMovementCommitsTheSameAndRepaints) {
    CScoreDlg& dlg = Open();
    const ScoreSlot before = dlg.m_slots[0];
    Press({400, 140});
    dlg.Canvas()->Surface().Set(700, 230, RGB(255, 0, 0));  // drawn over the score directly
    Release({400, 140});
    EXPECT_EQ(dlg.m_slots[0].nX, before.nX);
    EXPECT_EQ(dlg.m_slots[0].nWidth, before.nWidth);
    EXPECT_EQ(dlg.m_slots[0].dStartFraction, before.dStartFraction);
    EXPECT_EQ(dlg.m_slots[0].dLengthFraction, before.dLengthFraction);
    EXPECT_EQ(Shown(700, 230), WHITE);
    EXPECT_EQ(Shown(400, 126), BLACK);  // the press's outline is gone with the repaint
}

TEST_F(SlotEditingTest, ReleaseOutsideTheWindowEndsTheDragThere) {
    CScoreDlg& dlg = Open();
    for (CPoint outside : {CPoint{-30, 700}, CPoint{2000, -40}, CPoint{-1, -1}}) {
        RegionTable[2] = InitialRegions()[2];
        dlg.CommitSlotGeometry(0);
        Pump();
        Press({400, 140});
        Drag({500, 900});  // far below the window: accepted, y plays no part
        Drag(outside);     // refused
        Release(outside);
        EXPECT_EQ(dlg.m_nDragMode, DRAG_NONE);
        EXPECT_EQ(Region(2).left, 445);
        ExpectCommitted(0);
        // Moves without the button no longer drag.
        Hover({600, 140});
        EXPECT_EQ(Region(2).left, 445);
    }
}

TEST_F(SlotEditingTest, DoubleClickAssignsTheSelectedEffect) {
    CScoreDlg& dlg = Open();
    dlg.m_slots[3].nEffect = 7;
    DoubleClick({600, 165});  // nothing picked yet: the slot becomes empty
    EXPECT_EQ(dlg.m_slots[3].nEffect, -1);

    Pick(3);
    DoubleClick({600, 165});
    EXPECT_EQ(dlg.m_slots[3].nEffect, 3);
    EXPECT_EQ(dlg.m_nDragMode, DRAG_NONE);
    ExpectCommitted(3);  // the first press and release were a drag of no distance
    EXPECT_EQ(dlg.m_slots[3].nX, 563);
    // "Leonessa" in the box font: 8 boxes of 5 x 12, one pixel inside cells of 7 x 14, the
    // cells from x = 563 + (109 - 56) / 2 = 589 and y = 125 + 27 + 6 = 158.
    for (std::int32_t i = 0; i < 8; ++i) {
        const std::int32_t cell = 589 + 7 * i;
        EXPECT_EQ(Shown(cell, 164), FILL) << i;
        EXPECT_EQ(Shown(cell + 1, 159), WHITE) << i;
        EXPECT_EQ(Shown(cell + 5, 170), WHITE) << i;
        EXPECT_EQ(Shown(cell + 6, 164), FILL) << i;
        EXPECT_EQ(Shown(cell + 3, 158), FILL) << i;
        EXPECT_EQ(Shown(cell + 3, 171), FILL) << i;
    }
    // A double click outside the slots changes nothing.
    Pick(9);
    DoubleClick({500, 165});
    DoubleClick({300, 300});
    for (std::int32_t s = 0; s < SLOT_COUNT; ++s)
        EXPECT_EQ(dlg.m_slots[s].nEffect, s == 3 ? 3 : -1);
}

TEST_F(SlotEditingTest, RightClickClearsAndRepaintsOnlyOverASlot) {
    CScoreDlg& dlg = Open();
    CSurface& canvas = dlg.Canvas()->Surface();
    canvas.Set(700, 230, RGB(255, 0, 0));
    RightClick({500, 140});  // the score between slots
    RightClick({300, 300});
    EXPECT_EQ(Screen(700, 230), RGB(255, 0, 0));
    RightClick({600, 165});  // an empty slot: still repainted
    EXPECT_EQ(Screen(700, 230), WHITE);
    EXPECT_EQ(dlg.m_slots[3].nEffect, -1);

    dlg.m_nSelectedEffect = 4;
    DoubleClick({600, 165});
    ASSERT_EQ(dlg.m_slots[3].nEffect, 4);
    RightClick({600, 165}, MK_SHIFT);  // any flags but Control alone clear
    EXPECT_EQ(dlg.m_slots[3].nEffect, -1);
    EXPECT_EQ(dlg.m_slots[3].nX, 563);
    EXPECT_TRUE(backend.MessageBoxes().empty());
}

struct CoordinateCase {
    CPoint at;
    std::uint32_t flags;
    const char* text;  // null: no box, the slot is cleared
};

TEST_F(SlotEditingTest, ControlAloneWithRightClickShowsTheCoordinates) {
    CScoreDlg& dlg = Open();
    const CoordinateCase cases[] = {
        {{400, 140}, MK_CONTROL, "400, 140"},
        {{20, 580}, MK_CONTROL, "20, 580"},
        {{-7, 650}, MK_CONTROL, "-7, 650"},  // released outside the window
        {{400, 140}, MK_CONTROL | MK_SHIFT, nullptr},
        {{400, 140}, MK_CONTROL | MK_LBUTTON, nullptr},
    };
    for (const CoordinateCase& c : cases) {
        dlg.m_slots[0].nEffect = 5;
        std::vector<std::int32_t> effectWhileOpen;
        backend.OnMessageBox(
            [&](const CRecordedMessageBox&) { effectWhileOpen.push_back(dlg.m_slots[0].nEffect); });
        const std::size_t boxes = backend.MessageBoxes().size();
        RightClick(c.at, c.flags);
        if (c.text) {
            ASSERT_EQ(backend.MessageBoxes().size(), boxes + 1) << c.text;
            const CRecordedMessageBox& box = backend.MessageBoxes().back();
            EXPECT_EQ(box.text, c.text);
            EXPECT_EQ(box.caption, "Coordinate click");
            EXPECT_EQ(box.type, MB_OK);
            EXPECT_TRUE(box.ownedByMainWindow);
            EXPECT_EQ(effectWhileOpen, std::vector<std::int32_t>{5});
            EXPECT_EQ(dlg.m_slots[0].nEffect, 5);
        } else {
            EXPECT_EQ(backend.MessageBoxes().size(), boxes) << c.flags;
            EXPECT_EQ(dlg.m_slots[0].nEffect, -1) << c.flags;
        }
    }
}

TEST_F(SlotEditingTest, OverlappingSlotsActOnTheLowerRegionButShowTheHigherOnTop) {
    CScoreDlg& dlg = Open();
    dlg.m_nSelectedEffect = 3;
    DoubleClick({400, 140});
    dlg.m_nSelectedEffect = 1;
    DoubleClick({600, 140});
    Press({400, 140});
    Drag({585, 140});  // slot 0 to 530..638, over slot 1 at 563..671
    Release({585, 140});
    ASSERT_EQ(Region(2), (CRect{530, 126, 639, 152}));

    EXPECT_EQ(Shown(563, 145), BLACK);  // slot 1's left outline over slot 0's fill
    EXPECT_EQ(Shown(638, 145), FILL);   // slot 0's right outline under slot 1's fill
    // "Leonessa" of slot 0 from 530 + 26: its later boxes lie on slot 1's rectangle, drawn
    // after every rectangle; "Cane" of slot 1 from 563 + 40.
    EXPECT_EQ(Shown(564, 135), WHITE);
    EXPECT_EQ(Shown(571, 135), WHITE);
    EXPECT_EQ(Shown(604, 135), WHITE);

    // (620, 145): in both rectangles, below the labels.
    Press({620, 145});
    EXPECT_EQ(dlg.m_nDragMode, DRAG_MOVE);
    EXPECT_EQ(dlg.m_nDragRegion, 2);
    Release({620, 145});
    dlg.m_nSelectedEffect = 20;
    DoubleClick({620, 145});
    EXPECT_EQ(dlg.m_slots[0].nEffect, 20);
    EXPECT_EQ(dlg.m_slots[1].nEffect, 1);
    RightClick({620, 145});
    EXPECT_EQ(dlg.m_slots[0].nEffect, -1);
    EXPECT_EQ(dlg.m_slots[1].nEffect, 1);
    // Slot 1's left outline: a stretch of slot 0 would need its own left column.
    Press({563, 145});
    EXPECT_EQ(dlg.m_nDragMode, DRAG_NONE);
    Release({563, 145});
}

struct CursorCase {
    const char* what;
    CPoint at;
    enum { Arrow, Point, Grab, Size } cursor;
};

TEST_F(SlotEditingTest, CursorsAnnounceWhatAPressWouldDo) {
    CScoreDlg& dlg = Open();
    dlg.m_nSelectedEffect = 3;
    DoubleClick({400, 140});
    const CursorCase cases[] = {
        {"palette corner", {62, 146}, CursorCase::Point},
        {"palette last pixel", {226, 309}, CursorCase::Point},
        {"below the palette", {226, 310}, CursorCase::Arrow},
        {"strip", {30, 30}, CursorCase::Point},
        {"strip gap", {59, 30}, CursorCase::Point},
        {"strip's last pixel", {211, 44}, CursorCase::Point},
        {"below the strip", {30, 45}, CursorCase::Arrow},
        {"dialog", {300, 300}, CursorCase::Arrow},
        {"score between slots", {500, 140}, CursorCase::Arrow},
        {"slot fill", {400, 145}, CursorCase::Grab},
        {"label pixel", {373, 135}, CursorCase::Grab},
        {"top outline", {400, 126}, CursorCase::Size},
        {"left outline", {345, 140}, CursorCase::Size},
        {"right outline", {453, 140}, CursorCase::Size},
        {"bottom slot's bottom outline", {600, 233}, CursorCase::Size},
        {"score frame", {344, 140}, CursorCase::Arrow},
    };
    for (const CursorCase& c : cases) {
        Hover(c.at);
        const CursorHandle expected[] = {Arrow(), dlg.m_hPointCursor, dlg.m_hGrabCursor,
                                         dlg.m_hSizeCursor};
        EXPECT_EQ(backend.Cursor(), expected[c.cursor]) << c.what;
    }
    ASSERT_NE(dlg.m_hPointCursor, nullptr);
    ASSERT_NE(dlg.m_hGrabCursor, nullptr);
    ASSERT_NE(dlg.m_hGrabCursor, dlg.m_hPointCursor);
    // During a drag only the arrow shows, over the slot and over the palette alike.
    Press({400, 145});
    for (CPoint p : {CPoint{410, 145}, CPoint{100, 200}, CPoint{30, 30}, CPoint{453, 140}}) {
        Drag(p);
        EXPECT_EQ(backend.Cursor(), Arrow()) << p.x << ", " << p.y;
    }
    Release({453, 140});
}

}  // namespace
