// SPDX-License-Identifier: GPL-3.0-or-later
// The high-contrast look, measured from the presented picture's pixels as the eye meets them:
// the slots' labels, the hint and the effect's name against their grounds, the slots' outlines
// and the focus ring against what lies beside them; and the screen, which the program reads,
// the same as without the look, pixel for pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "backends/headless/headless_sound_device.h"
#include "editor_fixture.h"

namespace {

// WCAG's relative luminance and contrast ratio.
double Luminance(ColourValue c) {
    const auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(GetRValue(c)) + 0.7152 * linear(GetGValue(c)) +
           0.0722 * linear(GetBValue(c));
}
double Contrast(ColourValue a, ColourValue b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class LookFixture : public DialogFixture {
protected:
    explicit LookFixture(const char* commandLine) : DialogFixture(commandLine) {
        backend.SetFiles(files);
    }
    // The effect picked and put in slot 0 and slot 5, the hint and the effect's name showing.
    void Compose() {
        Start();
        Pump();
        const CPoint cell{62 + 33 * 3 + 16, 146 + 16};
        Post(WM_LBUTTONDOWN, cell, MK_LBUTTON);
        Post(WM_LBUTTONUP, cell);
        Pump();
        for (std::int32_t s : {0, 5}) {
            dialog->AssignSlot(s);
            Pump();
        }
    }
    // The text's strongest contrast with its ground within the rectangle: its darkest or
    // lightest pixel against the ground's colour.
    double TextContrast(const CRect& r, ColourValue ground) const {
        double best = 1;
        for (std::int32_t y = r.top; y < r.bottom; ++y)
            for (std::int32_t x = r.left; x < r.right; ++x)
                best = std::max(best, Contrast(backend.Presented().At(x, y), ground));
        return best;
    }
    CRect ControlRect(std::uint16_t id) { return dialog->GetDlgItem(id)->WindowRect(); }
    // Composed with sounds to play, and playing: the output has taken its first 500 bytes.
    void ComposeAndPlay() {
        auto device = std::make_unique<CHeadlessSoundDevice>();
        CHeadlessSoundDevice& sound = *device;
        backend.SetSoundDevice(std::move(device));
        files.AddWav("MARE.WAV", std::vector<std::uint8_t>(4360, 128));
        files.AddWav("LION.WAV", std::vector<std::uint8_t>(300, 200));
        Compose();
        dialog->PlayScore();
        sound.Pull(500);
    }

    CMemoryFiles files;
};

class HighContrastTest : public LookFixture {
protected:
    HighContrastTest() : LookFixture("/usr/bin/quorvel --contrasto alto 1") {}
};
class DefaultLookTest : public LookFixture {
protected:
    DefaultLookTest() : LookFixture("/usr/bin/quorvel 1") {}
};

TEST_F(HighContrastTest, TextsAndBoundariesStandOut) {
    Compose();
    const CSurface& shown = backend.Presented();
    const CSlotLook& look = HIGH_CONTRAST_SLOT_LOOK;
    for (std::int32_t s : {0, 5}) {
        const CRect& r = RegionTable[REGION_SLOT_FIRST + s];
        const CRect inside{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        EXPECT_EQ(shown.At(inside.left + 1, inside.top + 1), look.fill) << s;
        EXPECT_GE(TextContrast(inside, look.fill), 4.5) << "label of slot " << s;
        // The outline against the fill inside and the ground outside.
        EXPECT_GE(Contrast(shown.At(r.left, r.top + 5), shown.At(r.left + 1, r.top + 5)), 3.0);
        EXPECT_GE(Contrast(shown.At(r.right - 1, r.top + 5), shown.At(r.right, r.top + 5)), 3.0);
    }
    EXPECT_GE(TextContrast(ControlRect(IDC_HINT_TEXT), DIALOG_BK_COLOUR), 4.5) << "hint";
    EXPECT_GE(TextContrast(ControlRect(IDC_EFFECT_NAME), DIALOG_BK_COLOUR), 4.5) << "name";
    // An empty slot in the look, and the lit fill against its label.
    EXPECT_EQ(shown.At(RegionTable[REGION_SLOT_FIRST + 7].left + 3, 210), look.fill);
    EXPECT_GE(Contrast(look.litFill, look.label), 4.5);
    EXPECT_GE(Contrast(look.playhead, look.fill), 3.0);
    EXPECT_GE(Contrast(look.playhead, look.ground), 3.0);
    EXPECT_GE(Contrast(look.playhead, look.litFill), 3.0);

    // The focus ring on a slot, against the slot's fill and the ground beside it.
    Key(VK_TAB);
    Key(VK_TAB);
    Pump();
    ASSERT_NE(dialog->KeyboardFocus().Focused(), 0u);
    const CRect& slot = RegionTable[REGION_SLOT_FIRST];
    bool ringSeen = false;
    for (std::int32_t x = slot.left - 6; x <= slot.left + 6; ++x) {
        const ColourValue here = shown.At(x, slot.top + 10);
        if (here == FOCUS_RING_DARK) {
            ringSeen = true;
            EXPECT_GE(Contrast(here, look.fill), 3.0);
            EXPECT_GE(Contrast(here, FOCUS_RING_LIGHT), 3.0);
        }
    }
    EXPECT_TRUE(ringSeen);
}

// Whether the colour lies on the line from a to b, as anti-aliased text on its ground does.
bool BlendOf(ColourValue c, ColourValue a, ColourValue b) {
    for (int t = 0; t <= 255; ++t) {
        bool near = true;
        for (int shift = 0; shift <= 16; shift += 8) {
            const int from = (a >> shift) & 0xFF, to = (b >> shift) & 0xFF;
            near = near && std::abs(from + (to - from) * t / 255 - int((c >> shift) & 0xFF)) <= 3;
        }
        if (near)
            return true;
    }
    return false;
}

// While the score plays in the look, a lit slot holds its bold label on the lit fill and
// nothing else, but for the playhead's line.
TEST_F(HighContrastTest, ALitSlotIsItsLabelOnTheLitFill) {
    ComposeAndPlay();
    backend.Post({.message = WM_FRAME});
    Pump();
    const CSlotLook& look = HIGH_CONTRAST_SLOT_LOOK;
    const CRect& r = RegionTable[REGION_SLOT_FIRST];
    int label = 0;
    for (std::int32_t y = r.top + 1; y < r.bottom - 1; ++y) {
        for (std::int32_t x = r.left + 1; x < r.right - 1; ++x) {
            const ColourValue c = backend.Presented().At(x, y);
            if (c == look.playhead)
                continue;
            ASSERT_TRUE(BlendOf(c, look.litFill, look.label)) << x << ", " << y << ": " << c;
            label += c == look.label;
        }
    }
    EXPECT_GT(label, 20);
}

// The system's wish for more contrast, changed while the program runs and the score plays: the
// look comes with it, the lit slot and the playhead in it too, and goes with it, leaving the
// picture the screen again, pixel for pixel.
TEST_F(DefaultLookTest, FollowsTheSystemsWishWhileItRuns) {
    ComposeAndPlay();
    const CRect& lit = RegionTable[REGION_SLOT_FIRST];
    const CRect& plain = RegionTable[REGION_SLOT_FIRST + 5];
    const auto playhead = [&](const CSlotLook& look) {
        for (std::int32_t x = ScoreArea.left; x < ScoreArea.right; ++x)
            if (backend.Presented().At(x, ScoreArea.top + 3) == look.playhead)
                return true;
        return false;
    };
    for (const bool more : {true, false, true}) {
        backend.Post({.message = WM_CONTRAST_WISH, .key = more ? 1u : 0u});
        backend.Post({.message = WM_FRAME});
        Pump();
        const CSlotLook& look = more ? HIGH_CONTRAST_SLOT_LOOK : DEFAULT_SLOT_LOOK;
        const CSurface& shown = backend.Presented();
        EXPECT_EQ(shown.At(lit.left + 2, lit.top + 2), look.litFill) << more;
        EXPECT_EQ(shown.At(plain.left + 2, plain.top + 2), look.fill) << more;
        EXPECT_TRUE(playhead(look)) << more;
        if (more) {
            EXPECT_GE(TextContrast(ControlRect(IDC_HINT_TEXT), DIALOG_BK_COLOUR), 4.5);
        }
    }
    dialog->StopScore();
    backend.Post({.message = WM_CONTRAST_WISH, .key = 0});
    Pump();
    const CSurface& screen = dialog->Canvas()->Surface();
    for (std::int32_t y = 0; y < screen.Height(); ++y)
        for (std::int32_t x = 0; x < screen.Width(); ++x)
            ASSERT_EQ(backend.Presented().At(x, y), screen.At(x, y)) << x << ", " << y;
}

// The screen and the picture shown after the same steps, with and without the look.
struct Shown {
    CSurface screen;
    CSurface presented;
};
Shown ComposedWith(const char* commandLine) {
    CMemoryFiles files;
    CHeadlessProgram program(commandLine);
    program.backend.SetFiles(files);
    EXPECT_TRUE(program.Create());
    program.Pump();
    program.dialog->m_nSelectedEffect = 3;
    for (std::int32_t s : {0, 5})
        program.dialog->AssignSlot(s);
    program.dialog->GetDlgItem(IDC_EFFECT_NAME)->SetWindowText("Leonessa");
    program.Pump();
    return {program.dialog->Canvas()->Surface(), program.backend.Presented()};
}

TEST(ContrastLook, TheScreenIsTheDefaultOneAndTheDefaultLookShowsIt) {
    const Shown high = ComposedWith("/usr/bin/quorvel --contrasto alto 1");
    const Shown plain = ComposedWith("/usr/bin/quorvel 1");
    ASSERT_EQ(high.screen.Width(), plain.screen.Width());
    int differ = 0;
    for (std::int32_t y = 0; y < plain.screen.Height(); ++y) {
        for (std::int32_t x = 0; x < plain.screen.Width(); ++x) {
            ASSERT_EQ(high.screen.At(x, y), plain.screen.At(x, y)) << x << ", " << y;
            ASSERT_EQ(plain.presented.At(x, y), plain.screen.At(x, y)) << x << ", " << y;
            differ += high.presented.At(x, y) != plain.screen.At(x, y);
        }
    }
    EXPECT_GT(differ, 1000) << "the look shows other colours";
}

}  // namespace
