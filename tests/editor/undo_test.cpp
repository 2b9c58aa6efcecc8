// SPDX-License-Identifier: GPL-3.0-or-later
// Undo and redo through the dialog: every kind of score step taken back and done again by its
// keys, the slots compared field by field and the score's pixels with what was shown before;
// the gestures that are no step; a new step dropping the redo; a thousand steps undone to the
// start; the keys during a drag and during Listen.
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <vector>

#include "editor_fixture.h"

namespace {

// What the user can see of the score, and the slots behind it.
struct ScoreState {
    // Held by value, so a gesture made after the capture can't change what was captured.
    ScoreSlots slots;
    // A copy of the global RegionTable. A slot's rectangle lives there as well as in the slot's
    // own fields, so an undo has to put both back.
    std::array<CRect, REGION_COUNT> regions;
    std::vector<ColourValue> pixels;  // ScoreArea as presented, row by row
};

// Each helper here sends its input and then pumps the messages, so a test reads the dialog only
// after the input has been handled. Key alone doesn't pump, which the test of a thousand steps
// uses to queue many presses.
class UndoTest : public EditorFixture {
protected:
    // extra is combined with Control, so KEY_REPEAT makes the press look like one from a held key.
    void Undo(std::uint32_t extra = 0) { Keys('Z', KEY_CONTROL | extra); }
    void Redo(std::uint32_t extra = 0) { Keys('Y', KEY_CONTROL | extra); }
    void RedoShifted() { Keys('Z', KEY_CONTROL | KEY_SHIFT); }
    void Keys(std::uint32_t key, std::uint32_t flags) {
        Key(key, flags);
        Pump();
    }
    // The number of fingers travels in the message's key field. Two fingers undo and three redo,
    // as the tests below expect.
    void Tap(std::uint32_t fingers) {
        backend.Post({.message = WM_TOUCHTAP, .keyFlags = MK_TOUCH, .key = fingers});
        Pump();
    }

    // Pixels are stored row by row from the top left of ScoreArea. Same turns an index back into a
    // position by that order, so the two must change together.
    ScoreState Capture() const {
        ScoreState state{dialog->m_slots, RegionTable, {}};
        for (std::int32_t y = ScoreArea.top; y < ScoreArea.bottom; ++y)
            for (std::int32_t x = ScoreArea.left; x < ScoreArea.right; ++x)
                state.pixels.push_back(Shown(x, y));
        return state;
    }

    // Returns at the first difference, checking slots, then regions, then pixels. A wrong slot is
    // thus reported by its fields and not as some differing pixel it caused. Both states must come
    // from Capture, because the pixel loop takes its length from now alone.
    static ::testing::AssertionResult Same(const ScoreState& now, const ScoreState& then) {
        for (std::int32_t s = 0; s < SLOT_COUNT; ++s) {
            const ScoreSlot& a = now.slots[s];
            const ScoreSlot& b = then.slots[s];
            // Doubles are compared by their bits, so an undo must bring back the very value that
            // was stored. One worked out again from pixels and off in the last digit fails here,
            // though it might draw the same.
            auto bits = [](double d) { return std::bit_cast<std::uint64_t>(d); };
            if (a.nEffect != b.nEffect || a.nX != b.nX || a.nWidth != b.nWidth ||
                bits(a.dStartFraction) != bits(b.dStartFraction) ||
                bits(a.dLengthFraction) != bits(b.dLengthFraction))
                return ::testing::AssertionFailure()
                       << "slot " << s << ": effect " << a.nEffect << " x " << a.nX << " width "
                       << a.nWidth << ", was effect " << b.nEffect << " x " << b.nX << " width "
                       << b.nWidth;
        }
        for (std::int32_t r = 0; r < REGION_COUNT; ++r)
            if (now.regions[r] != then.regions[r])
                return ::testing::AssertionFailure()
                       << "region " << r << ": " << now.regions[r].left << ".."
                       << now.regions[r].right << ", was " << then.regions[r].left << ".."
                       << then.regions[r].right;
        // The remainder by the width gives the column and the quotient the row, both counted from
        // ScoreArea's corner.
        for (std::size_t i = 0; i < now.pixels.size(); ++i)
            if (now.pixels[i] != then.pixels[i])
                return ::testing::AssertionFailure()
                       << "the score differs at " << ScoreArea.left + i % ScoreArea.Width() << ", "
                       << ScoreArea.top + i / ScoreArea.Width();
        return ::testing::AssertionSuccess();
    }

    // Slot 0 holding "Leonessa" (3), picked last; the other slots empty.
    void Prepare() {
        // This leaves exactly one step in the history, which the counts in the tests build on. The
        // ASSERT below ends only this helper when it fails; the calling test runs on.
        Pick(3);
        DoubleClick({400, 140});
        ASSERT_EQ(dialog->m_slots[0].nEffect, 3);
    }
};

struct GestureCase {
    const char* what;
    // True if the gesture must add one entry to the history; false if it must leave the history,
    // slots, regions and pixels as they were.
    bool step;
    std::function<void()> gesture;
};

TEST_F(UndoTest, EachStepIsUndoneAndRedoneExactlyAndOtherGesturesAreNoStep) {
    // Every gesture starts from the prepared score: slot 0 holds effect 3, its left edge at x 345,
    // and effect 3 is still the one picked.
    const GestureCase cases[] = {
        {"assign to an empty slot", true,
         [this] {
             Pick(5);
             DoubleClick({600, 165});
         }},
        {"assign over another effect", true,
         [this] {
             // The point lies in slot 0, so effect 7 replaces the 3 that Prepare put there, and
             // undo has to bring the 3 back.
             Pick(7);
             DoubleClick({400, 140});
         }},
        {"clear", true,
         [this] {
             RightClick({400, 140});
         }},
        {"clear with Shift held", true,
         [this] {
             RightClick({400, 140}, MK_SHIFT);
         }},
        {"move", true,
         [this] {
             // Two drag messages and a release count as one step: the history must hold 2 entries
             // afterwards, not 3.
             Press({400, 140});
             Drag({450, 140});
             Drag({517, 150});
             Release({517, 150});
         }},
        {"stretch by the left outline", true,
         [this] {
             // x 345 is slot 0's left edge, so the press takes hold of the outline and not of the
             // body as at x 400.
             Press({345, 140});
             Drag({390, 140});
             Release({390, 140});
         }},
        {"stretch by the right outline", true,
         [this] {
             Press({453, 140});
             Drag({700, 140});
             Release({700, 140});
         }},
        {"move released outside the window", true,
         [this] {
             Press({400, 140});
             Drag({470, 140});
             Release({-30, 700});
         }},
        {"clear of an empty slot", false,
         [this] {
             RightClick({600, 140});
         }},
        {"assign of the effect the slot holds", false,
         [this] {
             // Prepare picked effect 3 last and slot 0 already holds it, so the assignment would
             // change nothing.
             DoubleClick({400, 140});
         }},
        {"press and release without a move", false,
         [this] {
             Click({400, 140});
         }},
        {"drag back to where it started", false,
         [this] {
             // The slot does move on the way, but what counts is where it ends: back at 400 there
             // is nothing to undo.
             Press({400, 140});
             Drag({480, 140});
             Drag({400, 140});
             Release({400, 140});
         }},
        {"drag refused whole", false,
         [this] {
             Press({400, 140});
             Drag({760, 140});
             Drag({20, 140});
             Release({20, 140});
         }},
        {"Control and a right click: the coordinates", false,
         [this] {
             // Counted first because the backend outlives the single case; only the one new box
             // matters.
             const std::size_t boxes = backend.MessageBoxes().size();
             RightClick({400, 140}, MK_CONTROL);
             EXPECT_EQ(backend.MessageBoxes().size(), boxes + 1);
         }},
        {"right and double click outside the slots", false,
         [this] {
             RightClick({500, 140});
             DoubleClick({300, 300});
         }},
        {"a palette pick", false, [this] { Pick(12); }},
    };
    for (const GestureCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The table is global and the gestures change it, so it is reset before Open; otherwise a
        // case would begin with the rectangles the last one left.
        RegionTable = InitialRegions();
        Open();
        // Taken before Prepare, so the end of the loop can check that undo reaches the untouched
        // score.
        const ScoreState start = Capture();
        Prepare();
        const ScoreState before = Capture();
        c.gesture();
        const ScoreState after = Capture();
        // One entry comes from Prepare, and a second only if the gesture is a step.
        EXPECT_EQ(dialog->m_history.UndoCount(), c.step ? 2u : 1u);
        EXPECT_EQ(dialog->m_history.RedoCount(), 0u);
        if (c.step) {
            // Without this check a gesture that missed its target would pass, as undoing nothing
            // also gives the same picture.
            EXPECT_FALSE(Same(after, before)) << "the gesture changed nothing";
            Undo();
            EXPECT_TRUE(Same(Capture(), before)) << "undo";
            Redo();
            EXPECT_TRUE(Same(Capture(), after)) << "redo";
            // Undone again so that there is something to redo for the second key combination.
            Undo();
            RedoShifted();
            EXPECT_TRUE(Same(Capture(), after)) << "redo by Ctrl+Shift+Z";
            // Takes the gesture back once more, so both branches leave only Prepare's step for the
            // undo after them.
            Undo();
        } else {
            EXPECT_TRUE(Same(after, before));
        }
        // What is left to take back is the preparation's own step.
        Undo();
        EXPECT_TRUE(Same(Capture(), start)) << "undo to the start";
        // An undo on an empty history must do nothing.
        Undo();
        EXPECT_TRUE(Same(Capture(), start)) << "nothing left to undo";
        dialog->DestroyWindow();
    }
}

TEST_F(UndoTest, ANewStepAfterAnUndoDropsTheRedo) {
    CScoreDlg& dlg = Open();
    Prepare();
    Press({400, 140});
    Drag({480, 140});
    Release({480, 140});
    // The move took the left edge from 345 to 425; after the tap it is back at 345.
    Tap(2);  // a two-finger tap undoes the move
    ASSERT_EQ(Region(2).left, 345);
    Pick(9);
    DoubleClick({600, 215});  // slot 7: the new step
    const ScoreState now = Capture();
    // Each of the three ways to redo is tried, and none may bring the dropped move back.
    Tap(3);
    Redo();
    RedoShifted();
    EXPECT_TRUE(Same(Capture(), now));
    EXPECT_EQ(dlg.m_history.RedoCount(), 0u);
    EXPECT_EQ(dlg.m_slots[7].nEffect, 9);
    EXPECT_EQ(dlg.m_slots[0].nX, 345);  // the undone move stays undone
    // The first tap takes back the assignment to slot 7, the second the one to slot 0; the dropped
    // move takes no place between them.
    Tap(2);
    Tap(2);
    EXPECT_EQ(dlg.m_slots[7].nEffect, -1);
    EXPECT_EQ(dlg.m_slots[0].nEffect, -1);
    Tap(3);  // three fingers redo
    EXPECT_EQ(dlg.m_slots[0].nEffect, 3);
}

TEST_F(UndoTest, AThousandStepsAreUndoneToTheStartAndRedoneToTheEnd) {
    CScoreDlg& dlg = Open();
    const ScoreState start = Capture();
    for (std::int32_t i = 0; i < 1000; ++i) {
        // Steps come in pairs on one slot: i 0 and 1 act on slot 0, i 2 and 3 on slot 1, and so on
        // round the slots. The even step moves the slot, the odd one clears or fills it.
        const std::int32_t s = i / 2 % SLOT_COUNT;
        const CRect& r = Region(REGION_SLOT_FIRST + s);
        // Worked out from the current rectangle at each step, since earlier moves have shifted it.
        // The middle keeps the press away from the side outlines, which would stretch the slot.
        const CPoint body{(r.left + r.right) / 2, r.top + 3};
        if (i % 2 == 0) {
            // Along the track by four pixels, one way and back the next time.
            const std::int32_t by = (i / 16) % 2 == 0 ? 4 : -4;
            Press(body);
            Drag({body.x + by, body.y});
            Release({body.x + by, body.y});
        } else if (dlg.m_slots[s].nEffect >= 0) {
            RightClick(body);
        } else {
            Pick(i % EFFECT_COUNT);
            DoubleClick(body);
        }
        // Checked at each step, so a gesture that made no entry, or two, stops the test right
        // where it happened.
        ASSERT_EQ(dlg.m_history.UndoCount(), static_cast<std::size_t>(i + 1)) << "step " << i;
    }
    const ScoreState end = Capture();
    // Holding Ctrl+Z: one press, then the key's repeats, all waiting at once.
    Key('Z', KEY_CONTROL);
    // With the first press this makes 1005 undos for 1000 steps; the five left over must do
    // nothing.
    for (int i = 1; i < 1005; ++i)
        Key('Z', KEY_CONTROL | KEY_REPEAT);
    Pump();
    EXPECT_TRUE(Same(Capture(), start));
    EXPECT_EQ(dlg.m_history.RedoCount(), 1000u);
    Key('Y', KEY_CONTROL);
    for (int i = 1; i < 1005; ++i)
        Key('Y', KEY_CONTROL | KEY_REPEAT);
    Pump();
    EXPECT_TRUE(Same(Capture(), end));
}

TEST_F(UndoTest, TheKeysDoNothingWhileADragGoesOn) {
    CScoreDlg& dlg = Open();
    Prepare();
    Press({400, 140});
    Drag({450, 140});
    // Copied in the middle of the drag, so the check below holds whether or not the slots follow
    // the drag before its release.
    const ScoreSlots during = dlg.m_slots;
    Undo();
    Redo();
    Tap(2);
    // A repeat from a held key must be ignored during a drag just like a fresh press.
    Undo(KEY_REPEAT);
    EXPECT_EQ(dlg.m_nDragMode, DRAG_MOVE);
    EXPECT_EQ(Region(2).left, 395);  // the rectangle stays where the drag has it
    EXPECT_EQ(dlg.m_slots[0].nX, during[0].nX);
    EXPECT_EQ(dlg.m_slots[0].nEffect, 3);
    // Only Prepare's step: the drag is no entry until its release, and the keys took nothing away.
    EXPECT_EQ(dlg.m_history.UndoCount(), 1u);
    Drag({460, 140});
    Release({460, 140});
    // The shift counts from the press at 400: 345 + 60 = 405. The keys in between have not moved
    // the drag's starting point.
    EXPECT_EQ(dlg.m_slots[0].nX, 405);
    Undo();  // the drag, now that it has ended
    EXPECT_EQ(dlg.m_slots[0].nX, 345);
    EXPECT_EQ(Region(2).left, 345);
    EXPECT_EQ(dlg.m_slots[0].nEffect, 3);
}

}  // namespace
