// SPDX-License-Identifier: GPL-3.0-or-later
// The whole road with the keyboard alone, as a table of key strokes against the focus, the score
// and what is said after each: pick, place, move, stretch, clear, undo, redo, record, and out.
// Beside it: a held key makes one step; the focus ring is drawn only in the presented picture
// and only after a key; the pointer never moves the focus; the description of the items.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "editor_fixture.h"

namespace {

// Drives the score editor with key strokes and compares the focused item, the slots, the
// announcements and the undo history with what is expected. Road() is a table played from top to
// bottom on one dialog, so each row starts from the state the row before it left, and a row put in
// or taken out shifts the numbers of those below. The other tests open a dialog of their own for
// held keys, the focus ring, the pointer and assistive technology. The last fixture starts the
// program as a kiosk, where keys must not end it.
constexpr std::uint32_t SHIFT = KEY_SHIFT, CTRL = KEY_CONTROL;
constexpr std::int32_t LOOP_BYTES = 4 * 11025;  // the ambience: four seconds
constexpr std::int32_t CLIP_BYTES = 3000;

// A key pressed, repeated `repeats` times by the keyboard while held, and let go.
struct Stroke {
    std::uint32_t key;
    std::uint32_t flags = 0;
    // Key downs beyond the first, so 4 here means five steps: a slot at 345 moved a pixel a time
    // ends at 350.
    int repeats = 0;
};

// Where a slot must lie, in window pixels, with right exclusive as in a CRect. An effect of -1 is
// an empty slot, which still keeps its place.
struct SlotExpectation {
    std::int32_t slot, effect, left, right;
};

struct RoadStep {
    const char* what;
    std::vector<Stroke> keys;
    std::uint32_t focus;  // 0: none
    // Left empty, the step skips the slot checks; focus, announcements and undo count are still
    // compared.
    std::optional<SlotExpectation> slot;
    std::vector<std::string> said;  // everything said during the step, in order
    // The whole undo count after the step, not the change it makes: Ctrl+Z takes 7 to 6 and Ctrl+Y
    // brings it back to 7.
    std::size_t undoSteps;
};

class KeyboardTest : public EditorFixture {
protected:
    // The ambience is all 128, the silent level of unsigned 8-bit sound, so a recorded sample that
    // differs from 128 can come only from the clip in a slot.
    KeyboardTest() {
        files.AddWav("MARE.WAV", std::vector<std::uint8_t>(LOOP_BYTES, 128));
        std::vector<std::uint8_t> clip(CLIP_BYTES);
        // The samples climb from 60 to 190 and start over every 131. As 3000 is no multiple of
        // 131, the clip ends at 177 and jumps back to 60 when repeated, so a clip read from the
        // wrong offset or wrapped at the wrong length does not match.
        for (std::size_t i = 0; i < clip.size(); ++i)
            clip[i] = static_cast<std::uint8_t>(60 + i % 131);
        files.AddWav("CANE.WAV", clip);
        cane = clip;
    }

    // The key up matters as much as the key down: a change made with a held key becomes an undo
    // step and a kept code when the key is let go. A test that looks at the state in between has
    // to call Key itself.
    void Type(const Stroke& s) {
        Key(s.key, s.flags);
        for (int i = 0; i < s.repeats; ++i)
            Key(s.key, s.flags | KEY_REPEAT);
        backend.Post({.message = WM_KEYUP, .keyFlags = s.flags, .key = s.key});
        Pump();
    }
    std::uint32_t Focus() { return dialog->KeyboardFocus().Focused(); }
    const CAccessibleItem* Item(std::uint32_t id) const { return FindItem(backend.Items(), id); }

    std::vector<std::uint8_t> cane;
};

const std::vector<RoadStep>& Road() {
    // The pixels follow from one row to the next. The slot is placed at 345 to 454, 109 wide; five
    // steps of one give 350 to 459; ten to the left would give 340, before the score's start at
    // 345, so nothing moves, though the place is still said. Ten to the right give 360 to 469, and
    // the right edge then goes to 479 and back to 478. The refused move adds no undo step, while
    // the two stretches add one each.
    static const std::vector<RoadStep> road = {
        {"Tab enters the palette at its first icon", {{VK_TAB}}, ITEM_EFFECT + 0, {}, {}, 0},
        {"End and Home go to its last and first icon", {{VK_END}}, ITEM_EFFECT + 24, {}, {}, 0},
        {"Home", {{VK_HOME}}, ITEM_EFFECT + 0, {}, {}, 0},
        {"arrows stop at the grid's edge", {{VK_LEFT}, {VK_UP}}, ITEM_EFFECT + 0, {}, {}, 0},
        {"Down and Right", {{VK_DOWN}, {VK_RIGHT}, {VK_UP}}, ITEM_EFFECT + 1, {}, {}, 0},
        {"Space picks the icon", {{VK_SPACE}}, ITEM_EFFECT + 1, {}, {"Cane"}, 0},
        {"Tab goes to the score's first slot", {{VK_TAB}}, ITEM_SLOT + 0, {}, {}, 0},
        {"Space places the picked effect",
         {{VK_SPACE}},
         ITEM_SLOT + 0,
         SlotExpectation{0, 1, 345, 454},
         {"Traccia 1, primo posto: Cane, da 0,0 a 1,0 secondi"},
         1},
        {"Shift+Right held moves the slot a pixel a time, said once, one step",
         {{VK_RIGHT, SHIFT, 4}},
         ITEM_SLOT + 0,
         SlotExpectation{0, 1, 350, 459},
         {"Traccia 1, primo posto: Cane, da 0,1 a 1,1 secondi"},
         2},
        {"Ctrl+Shift+Left past the score's start is refused whole",
         {{VK_LEFT, SHIFT | CTRL}},
         ITEM_SLOT + 0,
         SlotExpectation{0, 1, 350, 459},
         {"Traccia 1, primo posto: Cane, da 0,1 a 1,1 secondi"},
         2},
        {"Ctrl+Shift+Right moves ten",
         {{VK_RIGHT, SHIFT | CTRL}},
         ITEM_SLOT + 0,
         SlotExpectation{0, 1, 360, 469},
         {"Traccia 1, primo posto: Cane, da 0,1 a 1,1 secondi"},
         3},
        {"Shift and + stretches the right edge by ten, - takes one back",
         {{VK_ADD, SHIFT}, {VK_SUBTRACT}},
         ITEM_SLOT + 0,
         SlotExpectation{0, 1, 360, 478},
         {"Traccia 1, primo posto: Cane, da 0,1 a 1,2 secondi",
          "Traccia 1, primo posto: Cane, da 0,1 a 1,2 secondi"},
         5},
        {"Down and Right to track 2's second slot, Enter places",
         {{VK_DOWN}, {VK_RIGHT}, {VK_RETURN}},
         ITEM_SLOT + 3,
         SlotExpectation{3, 1, 563, 672},
         {"Traccia 2, secondo posto: Cane, da 2,0 a 3,0 secondi"},
         6},
        {"Delete clears it",
         {{VK_DELETE}},
         ITEM_SLOT + 3,
         SlotExpectation{3, -1, 563, 672},
         {"Traccia 2, secondo posto: vuoto"},
         7},
        {"Ctrl+Z takes the clearing back",
         {{'Z', CTRL}},
         ITEM_SLOT + 3,
         SlotExpectation{3, 1, 563, 672},
         {"Annullato: Traccia 2, secondo posto: Cane, da 2,0 a 3,0 secondi"},
         6},
        {"Ctrl+Y does it again, Ctrl+Shift+Z has nothing more",
         {{'Y', CTRL}, {'Z', CTRL | SHIFT}},
         ITEM_SLOT + 3,
         SlotExpectation{3, -1, 563, 672},
         {"Ripetuto: Traccia 2, secondo posto: vuoto", "Niente da ripetere"},
         7},
        {"Backspace on the empty slot changes nothing and says it",
         {{VK_BACK}},
         ITEM_SLOT + 3,
         SlotExpectation{3, -1, 563, 672},
         {"Traccia 2, secondo posto: vuoto"},
         7},
        {"Tab to the words, End and Left to Registra, Space records",
         {{VK_TAB}, {VK_END}, {VK_LEFT}, {VK_SPACE}},
         ITEM_WORD + 2,
         {},
         {"Registrato QUORVEL0.WAV"},
         7},
        {"Shift+Tab goes back to the score, Tab again to the words",
         {{VK_TAB, SHIFT}, {VK_TAB}},
         ITEM_WORD + 2,
         {},
         {},
         7},
        {"Esc takes the focus out and ends nothing", {{VK_ESCAPE}}, 0, {}, {}, 7},
    };
    return road;
}

TEST_F(KeyboardTest, TheWholeRoadByKeyboard) {
    Open();
    for (const RoadStep& step : Road()) {
        SCOPED_TRACE(step.what);
        // Cleared before the keys, so that the comparison below sees this step's announcements
        // alone, and one too many fails as well as one missing.
        backend.ClearAnnouncements();
        for (const Stroke& s : step.keys)
            Type(s);
        EXPECT_EQ(Focus(), step.focus);
        EXPECT_EQ(backend.Announcements(), step.said);
        EXPECT_EQ(dialog->m_history.UndoCount(), step.undoSteps);
        if (step.slot) {
            const ScoreSlot& slot = dialog->m_slots[step.slot->slot];
            EXPECT_EQ(slot.nEffect, step.slot->effect);
            // The slot's own numbers and the region used for the pointer are held apart, so both
            // are compared: a key that changed one alone would leave the slot drawn and hit in
            // different places.
            EXPECT_EQ(slot.nX, step.slot->left);
            EXPECT_EQ(slot.nX + slot.nWidth, step.slot->right);
            EXPECT_EQ(Region(REGION_SLOT_FIRST + step.slot->slot).left, step.slot->left);
            EXPECT_EQ(Region(REGION_SLOT_FIRST + step.slot->slot).right, step.slot->right);
            // The description follows: the slot's name is what was said of it.
            const CAccessibleItem* item = Item(ITEM_SLOT + step.slot->slot);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->bounds, Region(REGION_SLOT_FIRST + step.slot->slot));
        }
        const CAccessibleItem* focused = step.focus ? Item(step.focus) : nullptr;
        // Without this stop a missing item would leave focused null, and the loop below would then
        // accept a description in which nothing has the focus.
        if (step.focus) {
            ASSERT_NE(focused, nullptr);
        }
        // Compares addresses within the backend's list: exactly the expected item may carry the
        // focused state, and none at all when the step leaves no focus.
        for (const CAccessibleItem& item : backend.Items())
            EXPECT_EQ((item.state & ACCESSIBLE_FOCUSED) != 0, &item == focused) << item.name;
        EXPECT_FALSE(dialog->IsEnded());
    }

    // The recording holds slot 0's clip at half amplitude from its first sample, repeated over
    // its length (slot 3 was cleared), after the header.
    const std::vector<std::uint8_t>& wav = files.files["QUORVEL0.WAV"];
    // 44 bytes of header, the 44100 of the ambience and 20 more, which must be silent too unless
    // the slot reaches them. The size has to be settled first, since std::equal below takes its
    // length from expected and would read past a shorter recording.
    ASSERT_EQ(wav.size(), 44u + LOOP_BYTES + 20);
    const ScoreSlot& slot = dialog->m_slots[0];
    // The slot keeps its start and length as fractions of the loop; the cast cuts them down to
    // whole samples, so a rounding up here would shift the expected clip by one.
    const auto first = static_cast<std::size_t>(slot.dStartFraction * LOOP_BYTES);
    const auto length = static_cast<std::size_t>(slot.dLengthFraction * LOOP_BYTES);
    std::vector<std::uint8_t> expected(LOOP_BYTES + 20, 128);
    // The slot lasts about a second, some 11000 samples, so the clip of 3000 is run through more
    // than three times; the modulo starts it again. The second condition keeps the writes inside
    // expected.
    for (std::size_t i = 0; i < length && first + i < expected.size(); ++i)
        expected[first + i] = CScoreDlg::MixSample(128, cane[i % cane.size()], 1);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), wav.begin() + 44));

    // Out of the groups, Esc ends the program as it always did.
    Type({VK_ESCAPE});
    EXPECT_TRUE(dialog->IsEnded());
    EXPECT_EQ(dialog->EndCode(), IDCANCEL);
}

// Plays the key by hand to look at the state between the last repeat and the key up. The strokes
// before it pick effect 0 and place it in slot 0, which is the one undo step counted at first.
TEST_F(KeyboardTest, AHeldKeyKeepsItsStepOnceWhenLetGo) {
    Open();
    for (const Stroke& s : {Stroke{VK_TAB}, Stroke{VK_SPACE}, Stroke{VK_TAB}, Stroke{VK_SPACE}})
        Type(s);
    const std::size_t kept = backend.ScoreCodesShown().size();
    Key(VK_ADD);
    for (int i = 0; i < 20; ++i)
        Key(VK_ADD, KEY_REPEAT);
    Pump();
    // Held: the slot stretches, nothing is kept or taken as a step yet.
    EXPECT_EQ(Region(REGION_SLOT_FIRST).right, 454 + 21);
    EXPECT_EQ(backend.ScoreCodesShown().size(), kept);
    EXPECT_EQ(dialog->m_history.UndoCount(), 1u);
    backend.Post({.message = WM_KEYUP, .key = VK_ADD});
    Pump();
    EXPECT_EQ(backend.ScoreCodesShown().size(), kept + 1);
    EXPECT_EQ(dialog->m_history.UndoCount(), 2u);
    // A single undo must take back all 21 pixels, not just the last one.
    Type({'Z', CTRL});
    EXPECT_EQ(Region(REGION_SLOT_FIRST).right, 454);

    // Shrunk to the narrowest a slot may be, and no further.
    Key(VK_SUBTRACT, SHIFT);
    // In tens, the width of 109 reaches 9 after ten key downs. Those left over would pass the
    // minimum and are refused whole, not cut to what still fits, so the width stays at 9. The Type
    // that follows also sends the key up that closes the gesture.
    for (int i = 0; i < 20; ++i)
        Key(VK_SUBTRACT, SHIFT | KEY_REPEAT);
    Type({VK_SUBTRACT, SHIFT});
    // Has to stay a reference into the region table: it is read again below, after seven more
    // strokes, and a copy would still show the old width.
    const CRect& rect = Region(REGION_SLOT_FIRST);
    EXPECT_EQ(rect.right - rect.left, 9);
    for (int i = 0; i < 7; ++i)
        Type({VK_SUBTRACT});
    EXPECT_EQ(rect.right - rect.left, MIN_SLOT_WIDTH);
}

TEST_F(KeyboardTest, TheRingShowsOnlyAfterAKeyAndOnlyInThePresentedPicture) {
    Open();
    // A copy of the picture before any key, against which the pixels around the ring are compared
    // later.
    const CSurface before = backend.Presented();
    Pick(3);  // the pointer picks: no focus, no ring
    EXPECT_EQ(Focus(), 0u);
    Type({VK_TAB});
    Type({VK_RIGHT});
    const CRect cell = Item(ITEM_EFFECT + 1)->bounds;
    EXPECT_EQ(cell, (CRect{94, 146, 127, 178}));
    // The dark line next to the cell, the light one outside it, over the grid's own pixels.
    for (std::int32_t x : {cell.left - 1, cell.left - 2})
        EXPECT_EQ(Shown(x, 160), FOCUS_RING_DARK) << x;
    for (std::int32_t x : {cell.left - 3, cell.left - 4})
        EXPECT_EQ(Shown(x, 160), FOCUS_RING_LIGHT) << x;
    EXPECT_EQ(Shown(cell.left - 5, 160), before.At(cell.left - 5, 160));
    // The same pixel read from the program's own picture, and below through a device context, has
    // no ring: what the program reads back from its window must not depend on the focus.
    EXPECT_EQ(Screen(cell.left - 1, 160), before.At(cell.left - 1, 160));
    CClientDC dc(dialog.get());
    EXPECT_EQ(dc.GetPixel({cell.left - 1, 160}), before.At(cell.left - 1, 160));

    // Esc takes it out: the picture is the program's own again.
    Type({VK_ESCAPE});
    // A ring four pixels wide around this cell spans 90 to 130 across and 142 to 181 down, so the
    // area searched holds all of it and a margin.
    for (std::int32_t y = 140; y < 185; ++y)
        for (std::int32_t x = 85; x < 135; ++x)
            ASSERT_EQ(Shown(x, y), Screen(x, y)) << x << ", " << y;
}

// With no item focused, Enter keeps its plain dialog meaning and ends with IDOK, even though the
// pointer has just picked and placed an effect.
TEST_F(KeyboardTest, ThePointerNeverMovesTheFocusAndEnterThenEndsTheProgram) {
    Open();
    Pick(1);
    DoubleClick({400, 140});
    EXPECT_EQ(Focus(), 0u);
    EXPECT_EQ(dialog->m_slots[0].nEffect, 1);
    Type({VK_RETURN});
    EXPECT_TRUE(dialog->IsEnded());
    EXPECT_EQ(dialog->EndCode(), IDOK);
}

TEST_F(KeyboardTest, EnterInsideAGroupActsAndAssistiveTechnologyActsAndFocuses) {
    Open();
    backend.Post({.message = WM_ACCESSIBLE_FOCUS, .key = ITEM_EFFECT + 3});
    backend.Post({.message = WM_ACCESSIBLE_ACTION, .key = ITEM_EFFECT + 3});
    Pump();
    EXPECT_EQ(Focus(), ITEM_EFFECT + 3u);
    EXPECT_EQ(dialog->m_nSelectedEffect, 3);
    EXPECT_TRUE(Item(ITEM_EFFECT + 3)->state & ACCESSIBLE_SELECTED);
    // The action places the selected effect in slot 7 but leaves the focus on the palette, which
    // is why Enter below picks Leonessa again instead of acting on the slot.
    backend.Post({.message = WM_ACCESSIBLE_ACTION, .key = ITEM_SLOT + 7});
    Pump();
    EXPECT_EQ(dialog->m_slots[7].nEffect, 3);
    Type({VK_RETURN});  // on Leonessa: picked again, said again
    EXPECT_FALSE(dialog->IsEnded());
    EXPECT_EQ(backend.Announcements().back(), "Leonessa");
    backend.Post({.message = WM_ACCESSIBLE_ACTION, .key = ITEM_WORD + 0});
    Pump();
    EXPECT_EQ(dialog->m_bPlaying, 1);
    EXPECT_EQ(backend.Announcements().back(), "Ascolto");
    // The focus is still in the palette, so this Esc just leaves the group. A second one would end
    // the program.
    Type({VK_ESCAPE});
    EXPECT_FALSE(dialog->IsEnded());
}

TEST_F(KeyboardTest, TheItemsNameEveryPartAsTheProgramDoes) {
    Open();
    const CAccessibleItems& items = backend.Items();
    int cells = 0, slots = 0, words = 0;
    for (const CAccessibleItem& item : items) {
        // Palette cells and slots share the role GridCell and are told apart by their parent's id:
        // rows of the palette lie below ITEM_TRACK, tracks from there on.
        cells += item.role == AccessibleRole::GridCell && item.parent >= ITEM_PALETTE_ROW &&
                 item.parent < ITEM_TRACK;
        slots += item.role == AccessibleRole::GridCell && item.parent >= ITEM_TRACK;
        words += item.role == AccessibleRole::Button && item.parent == ITEM_WORDS;
        // Each item after its parent.
        if (item.parent != 0) {
            const auto parent = std::find_if(items.begin(), items.end(),
                                             [&](const auto& i) { return i.id == item.parent; });
            // A parent that is not in the list fails here as well: find_if then gives the end,
            // whose index is greater than that of every item.
            EXPECT_LT(parent - items.begin(), &item - items.data()) << item.name;
        }
    }
    EXPECT_EQ(cells, 25);
    EXPECT_EQ(slots, 8);
    EXPECT_EQ(words, 4);
    EXPECT_EQ(Item(ITEM_EFFECT + 3)->name, "Leonessa");
    EXPECT_EQ(Item(ITEM_EFFECT + 24)->bounds, (CRect{193, 277, 227, 310}));
    EXPECT_EQ(Item(ITEM_SLOT + 7)->name, "Traccia 4, secondo posto: vuoto");
    EXPECT_EQ(Item(ITEM_SLOT + 7)->action, AccessibleAction::Place);
    const char* const names[] = {"Ascolta", "Ferma", "Registra", "Esci"};
    const char* const keys[] = {"Alt+A", "Alt+F", "Alt+R", "Alt+E"};
    for (std::uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(Item(ITEM_WORD + k)->name, names[k]);
        EXPECT_EQ(Item(ITEM_WORD + k)->shortcut, keys[k]);
        // Compared whole, not by a single bit, so a word that is wrongly disabled or focused fails
        // too.
        EXPECT_EQ(Item(ITEM_WORD + k)->state, ACCESSIBLE_FOCUSABLE);
    }
    EXPECT_EQ(Item(ITEM_WORD + 0)->bounds, (CRect{1, 24, 59, 45}));
    EXPECT_EQ(Item(ITEM_SCENE)->name, "Quorvel \x96 Al mare");
    EXPECT_EQ(Item(ITEM_HINT)->name, "Tab per muoversi, Spazio per scegliere");
}

}  // namespace

namespace {

class KioskKeyboardTest : public DialogFixture {
protected:
    KioskKeyboardTest() : DialogFixture("/usr/bin/quorvel --kiosk 1") {}
};

TEST_F(KioskKeyboardTest, EsciIsDisabledInTheTreeAndNoKeyEndsTheProgram) {
    Start();
    dialog->UpdateWindow();
    const CAccessibleItem* exit = FindItem(backend.Items(), ITEM_WORD + 3);
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->state, ACCESSIBLE_FOCUSABLE | ACCESSIBLE_DISABLED);
    EXPECT_EQ(FindItem(backend.Items(), ITEM_WORD + 0)->state, ACCESSIBLE_FOCUSABLE);
    // Three Tabs reach the words and End goes to Esci, where Space and Enter meet the disabled
    // word. The first Esc leaves the group; Enter and Esc then come with no focus, the two keys
    // that end an ordinary run.
    for (const std::uint32_t key :
         {VK_TAB, VK_TAB, VK_TAB, VK_END, VK_SPACE, VK_RETURN, VK_ESCAPE, VK_RETURN, VK_ESCAPE})
        Key(key);
    // Handles what is still queued before the check, as a key not yet handled could not have ended
    // anything.
    while (dialog->PumpMessage(false)) {
    }
    EXPECT_FALSE(dialog->IsEnded());
}

}  // namespace
