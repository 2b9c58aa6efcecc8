// SPDX-License-Identifier: GPL-3.0-or-later
// A long run of random gestures with a fixed seed: presses, drags and releases inside and
// outside the window, double and right clicks, palette picks, Listen and Stop, undo and redo by
// keys (held, too, and also during a drag) and by taps; after each one the score model's
// invariants (its code reading back to it among them) and, now and then, the screen outside the
// score and the whole history taken back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>
#include <sstream>

#include "editor_fixture.h"
#include "score/score_code.h"

namespace {

class GestureSoakTest : public EditorFixture {
protected:
    std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); }
    std::int32_t Between(std::int32_t low, std::int32_t high) {  // low..high inclusive
        return low + static_cast<std::int32_t>(Below(static_cast<std::uint32_t>(high - low + 1)));
    }

    // Points where things happen: on and around the slots, their outline columns, the palette,
    // the safe part of the strip, and anywhere in or around the window. Record and Exit are
    // left out of the strip: the run must not end, and recordings go to memory anyway.
    CPoint SlotPoint() {
        const CRect& r = Region(Between(2, 9));
        if (Below(3) == 0)
            return {Below(2) ? r.left : r.right - 1, Between(r.top, r.bottom - 1)};
        return {Between(r.left - 2, r.right + 1), Between(r.top - 1, r.bottom)};
    }
    CPoint OtherPoint() {
        const std::uint32_t kind = Below(100);
        if (kind < 35)
            return {Between(60, 228), Between(144, 311)};
        if (kind < 50)
            return {Between(0, 111), Between(22, 46)};
        if (kind < 60)
            return {Between(340, 784), Between(120, 240)};  // the score, between the slots too
        CPoint p{Between(-60, 860), Between(-60, 660)};
        if (p.y >= 24 && p.y < 45 && p.x >= 112)
            p.y = 60;  // not on Record or Exit
        return p;
    }
    CPoint Point() { return Below(2) ? SlotPoint() : OtherPoint(); }
    // Where a gesture starts. A start on a slot ends in a repaint of the score, the costly part
    // of a gesture (several milliseconds under the sanitizers), so only some starts go there.
    CPoint StartPoint() { return Below(100) < 5 ? SlotPoint() : OtherPoint(); }

    void Queue(std::uint32_t message, CPoint p, std::uint32_t flags = 0) {
        Post(message, p, flags);
    }
    // Undoes or redoes by one of the keys or taps, once or, holding the key or tapping again,
    // several times. Fewer undos than steps, so that the history grows over the run.
    void QueueUndoRedo(std::ostringstream& what, std::uint32_t times) {
        struct Way {
            const char* name;
            std::uint32_t message, key, flags;
        };
        static constexpr Way ways[] = {
            {"Ctrl+Z", WM_KEYDOWN, 'Z', KEY_CONTROL},
            {"Ctrl+Y", WM_KEYDOWN, 'Y', KEY_CONTROL},
            {"Ctrl+Shift+Z", WM_KEYDOWN, 'Z', KEY_CONTROL | KEY_SHIFT},
            {"two fingers", WM_TOUCHTAP, 2, 0},
            {"three fingers", WM_TOUCHTAP, 3, 0},
        };
        const Way& way = ways[Below(5)];
        what << " " << way.name << " x" << times;
        for (std::uint32_t n = 0; n < times; ++n) {
            const bool repeat = n > 0 && way.message == WM_KEYDOWN;
            backend.Post({.message = way.message,
                          .keyFlags = way.flags | (repeat ? KEY_REPEAT : 0u),
                          .key = way.key});
        }
    }

    // One gesture's messages, delivered as the window system sends them. Nothing in a gesture
    // reads the screen after its first message, so it is painted once, at the end, as the loop
    // does before it waits for the next gesture.
    std::string Gesture() {
        std::ostringstream what;
        const std::uint32_t kind = Below(100);
        if (kind < 34) {
            for (std::uint32_t n = 1 + Below(3); n > 0; --n) {
                const CPoint p = Point();
                what << "hover " << p.x << "," << p.y << " ";
                Queue(WM_MOUSEMOVE, p);
            }
        } else if (kind < 58) {
            const CPoint p = StartPoint();
            what << "drag from " << p.x << "," << p.y;
            Queue(WM_LBUTTONDOWN, p, MK_LBUTTON);
            CPoint at = p;
            for (std::uint32_t n = 1 + Below(12); n > 0; --n) {
                at = Below(3) ? CPoint{at.x + Between(-40, 40), at.y + Between(-5, 5)} : Point();
                what << " " << at.x << "," << at.y;
                Queue(WM_MOUSEMOVE, at, MK_LBUTTON);
                if (Below(20) == 0)
                    QueueUndoRedo(what, 1);  // does nothing while a drag goes on
            }
            if (Below(4) == 0)
                at = Point();  // released elsewhere, also outside the window
            what << " release " << at.x << "," << at.y;
            Queue(WM_LBUTTONUP, at);
        } else if (kind < 64) {
            const CPoint p = StartPoint();
            what << "double click " << p.x << "," << p.y;
            Queue(WM_LBUTTONDOWN, p, MK_LBUTTON);
            Queue(WM_LBUTTONUP, p);
            Queue(WM_LBUTTONDBLCLK, p, MK_LBUTTON);
            Queue(WM_LBUTTONUP, p);
        } else if (kind < 72) {
            const CPoint p = StartPoint();
            const std::uint32_t flags[] = {0, MK_CONTROL, MK_CONTROL | MK_SHIFT, MK_SHIFT};
            const std::uint32_t f = flags[Below(4)];
            what << "right click " << p.x << "," << p.y << " flags " << f;
            Queue(WM_RBUTTONDOWN, p, f | MK_RBUTTON);
            Queue(WM_RBUTTONUP, p, f);
        } else if (kind < 80) {
            const CPoint p = StartPoint();
            what << "click " << p.x << "," << p.y;
            Queue(WM_LBUTTONDOWN, p, MK_LBUTTON);
            Queue(WM_LBUTTONUP, p);
        } else if (kind < 88) {
            const std::int32_t effect = Between(0, 24);
            const CPoint p{62 + 33 * (effect % 5) + Between(0, 31),
                           146 + 33 * (effect / 5) + Between(0, 31)};
            what << "pick " << effect << " at " << p.x << "," << p.y;
            Queue(WM_LBUTTONDOWN, p, MK_LBUTTON);
            Queue(WM_LBUTTONUP, p);
        } else if (kind < 91) {
            what << "undo or redo";
            QueueUndoRedo(what, Below(4) == 0 ? 2 + Below(3) : 1);
        } else {
            const bool listen = Below(2) == 0;
            what << (listen ? "Listen" : "Stop");
            Command(listen ? IDC_LISTEN : IDC_STOP);
        }
        while (dialog->PumpMessage(false)) {
        }
        dialog->UpdateWindow();
        return what.str();
    }

    ::testing::AssertionResult ModelHolds() const {
        const CScoreDlg& dlg = *dialog;
        if (dlg.m_nDragMode != DRAG_NONE)
            return ::testing::AssertionFailure() << "a drag goes on with no button held";
        if (dlg.m_nSelectedEffect < -1 || dlg.m_nSelectedEffect > 24)
            return ::testing::AssertionFailure() << "selected " << dlg.m_nSelectedEffect;
        for (std::int32_t s = 0; s < SLOT_COUNT; ++s) {
            const CRect& r = RegionTable[REGION_SLOT_FIRST + s];
            const CRect& first = InitialRegions()[REGION_SLOT_FIRST + s];
            const ScoreSlot& slot = dlg.m_slots[s];
            auto fail = [&] { return ::testing::AssertionFailure() << "slot " << s << ": "; };
            if (slot.nEffect < -1 || slot.nEffect > 24)
                return fail() << "effect " << slot.nEffect;
            if (r.top != first.top || r.bottom != first.bottom)
                return fail() << "top " << r.top << " bottom " << r.bottom;
            if (r.right - r.left < MIN_SLOT_WIDTH)
                return fail() << "width " << r.right - r.left;
            if (r.left <= 344 || r.right >= 780)
                return fail() << "outside the score: " << r.left << ".." << r.right;
            if (slot.nX != r.left || slot.nWidth != r.right - r.left ||
                slot.dStartFraction != (r.left - 344) / 436.0 ||
                slot.dLengthFraction != (r.right - r.left) / 436.0)
                return fail() << "record " << slot.nX << "+" << slot.nWidth << " for rectangle "
                              << r.left << ".." << r.right;
        }
        // Whatever the editor made has a code, which reads back to the same score.
        const std::optional<ScoreCode> read = DecodeScore(EncodeScore(dlg.m_nScene, dlg.m_slots));
        if (!read || read->nScene != dlg.m_nScene)
            return ::testing::AssertionFailure() << "the score has no code that reads back";
        for (std::int32_t s = 0; s < SLOT_COUNT; ++s)
            if (!SameSlot(read->slots[s], dlg.m_slots[s]))
                return ::testing::AssertionFailure() << "slot " << s << " reads back otherwise";
        return ::testing::AssertionSuccess();
    }

    // Everything presented is what was drawn, and outside the score and the effect's name
    // nothing has changed since the start.
    ::testing::AssertionResult ScreenHolds(const CSurface& start) const {
        const CSurface& canvas = dialog->Canvas()->Surface();
        const CSurface& shown = backend.Presented();
        if (canvas.Width() != 800 || canvas.Height() != 601 || shown.Width() != 800 ||
            shown.Height() != 601)
            return ::testing::AssertionFailure() << "the screen is no longer 800 x 601";
        const auto pixels = canvas.Pixels();
        if (std::memcmp(pixels.data(), shown.Pixels().data(), pixels.size_bytes()) != 0)
            return ::testing::AssertionFailure() << "something drawn was not presented";
        const CRect name = dialog->GetDlgItem(IDC_EFFECT_NAME)->WindowRect();
        for (std::int32_t y = 0; y < 601; ++y)
            for (std::int32_t x = 0; x < 800; ++x) {
                const CPoint p{x, y};
                if (ScoreArea.PtInRect(p) || name.PtInRect(p))
                    continue;
                if (canvas.At(x, y) != start.At(x, y))
                    return ::testing::AssertionFailure()
                           << "changed outside the score at " << x << ", " << y;
            }
        return ::testing::AssertionSuccess();
    }

    // Undoing every step on a copy of the history and the slots gives the slots of the start, and
    // redoing them all again the slots of now. The dialog is left as it is.
    ::testing::AssertionResult HistoryLeadsBack(const ScoreSlots& startSlots) const {
        CScoreHistory history = dialog->m_history;
        ScoreSlots slots = dialog->m_slots;
        const std::size_t steps = history.UndoCount();
        while (history.Undo(slots) >= 0) {
        }
        for (std::int32_t s = 0; s < SLOT_COUNT; ++s)
            if (!SameSlot(slots[s], startSlots[s]))
                return ::testing::AssertionFailure()
                       << "undoing " << steps << " steps leaves slot " << s << " at effect "
                       << slots[s].nEffect << " x " << slots[s].nX << " width " << slots[s].nWidth;
        for (std::size_t n = 0; n < steps; ++n)
            history.Redo(slots);
        for (std::int32_t s = 0; s < SLOT_COUNT; ++s)
            if (!SameSlot(slots[s], dialog->m_slots[s]))
                return ::testing::AssertionFailure()
                       << "redoing " << steps << " steps does not come back to slot " << s;
        return ::testing::AssertionSuccess();
    }

    std::mt19937 rng{20240607};
};

TEST_F(GestureSoakTest, InvariantsHoldAfterEveryGesture) {
    const char* count = std::getenv("QUORVEL_SOAK_GESTURES");
    const long gestures = count ? std::atol(count) : 100000;
    CScoreDlg& dlg = Open();
    const CSurface start = dlg.Canvas()->Surface();
    const ScoreSlots startSlots = dlg.m_slots;
    long moved = 0, changedEffect = 0, undoneOrRedone = 0, recorded = 0;
    for (long g = 0; g < gestures; ++g) {
        const ScoreSlots before = dlg.m_slots;
        const std::size_t stepsBefore = dlg.m_history.UndoCount();
        const std::string what = Gesture();
        recorded += dlg.m_history.UndoCount() > stepsBefore && !what.starts_with("undo or redo");
        ASSERT_TRUE(ModelHolds()) << "after gesture " << g << ": " << what;
        if (g % 1000 == 999) {
            ASSERT_TRUE(ScreenHolds(start)) << "after gesture " << g << ": " << what;
            ASSERT_TRUE(HistoryLeadsBack(startSlots)) << "after gesture " << g;
        }
        if (files.files.size() > 100)
            files.files.clear();  // recordings kept in memory: keep only a few
        bool changed = false;
        for (std::int32_t s = 0; s < SLOT_COUNT; ++s) {
            moved += dlg.m_slots[s].nX != before[s].nX || dlg.m_slots[s].nWidth != before[s].nWidth;
            changedEffect += dlg.m_slots[s].nEffect != before[s].nEffect;
            changed |= !SameSlot(dlg.m_slots[s], before[s]);
        }
        undoneOrRedone += changed && what.starts_with("undo or redo");
    }
    ASSERT_TRUE(ScreenHolds(start));
    const std::size_t steps = dlg.m_history.UndoCount();

    // Everything taken back through the dialog, as a held Ctrl+Z: the start, to the pixel.
    Key('Z', KEY_CONTROL);
    for (std::size_t n = 1; n < steps; ++n)
        Key('Z', KEY_CONTROL | KEY_REPEAT);
    Pump();
    for (std::int32_t s = 0; s < SLOT_COUNT; ++s)
        EXPECT_TRUE(SameSlot(dlg.m_slots[s], startSlots[s])) << "slot " << s;
    EXPECT_EQ(RegionTable, InitialRegions());
    ASSERT_TRUE(ScreenHolds(start));
    for (std::int32_t y = ScoreArea.top; y < ScoreArea.bottom; ++y)
        for (std::int32_t x = ScoreArea.left; x < ScoreArea.right; ++x)
            ASSERT_EQ(Shown(x, y), start.At(x, y)) << "the score at " << x << ", " << y;

    // The run did what it is meant to exercise.
    std::cout << gestures << " gestures: " << moved << " slot moves or stretches, " << changedEffect
              << " assignments or clearings, " << undoneOrRedone
              << " undos or redos that changed the score, " << recorded << " steps recorded, "
              << steps << " steps at the end, " << backend.MessageBoxes().size()
              << " coordinate boxes\n";
    EXPECT_GT(moved, gestures / 100);
    EXPECT_GT(changedEffect, gestures / 200);
    EXPECT_GT(undoneOrRedone, gestures / 200);
    EXPECT_GT(backend.MessageBoxes().size(), 0u);
}

}  // namespace
