// SPDX-License-Identifier: GPL-3.0-or-later
// Silencing the ambience: the output holds only the tracks and the preview while it is silent,
// the ambience comes back from where its loop stands, the choice is kept for the session and may
// be given at the start, and a recording is the same bytes either way.
#include <gtest/gtest.h>

#include "app/score_dlg.h"
#include "audio_support.h"

namespace {

constexpr int BACKGROUND = 1;
constexpr std::uint32_t L = 600;

class AmbienceToggleTest : public AudioFixture {
protected:
    explicit AmbienceToggleTest(std::string commandLine = "/usr/bin/quorvel")
        : AudioFixture(std::move(commandLine)) {
        WriteAmbience(ambience);
        WriteEffect(0, clip);
    }
    void Toggle() { RunCommand(ID_AMBIENCE); }
    // What the output carries next, and how far the ambience's loop has gone meanwhile.
    Bytes Pull(std::size_t count) {
        pulled += count;
        return device->Pull(count);
    }
    Bytes AmbienceFrom(std::size_t at, std::size_t count) const {
        Bytes out(count);
        for (std::size_t i = 0; i < count; ++i)
            out[i] = ambience[(at + i) % L];
        return out;
    }

    const Bytes ambience = Ramp(L, 1, 3);
    const Bytes clip = Constant(50, 138);
    std::size_t pulled = 0;
};

TEST_F(AmbienceToggleTest, SilentMeanwhileThenBackFromWhereTheLoopStands) {
    Start();
    EXPECT_EQ(Pull(250), AmbienceFrom(0, 250));
    Toggle();
    EXPECT_EQ(dialog->m_bAmbienceHeard, 0);
    EXPECT_EQ(Pull(500), Bytes(500, 128)) << "across the loop's end";
    ClickEffect(0);  // the preview is heard alone
    const Bytes preview = Pull(60);
    EXPECT_EQ(Bytes(preview.begin(), preview.begin() + 50), clip);
    EXPECT_EQ(Bytes(preview.begin() + 50, preview.end()), Bytes(10, 128));
    Toggle();
    EXPECT_EQ(dialog->m_bAmbienceHeard, 1);
    const std::size_t at = pulled;
    EXPECT_EQ(Pull(700), AmbienceFrom(at, 700));
    const auto state = device->State(BACKGROUND);
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->playing) << "the loop never stopped";
    EXPECT_EQ(state->samples, ambience);
    EXPECT_EQ(backend.SessionSettingsKept(), (std::vector<std::string>{"sfondo=0", "sfondo=1"}));
}

TEST_F(AmbienceToggleTest, TheTracksPlayOnWithoutIt) {
    Start();
    PlaceSlot(2, 0, 0.0, 1.0);
    Listen();
    Toggle();
    const Bytes heard = Pull(2 * L);
    for (std::size_t i = 0; i < heard.size(); ++i)
        ASSERT_EQ(heard[i], clip[i % clip.size()]) << i;
}

TEST_F(AmbienceToggleTest, ARecordingIsTheSameBytesEitherWay) {
    Start();
    PlaceSlot(0, 0, 0.1, 0.3);
    PlaceSlot(5, 0, 0.5, 0.4);
    Record();
    Toggle();
    Record();
    const Bytes first = ReadBytes("QUORVEL0.WAV");
    ASSERT_EQ(first.size(), 44 + L + RENDER_SLACK_BYTES);
    EXPECT_EQ(ReadBytes("QUORVEL1.WAV"), first);
}

// With no sound device there is nothing to silence, yet the choice is kept for the session.
TEST_F(AmbienceToggleTest, WithoutADeviceTheChoiceIsStillKept) {
    NoDevice();
    Start();
    Toggle();
    EXPECT_EQ(dialog->m_bAmbienceHeard, 0);
    EXPECT_EQ(backend.SessionSettingsKept(), std::vector<std::string>{"sfondo=0"});
}

// Alt+S wherever the focus is, and the switch's item for assistive technology, which says its
// new state.
TEST_F(AmbienceToggleTest, AltSAndTheItemToggleIt) {
    Start();
    const auto item = [&] { return *FindItem(backend.Items(), ITEM_AMBIENCE); };
    EXPECT_EQ(item().name, "Sfondo: acceso");
    EXPECT_EQ(item().role, AccessibleRole::Button);
    EXPECT_EQ(item().state, ACCESSIBLE_TOGGLE | ACCESSIBLE_PRESSED);
    EXPECT_EQ(item().shortcut, "Alt+S");
    Key('S', KEY_ALT);
    Pump();
    EXPECT_EQ(dialog->m_bAmbienceHeard, 0);
    EXPECT_EQ(item().name, "Sfondo: spento");
    EXPECT_EQ(item().state, ACCESSIBLE_TOGGLE);
    EXPECT_EQ(backend.Announcements().back(), "Sfondo: spento");
    Key(VK_TAB);
    Key('S', KEY_ALT | KEY_REPEAT);  // a held key toggles once
    Key('S', KEY_ALT);
    Pump();
    EXPECT_EQ(dialog->m_bAmbienceHeard, 1);
    backend.Post({.message = WM_ACCESSIBLE_ACTION, .key = ITEM_AMBIENCE});
    Pump();
    EXPECT_EQ(dialog->m_bAmbienceHeard, 0);
}

class AmbienceSilentAtStartTest : public AmbienceToggleTest {
protected:
    AmbienceSilentAtStartTest() : AmbienceToggleTest("/usr/bin/quorvel --no-sfondo 1") {}
};

TEST_F(AmbienceSilentAtStartTest, LoopsSilentlyUntilItIsAskedFor) {
    Start();
    EXPECT_EQ(dialog->m_bAmbienceHeard, 0);
    EXPECT_EQ(Pull(450), Bytes(450, 128));
    Toggle();
    EXPECT_EQ(Pull(300), AmbienceFrom(450, 300));
}

}  // namespace
