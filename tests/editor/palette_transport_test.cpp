// SPDX-License-Identifier: GPL-3.0-or-later
// The palette and the transport strip: which cell and which command a left-button release hits,
// the name and the preview of a picked effect, and what a release outside them leaves alone.
#include <gtest/gtest.h>

#include "backends/headless/headless_sound_device.h"
#include "editor_fixture.h"

namespace {

class PaletteTest : public EditorFixture {
protected:
    // The pixels of the name control's middle row in the text colour: the box font gives each
    // character 5 of them.
    int NameInk() const {
        int ink = 0;
        for (std::int32_t x = 61; x < 192; ++x)
            ink += Shown(x, 320 + 6) == DIALOG_TEXT_COLOUR;
        return ink;
    }
    std::string Name() { return dialog->GetDlgItem(IDC_EFFECT_NAME)->GetWindowText(); }
};

struct CellCase {
    CPoint at;
    std::int32_t effect;
};

TEST_F(PaletteTest, ReleaseSelectsTheCellByTheOnePixelOffsetRule) {
    CScoreDlg& dlg = Open();
    EXPECT_EQ(NameInk(), 0);
    const CellCase cases[] = {
        {{62, 146}, 0},  {{93, 146}, 0},   {{94, 146}, 1},   {{62, 177}, 0},  {{62, 178}, 5},
        {{126, 146}, 1}, {{127, 146}, 2},  {{192, 146}, 3},  {{193, 146}, 4}, {{226, 146}, 4},
        {{226, 178}, 9}, {{226, 243}, 14}, {{226, 276}, 19}, {{62, 277}, 20}, {{226, 309}, 24},
    };
    for (const CellCase& c : cases) {
        Release(c.at);
        EXPECT_EQ(dlg.m_nSelectedEffect, c.effect) << c.at.x << ", " << c.at.y;
        const std::string name = EffectTable::displayNames[c.effect];
        EXPECT_EQ(Name(), name) << c.at.x << ", " << c.at.y;
        EXPECT_EQ(NameInk(), 5 * static_cast<int>(name.size())) << name;
    }
    EXPECT_EQ(Name(), "Bicchiere");
}

TEST_F(PaletteTest, ReleaseElsewhereKeepsTheSelectionAndThePressPointDoesNotCount) {
    CScoreDlg& dlg = Open();
    Pick(7);
    ASSERT_EQ(dlg.m_nSelectedEffect, 7);
    // Beside the palette, on the score, on a slot, on the strip's gap, outside the window.
    for (CPoint p : {CPoint{61, 200}, CPoint{227, 200}, CPoint{100, 145}, CPoint{100, 310},
                     CPoint{500, 140}, CPoint{400, 140}, CPoint{59, 30}, CPoint{-5, 200}}) {
        Click(p);
        EXPECT_EQ(dlg.m_nSelectedEffect, 7) << p.x << ", " << p.y;
        EXPECT_EQ(Name(), "Papero");
    }
    // Pressed outside the palette, released over it: the release point picks.
    Press({300, 300});
    Release({100, 200});
    EXPECT_EQ(dlg.m_nSelectedEffect, 6);
    // Pressed on the palette, released outside it: nothing is picked.
    Press({100, 250});
    Release({300, 250});
    EXPECT_EQ(dlg.m_nSelectedEffect, 6);
}

TEST_F(PaletteTest, ReleaseThatEndsADragOnlyEndsIt) {
    CScoreDlg& dlg = Open();
    for (CPoint over : {CPoint{100, 200}, CPoint{30, 30}}) {
        Press({400, 140});
        ASSERT_EQ(dlg.m_nDragMode, DRAG_MOVE);
        Drag(over);
        Release(over);
        EXPECT_EQ(dlg.m_nDragMode, DRAG_NONE);
        EXPECT_EQ(dlg.m_nSelectedEffect, -1);
        EXPECT_EQ(Name(), "");
        EXPECT_EQ(dlg.m_bPlaying, 0);
    }
}

// With a sound device: the click fills the preview buffer with the clip and plays it once from
// its start; the preview only plays when its buffer could be filled.
class PreviewTest : public PaletteTest {
protected:
    PreviewTest() {
        auto device = std::make_unique<CHeadlessSoundDevice>();
        sound = device.get();
        backend.SetSoundDevice(std::move(device));
        files.AddWav("BLACKBRD.WAV", std::vector<std::uint8_t>(300, 200));
    }
    std::vector<CSoundCall> PlaysOfPreview() const {
        std::vector<CSoundCall> plays;
        for (const CSoundCall& c : sound->Calls(CSoundCallKind::Play))
            if (c.buffer == 0)
                plays.push_back(c);
        return plays;
    }
    CHeadlessSoundDevice* sound;
};

TEST_F(PreviewTest, ClickPlaysTheClipOnceFromItsStartAndTheDeviceHearsIt) {
    CScoreDlg& dlg = Open();
    ASSERT_NE(dlg.m_pSoundBuffers[BUF_PREVIEW], nullptr);
    Click({62, 146});
    EXPECT_EQ(dlg.m_bPreviewReady, 1);
    const auto state = sound->State(0);
    ASSERT_TRUE(state.has_value());
    ASSERT_EQ(state->samples.size(), 65798u);
    EXPECT_EQ(state->samples[0], 200);
    EXPECT_EQ(state->samples[299], 200);
    EXPECT_EQ(state->samples[300], 128);  // the rest of the buffer is silence
    EXPECT_TRUE(state->playing);
    EXPECT_FALSE(state->looping);
    EXPECT_EQ(sound->Pull(1).front(), 200);  // the first byte reaches the output
    ASSERT_EQ(PlaysOfPreview().size(), 1u);
    EXPECT_EQ(PlaysOfPreview()[0].flags, 0u);

    // A double click on the icon picks twice and starts the preview again from the start.
    sound->Pull(100);
    DoubleClick({70, 150});
    EXPECT_EQ(PlaysOfPreview().size(), 3u);
    EXPECT_EQ(sound->State(0)->position, 0u);
    EXPECT_EQ(dlg.m_nSelectedEffect, 0);
}

TEST_F(PreviewTest, MissingFileStillNamesTheEffectAndAFailedFillPlaysNothing) {
    CScoreDlg& dlg = Open();
    Click({226, 309});  // GLASBK.WAV is not there: the buffer holds silence, which plays
    EXPECT_EQ(dlg.m_nSelectedEffect, 24);
    EXPECT_EQ(Name(), "Bicchiere");
    EXPECT_EQ(dlg.m_bPreviewReady, 1);
    EXPECT_EQ(PlaysOfPreview().size(), 1u);

    sound->FailLockOfBuffer(0);
    Click({62, 146});
    EXPECT_EQ(dlg.m_nSelectedEffect, 0);
    EXPECT_EQ(Name(), "Uccellino");
    EXPECT_EQ(dlg.m_bPreviewReady, 0);
    EXPECT_EQ(PlaysOfPreview().size(), 1u);  // no second play
}

// The transport strip, one fresh dialog per case: what the release at the point ran, told by
// its effects with Listen already playing and one slot holding an effect.
enum class Ran { Nothing, Listen, Stop, Record, Exit };

struct StripCase {
    CPoint at;
    Ran ran;
};
void PrintTo(const StripCase& c, std::ostream* os) {
    *os << "release at " << c.at.x << ", " << c.at.y;
}

class StripTest : public EditorFixture, public ::testing::WithParamInterface<StripCase> {
protected:
    StripTest() {
        auto device = std::make_unique<CHeadlessSoundDevice>();
        sound = device.get();
        backend.SetSoundDevice(std::move(device));
        files.AddWav("MARE.WAV", std::vector<std::uint8_t>(1000, 140));
    }
    CHeadlessSoundDevice* sound;
};

TEST_P(StripTest, ReleaseRunsTheCommandUnderItsX) {
    CScoreDlg& dlg = Open();
    dlg.m_nSelectedEffect = 3;
    DoubleClick({400, 140});
    ASSERT_EQ(dlg.m_slots[0].nEffect, 3);
    Command(IDC_LISTEN);
    Pump();
    ASSERT_EQ(dlg.m_bPlaying, 1);
    const auto creates = sound->Calls(CSoundCallKind::CreateSoundBuffer).size();
    const auto releases = sound->Calls(CSoundCallKind::Release).size();
    const int fileCreates = files.creates;

    Release(GetParam().at);

    const bool listened = sound->Calls(CSoundCallKind::CreateSoundBuffer).size() > creates;
    const bool released = sound->Calls(CSoundCallKind::Release).size() > releases;
    Ran ran = Ran::Nothing;
    if (dlg.IsEnded())
        ran = Ran::Exit;
    else if (listened)
        ran = Ran::Listen;
    else if (files.creates > fileCreates)
        ran = Ran::Record;
    else if (released)
        ran = Ran::Stop;
    EXPECT_EQ(ran, GetParam().ran);
    switch (GetParam().ran) {
        case Ran::Listen:  // the running tracks were stopped first, then four new ones play
            EXPECT_EQ(dlg.m_bPlaying, 1);
            EXPECT_EQ(sound->Calls(CSoundCallKind::Release).size(), releases + 4);
            EXPECT_EQ(sound->Calls(CSoundCallKind::CreateSoundBuffer).size(), creates + 4);
            break;
        case Ran::Stop:
            EXPECT_EQ(dlg.m_bPlaying, 0);
            break;
        case Ran::Record:
            EXPECT_EQ(dlg.m_wFileCounter, 1);
            EXPECT_EQ(files.files.count("QUORVEL0.WAV"), 1u);
            EXPECT_EQ(dlg.m_bPlaying, 1);
            break;
        case Ran::Exit:  // the sound is shut down before the dialog ends with IDOK
            EXPECT_EQ(dlg.EndCode(), IDOK);
            EXPECT_EQ(dlg.m_bPlaying, 0);
            EXPECT_EQ(dlg.m_pSoundBuffers[BUF_PREVIEW], nullptr);
            EXPECT_EQ(dlg.m_pSoundBuffers[BUF_BACKGROUND], nullptr);
            break;
        case Ran::Nothing:
            EXPECT_EQ(dlg.m_bPlaying, 1);
            EXPECT_EQ(dlg.m_wFileCounter, 0);
            break;
    }
    EXPECT_EQ(dlg.m_nSelectedEffect, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, StripTest,
    ::testing::Values(StripCase{{1, 30}, Ran::Listen}, StripCase{{58, 30}, Ran::Listen},
                      StripCase{{59, 30}, Ran::Nothing}, StripCase{{60, 30}, Ran::Stop},
                      StripCase{{110, 30}, Ran::Stop}, StripCase{{111, 30}, Ran::Nothing},
                      StripCase{{112, 30}, Ran::Record}, StripCase{{180, 30}, Ran::Record},
                      StripCase{{181, 30}, Ran::Nothing}, StripCase{{182, 30}, Ran::Exit},
                      StripCase{{211, 30}, Ran::Exit}, StripCase{{212, 30}, Ran::Nothing},
                      StripCase{{30, 23}, Ran::Nothing}, StripCase{{30, 24}, Ran::Listen},
                      StripCase{{30, 44}, Ran::Listen}, StripCase{{30, 45}, Ran::Nothing},
                      StripCase{{0, 30}, Ran::Nothing}),
    [](const ::testing::TestParamInfo<StripCase>& info) {
        return "x" + std::to_string(info.param.at.x) + "y" + std::to_string(info.param.at.y);
    });

TEST_F(StripTest, EmptyScoreRecordsNothingAndAFailedWriteIsReported) {
    CScoreDlg& dlg = Open();
    Release({150, 30});
    EXPECT_EQ(files.creates, 0);
    EXPECT_TRUE(backend.MessageBoxes().empty());

    dlg.m_nSelectedEffect = 3;
    DoubleClick({600, 140});
    files.failCreate = true;
    Release({150, 30});
    ASSERT_EQ(backend.MessageBoxes().size(), 1u);
    EXPECT_EQ(backend.MessageBoxes()[0].text, "Errore di scrittura sul file");
    EXPECT_FALSE(dlg.IsEnded());
}

}  // namespace
