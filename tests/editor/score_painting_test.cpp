// SPDX-License-Identifier: GPL-3.0-or-later
// Painting the score, checked pixel by pixel: frame, row lines, slots, labels at their computed
// place, the separator, what a repaint during a drag shows, clipping to the invalid area, and
// the minimised dialog.
#include <gtest/gtest.h>

#include "editor_fixture.h"

namespace {

class ScorePaintingTest : public EditorFixture {
protected:
    // The cell of character i of a label whose cell row starts at (x, y): the box font fills
    // x + 7i + 1 .. x + 7i + 5 and y + 1 .. y + 12.
    void ExpectLabel(std::int32_t x, std::int32_t y, std::size_t length, ColourValue around) {
        for (std::size_t i = 0; i < length; ++i) {
            const std::int32_t cell = x + 7 * static_cast<std::int32_t>(i);
            EXPECT_EQ(Shown(cell + 1, y + 1), WHITE) << "char " << i << " at " << cell;
            EXPECT_EQ(Shown(cell + 5, y + 12), WHITE) << "char " << i << " at " << cell;
            EXPECT_EQ(Shown(cell, y + 6), around) << "char " << i << " at " << cell;
            EXPECT_EQ(Shown(cell + 6, y + 6), around) << "char " << i << " at " << cell;
            EXPECT_EQ(Shown(cell + 3, y), around) << "char " << i << " at " << cell;
            EXPECT_EQ(Shown(cell + 3, y + 13), around) << "char " << i << " at " << cell;
        }
    }
};

TEST_F(ScorePaintingTest, EmptyScoreIsFrameRowLinesSlotsAndSeparator) {
    Open();
    // The whole score worked out from the tables: every pixel of it.
    auto expected = [](std::int32_t x, std::int32_t y) {
        if (x == 344 || x == 779 || y == 125 || y == 234 || y == 152 || y == 179 || y == 206)
            return BLACK;
        for (std::int32_t r = REGION_SLOT_FIRST; r < REGION_COUNT; ++r) {
            const CRect& s = InitialRegions()[r];
            if (!s.PtInRect({x, y}))
                continue;
            const bool edge = x == s.left || x == s.right - 1 || y == s.top || y == s.bottom - 1;
            return edge ? BLACK : FILL;
        }
        return WHITE;
    };
    int wrong = 0;
    for (std::int32_t y = 124; y <= 235; ++y)
        for (std::int32_t x = 343; x <= 780; ++x) {
            const bool inside = x >= 344 && x < 780 && y >= 125 && y < 235;
            const ColourValue want = inside ? expected(x, y) : WHITE;
            if (Shown(x, y) != want && ++wrong <= 10)
                ADD_FAILURE() << "at " << x << ", " << y << ": " << std::hex << Shown(x, y)
                              << " instead of " << want;
        }
    EXPECT_EQ(wrong, 0);
    // The separator: x = 300 from y = 120 to 581, and nothing beside or beyond it.
    for (std::int32_t y = 120; y <= 581; ++y)
        ASSERT_EQ(Shown(300, y), SEPARATOR) << y;
    EXPECT_EQ(Shown(300, 119), WHITE);
    EXPECT_EQ(Shown(300, 582), WHITE);
    EXPECT_EQ(Shown(299, 300), WHITE);
    EXPECT_EQ(Shown(301, 300), WHITE);
}

TEST_F(ScorePaintingTest, LabelsAreCentredOnTheCommittedPlaceWithTruncatingDivision) {
    CScoreDlg& dlg = Open();
    // One name per row: "Uccellino" (63 pixels), "Cane" (28), "Motocicletta" (84), "Bicchiere".
    const std::pair<std::int32_t, std::int32_t> labels[] = {{0, 0}, {2, 1}, {5, 8}, {6, 24}};
    for (auto [s, effect] : labels)
        dlg.m_slots[s].nEffect = effect;
    dlg.InvalidateRect(nullptr, true);
    Pump();
    for (auto [s, effect] : labels) {
        SCOPED_TRACE(EffectTable::displayNames[effect]);
        const std::int32_t cx =
            7 * static_cast<std::int32_t>(std::string(EffectTable::displayNames[effect]).size());
        const std::int32_t x = dlg.m_slots[s].nX + (109 - cx) / 2;
        ExpectLabel(x, 125 + 27 * (s / 2) + 6, cx / 7, FILL);
    }

    // Wider than its slot: 56 pixels in 53 start (53 - 56) / 2 = -1 before the slot's left
    // edge, not -2; the frame's pixel at 344 stays black, the first box starts at 345.
    dlg.m_slots[0].nEffect = 3;
    Press({453, 140});
    Drag({397, 140});
    Release({397, 140});
    ASSERT_EQ(dlg.m_slots[0].nWidth, 53);
    for (std::int32_t y = 132; y <= 143; ++y) {
        EXPECT_EQ(Shown(344, y), BLACK) << y;
        EXPECT_EQ(Shown(345, y), WHITE) << y;
        EXPECT_EQ(Shown(349, y), WHITE) << y;
        EXPECT_EQ(Shown(350, y), FILL) << y;
    }
    // The last box, from 394 to 398, lies over the right outline at 397: labels come after
    // the rectangles.
    EXPECT_EQ(Shown(393, 135), FILL);
    EXPECT_EQ(Shown(397, 135), WHITE);
    EXPECT_EQ(Shown(397, 131), BLACK);
    EXPECT_EQ(Shown(399, 135), WHITE);
}

TEST_F(ScorePaintingTest, RepaintDuringADragKeepsTheLabelAndLosesTheOutline) {
    CScoreDlg& dlg = Open();
    dlg.m_nSelectedEffect = 3;
    DoubleClick({400, 140});  // "Leonessa" at 345 + 26
    Press({400, 140});
    Drag({420, 140});  // slot 0 at 365..473
    // The outline: every other pixel of the new rectangle's edge inverted.
    EXPECT_EQ(Shown(365, 141), FILL ^ 0xFFFFFF);
    EXPECT_EQ(Shown(365, 140), FILL);

    dlg.InvalidateRect(&ScoreArea, true);
    Pump();
    EXPECT_EQ(Shown(365, 141), BLACK);  // the slot's own outline, the focus outline wiped
    EXPECT_EQ(Shown(366, 141), FILL);
    // The label stays on the committed place: boxes from 372, although the rectangle would
    // centre it from 392.
    ExpectLabel(371, 131, 8, FILL);
    EXPECT_EQ(Shown(392, 140), FILL);
    EXPECT_EQ(Shown(427, 135), FILL);

    Drag({410, 140});  // slot 0 to 355..463
    // The stale outline comes back on the repainted slot's outline, along with the new one.
    EXPECT_EQ(Shown(365, 141), WHITE);
    EXPECT_EQ(Shown(473, 141), WHITE);
    EXPECT_EQ(Shown(463, 141), FILL ^ 0xFFFFFF);
    EXPECT_EQ(Shown(355, 141), BLACK);

    Release({410, 140});
    EXPECT_EQ(Shown(365, 141), FILL);  // both outlines gone with the commit's repaint
    EXPECT_EQ(Shown(463, 141), BLACK);
    ExpectLabel(355 + 26, 131, 8, FILL);
}

TEST_F(ScorePaintingTest, RepaintOfTheScoreTouchesNothingOutsideIt) {
    CScoreDlg& dlg = Open();
    CSurface& canvas = dlg.Canvas()->Surface();
    const CPoint outside[] = {{343, 130}, {780, 130}, {500, 124}, {500, 235}, {300, 300}, {0, 0}};
    const ColourValue marker = RGB(255, 0, 0);
    for (CPoint p : outside)
        canvas.Set(p.x, p.y, marker);
    canvas.Set(700, 230, marker);
    dlg.m_slots[0].nEffect = 24;  // "Bicchiere", shown from the next repaint on
    ASSERT_EQ(Screen(397, 135), FILL);
    RightClick({600, 140});  // clears slot 1: the score is invalidated
    for (CPoint p : outside)
        EXPECT_EQ(Screen(p.x, p.y), marker) << p.x << ", " << p.y;
    EXPECT_EQ(Screen(700, 230), WHITE);
    EXPECT_EQ(Screen(397, 135), WHITE);
}

TEST_F(ScorePaintingTest, MinimisedShowsOnlyTheCentredIconAndRestoringRepaintsAll) {
    CScoreDlg& dlg = Open();
    ASSERT_NE(dlg.m_hIcon, nullptr);
    const CSurface& icon = *dlg.m_hIcon;
    ASSERT_EQ(icon.Width(), 32);
    ASSERT_EQ(icon.Height(), 32);
    backend.SetIconic(true);
    dlg.InvalidateRect(nullptr, true);
    Pump();
    // At ((800 - 32 + 1) / 2, (601 - 32 + 1) / 2) = (384, 285).
    int opaque = 0;
    for (std::int32_t y = 0; y < 32; ++y)
        for (std::int32_t x = 0; x < 32; ++x) {
            if (icon.AlphaAt(x, y) == 255) {
                ++opaque;
                EXPECT_EQ(Shown(384 + x, 285 + y), icon.At(x, y)) << x << ", " << y;
            } else if (icon.AlphaAt(x, y) == 0) {
                EXPECT_EQ(Shown(384 + x, 285 + y), WHITE) << x << ", " << y;
            }
        }
    EXPECT_GT(opaque, 100);
    // Nothing else: no score, no separator, no control.
    int drawn = 0;
    for (std::int32_t y = 0; y < 601; ++y)
        for (std::int32_t x = 0; x < 800; ++x)
            if (!(x >= 384 && x < 416 && y >= 285 && y < 317))
                drawn += Shown(x, y) != WHITE;
    EXPECT_EQ(drawn, 0);

    backend.SetIconic(false);
    Pump();
    EXPECT_EQ(Shown(344, 125), BLACK);
    EXPECT_EQ(Shown(400, 140), FILL);
    EXPECT_EQ(Shown(300, 300), SEPARATOR);
    EXPECT_NE(Shown(400, 300), WHITE);  // the scene picture again
}

}  // namespace
