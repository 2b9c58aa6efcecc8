// SPDX-License-Identifier: GPL-3.0-or-later
// The score made visible while it plays: which slots are heard at a sample, where the playhead
// goes, the frames that follow the audio clock (what was pulled, less the output's delay), the
// lit slots and the playhead in the presented picture only, the screen untouched, and the slots'
// starts said when asked for.
#include <gtest/gtest.h>

#include "app/score_dlg.h"
#include "audio_support.h"

namespace {

// The score's width is the loop: ten samples a pixel.
constexpr std::uint32_t L = 4360;

TEST(PlaybackView, TheRightColumnIsHeardWhereTheTwoOverlap) {
    SoundingRanges ranges{};
    ranges[0] = {10, 100};
    ranges[1] = {50, 80};
    ranges[4] = {0, 5};
    ranges[7] = {4000, 4360};
    const struct {
        std::uint32_t sample;
        std::uint32_t lit;
    } cases[] = {{9, 0},    {10, 0b1}, {49, 0b1},    {50, 0b10},   {79, 0b10}, {80, 0b1},
                 {99, 0b1}, {100, 0},  {0, 0b10000}, {4, 0b10000}, {5, 0},     {4359, 0b10000000}};
    for (const auto& c : cases)
        EXPECT_EQ(LitSlotsAt(ranges, c.sample), c.lit) << c.sample;
}

TEST(PlaybackView, ThePlayheadCrossesTheScoreOnceALoop) {
    const struct {
        std::uint32_t sample;
        std::int32_t x;
    } cases[] = {{0, 344}, {9, 344}, {10, 345}, {L / 2, 562}, {L - 30, 777}, {L - 1, 778}};
    for (const auto& c : cases) {
        const CRect line = PlayheadLine(c.sample, L, ScoreArea);
        EXPECT_EQ(line, (CRect{c.x, 125, c.x + 2, 235})) << c.sample;
    }
    EXPECT_EQ(PlayheadLine(5, 0, ScoreArea).left, 344) << "no loop at all";
}

class PlaybackViewTest : public AudioFixture {
protected:
    explicit PlaybackViewTest(std::string commandLine = "/usr/bin/quorvel")
        : AudioFixture(std::move(commandLine)) {
        WriteAmbience(Constant(L, 128));
        WriteEffect(0, Constant(300, 200));
        WriteEffect(1, Constant(300, 60));
    }
    // Puts the effect in the slot at its first place, as a double click does.
    void Assign(std::int32_t s, std::int32_t effect) {
        dialog->m_nSelectedEffect = effect;
        dialog->AssignSlot(s);
        Pump();
    }
    // The output plays on to the sample, and the display asks for its next frame.
    void FrameAt(std::size_t sample) {
        device->Pull(sample - pulled);
        pulled = sample;
        backend.Post({.message = WM_FRAME});
        Pump();
    }
    // The x of the playhead's line in the presented picture: the columns of its colour along the
    // score's white ground between two rows.
    std::vector<std::int32_t> PlayheadColumns() const {
        std::vector<std::int32_t> columns;
        for (std::int32_t x = ScoreArea.left; x < ScoreArea.right; ++x)
            if (backend.Presented().At(x, 150) == DEFAULT_SLOT_LOOK.playhead)
                columns.push_back(x);
        return columns;
    }
    // Whether the picture shows the screen there, but for what the line covers.
    bool ShownAsScreen(const CRect& r, const CRect& line = {}) const {
        for (std::int32_t y = r.top; y < r.bottom; ++y)
            for (std::int32_t x = r.left; x < r.right; ++x)
                if (!line.PtInRect({x, y}) && backend.Presented().At(x, y) != Screen(x, y))
                    return false;
        return true;
    }
    CRect SlotInside(std::int32_t s) const {
        const CRect& r = RegionTable[REGION_SLOT_FIRST + s];
        return {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }

    std::size_t pulled = 0;
};

TEST_F(PlaybackViewTest, FramesFollowTheAudioClockAndLeaveTheScreenAlone) {
    Start();
    Assign(0, 0);  // samples 10 to 1100
    Assign(3, 1);  // track 1, column 1: samples 2190 to 3280
    const CSurface before = dialog->Canvas()->Surface();
    EXPECT_FALSE(backend.FramesRequested());
    Listen();
    EXPECT_TRUE(backend.FramesRequested());

    const struct {
        std::size_t sample;  // pulled
        std::uint32_t delay;
        std::int32_t x;
        std::uint32_t lit;
    } frames[] = {
        {0, 0, 344, 0},
        {500, 0, 394, 0b1},
        {1500, 0, 494, 0},
        {2600, 0, 604, 0b1000},
        {3700, 0, 714, 0},
        {3700, 1500, 564, 0b1000},
        {L + 600, 0, 404, 0b1} /* the loop came round */,
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(::testing::Message() << "pulled " << f.sample << ", delay " << f.delay);
        device->SetOutputDelay(f.delay);
        FrameAt(f.sample);
        EXPECT_EQ(PlayheadColumns(), (std::vector<std::int32_t>{f.x, f.x + 1}));
        for (std::int32_t s = 0; s < SLOT_COUNT; ++s) {
            const bool lit = (f.lit >> s) & 1;
            // A lit slot shows the lit fill; every other slot shows what the screen has.
            const CPoint inside{SlotInside(s).left + 3, SlotInside(s).top + 2};
            if (lit)
                EXPECT_EQ(backend.Presented().At(inside.x, inside.y), DEFAULT_SLOT_LOOK.litFill)
                    << "slot " << s;
            else
                EXPECT_TRUE(ShownAsScreen(SlotInside(s), {f.x, 0, f.x + 2, 601})) << "slot " << s;
        }
        // The screen, which GetPixel and the slot rule read, is as the program painted it.
        for (std::int32_t y = ScoreArea.top; y < ScoreArea.bottom; ++y)
            for (std::int32_t x = ScoreArea.left; x < ScoreArea.right; ++x)
                ASSERT_EQ(Screen(x, y), before.At(x, y)) << x << ", " << y;
    }

    Stop();
    EXPECT_FALSE(backend.FramesRequested());
    for (std::int32_t y = 0; y < before.Height(); ++y)
        for (std::int32_t x = 0; x < before.Width(); ++x)
            ASSERT_EQ(backend.Presented().At(x, y), before.At(x, y)) << x << ", " << y;
}

// A lit slot keeps its label, in a font at least as heavy (the test backend's box font has one
// weight; the page's test measures the bold): as much ink on its fill as the screen's label has
// on its own (a pixel's ink: how far its red lies from the fill's toward the label's white).
TEST_F(PlaybackViewTest, ALitSlotKeepsItsLabel) {
    Start();
    Assign(0, 0);
    Listen();
    FrameAt(500);
    const CRect inside = SlotInside(0);
    const auto ink = [](ColourValue c, ColourValue fill) {
        return double(GetRValue(c) - GetRValue(fill)) / (255 - GetRValue(fill));
    };
    double onScreen = 0, shown = 0;
    for (std::int32_t y = inside.top; y < inside.bottom; ++y) {
        for (std::int32_t x = inside.left; x < inside.right; ++x) {
            if (x == 394 || x == 395)
                continue;  // the playhead
            onScreen += ink(Screen(x, y), DEFAULT_SLOT_LOOK.fill);
            shown += ink(backend.Presented().At(x, y), DEFAULT_SLOT_LOOK.litFill);
        }
    }
    EXPECT_GT(onScreen, 20);
    EXPECT_GE(shown, onScreen);
}

TEST_F(PlaybackViewTest, NothingIsSaidUnlessAskedFor) {
    Start();
    Assign(0, 0);
    Listen();
    backend.ClearAnnouncements();
    FrameAt(500);
    EXPECT_TRUE(backend.Announcements().empty());
}

class AnnouncedPlaybackTest : public PlaybackViewTest {
protected:
    AnnouncedPlaybackTest() : PlaybackViewTest("/usr/bin/quorvel --annunci suoni 1") {}
};

// Each slot's start is said once, with the name of what sounds, also when the score was changed
// after Listen.
TEST_F(AnnouncedPlaybackTest, EachSlotsStartIsSaid) {
    Start();
    Assign(0, 0);
    Assign(3, 1);
    Listen();
    Assign(0, 1);  // heard from the next Listen only
    backend.ClearAnnouncements();
    for (std::size_t sample : {500u, 700u, 1500u, 2600u, 2700u, L + 500})
        FrameAt(sample);
    const std::string dog = EffectTable::displayNames[0], second = EffectTable::displayNames[1];
    EXPECT_EQ(backend.Announcements(), (std::vector<std::string>{dog, second, dog}));
}

// Without a sound device nothing plays, and nothing is shown as playing.
TEST_F(PlaybackViewTest, NoClockNoPlayhead) {
    NoDevice();
    Start();
    Assign(0, 0);
    Listen();
    EXPECT_FALSE(backend.FramesRequested());
    backend.Post({.message = WM_FRAME});
    Pump();
    EXPECT_TRUE(ShownAsScreen(ScoreArea));
}

}  // namespace
