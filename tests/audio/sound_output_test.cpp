// SPDX-License-Identifier: GPL-3.0-or-later
// The sound side of start-up, the palette's preview and Exit, through the headless device: what
// the program asks of the device, what the output carries, and every start-up failure leaving
// a dialog that still works.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/score_dlg.h"
#include "audio_support.h"

namespace {

using K = CSoundCallKind;
constexpr int PREVIEW = 0;     // the first buffer the device makes
constexpr int BACKGROUND = 1;  // the second

Bytes Repeat(const Bytes& loop, std::size_t count, std::size_t from = 0) {
    Bytes out(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = loop[(from + i) % loop.size()];
    return out;
}

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<K> Kinds(const std::vector<CSoundCall>& calls) {
    std::vector<K> kinds;
    for (const CSoundCall& c : calls)
        kinds.push_back(c.kind);
    return kinds;
}

class SoundOutputTest : public AudioFixture {};

TEST_F(SoundOutputTest, StartUpCreatesThePreviewAndLoopsTheAmbience) {
    const Bytes ambience = Ramp(700, 0, 3);
    WriteAmbience(ambience);
    CScoreDlg& dlg = Start();
    EXPECT_EQ(dlg.m_dwBackgroundBytes, 700u);
    EXPECT_EQ(dlg.m_pCurrentClip, nullptr);
    ASSERT_EQ(Kinds(device->Calls()),
              (std::vector<K>{K::SetCooperativeLevel, K::CreateSoundBuffer, K::CreateSoundBuffer,
                              K::Lock, K::Unlock, K::SetCurrentPosition, K::Play}));
    const CSoundCall& level = device->Calls()[0];
    EXPECT_EQ(level.window, &dlg);
    EXPECT_EQ(level.level, DSSCL_NORMAL);
    const auto creates = CallsOf(K::CreateSoundBuffer);
    const std::uint32_t sizes[] = {65798, 700};
    for (int i = 0; i < 2; ++i) {
        const CSoundCall& c = creates[i];
        EXPECT_TRUE(c.result);
        EXPECT_EQ(c.desc.recordSize, 20u);
        EXPECT_EQ(c.desc.flags, 0xE0u);
        EXPECT_EQ(c.desc.bufferBytes, sizes[i]);
        EXPECT_EQ(c.desc.reserved, 0u);
        ASSERT_TRUE(c.format.has_value());
        EXPECT_EQ(c.format->formatTag, 1);
        EXPECT_EQ(c.format->channels, 1);
        EXPECT_EQ(c.format->samplesPerSecond, 11025u);
        EXPECT_EQ(c.format->averageBytesPerSecond, 11025u);
        EXPECT_EQ(c.format->blockAlign, 1);
        EXPECT_EQ(c.format->bitsPerSample, 8);
        EXPECT_EQ(c.format->extraSize, 0);
    }
    const CSoundCall lock = CallsOf(K::Lock)[0];
    const CSoundCall unlock = CallsOf(K::Unlock)[0];
    EXPECT_EQ(lock.buffer, BACKGROUND);
    EXPECT_EQ(lock.offset, 0u);
    EXPECT_EQ(lock.bytes, 700u);
    EXPECT_EQ(lock.flags, 0u);
    EXPECT_EQ(unlock.region1, lock.region1);
    EXPECT_EQ(unlock.size1, lock.size1);
    EXPECT_EQ(unlock.region2, lock.region2);
    EXPECT_EQ(unlock.size2, lock.size2);
    EXPECT_EQ(CallsOf(K::SetCurrentPosition)[0].position, 0u);
    EXPECT_EQ(CallsOf(K::Play)[0].flags, DSBPLAY_LOOPING);
    EXPECT_EQ(dlg.m_pSoundBuffers[BUF_PREVIEW], device->Buffer(PREVIEW));
    EXPECT_EQ(dlg.m_pSoundBuffers[BUF_BACKGROUND], device->Buffer(BACKGROUND));
    // The ambience loops byte for byte with no gap, and the idle preview adds nothing.
    EXPECT_EQ(device->Pull(2000), Repeat(ambience, 2000));
}

struct PreviewCase {
    const char* what;
    std::size_t clipBytes;  // 0: no file
    std::function<Bytes(const Bytes& clip)> buffer;
};

const PreviewCase PREVIEW_CASES[] = {
    {"one second then silence", 11025,
     [](const Bytes& clip) { return Concat(clip, Constant(65798 - 11025, 128)); }},
    {"exactly the buffer", 65798, [](const Bytes& clip) { return clip; }},
    {"longer clip is cut", 70000,
     [](const Bytes& clip) { return Bytes(clip.begin(), clip.begin() + 65798); }},
    {"missing file is silence", 0, [](const Bytes&) { return Constant(65798, 128); }},
};

class PreviewTest : public AudioFixture, public ::testing::WithParamInterface<PreviewCase> {};

// No ambience here, so that the output is the preview alone: played once from its start, the
// whole buffer, then it stops by itself.
TEST_P(PreviewTest, FillsTheBufferAndPlaysItOnce) {
    const PreviewCase& c = GetParam();
    const Bytes clip = Ramp(c.clipBytes, 1, 7);
    if (c.clipBytes > 0)
        WriteEffect(6, clip);
    Start();
    ClickEffect(6);
    EXPECT_EQ(dialog->m_nSelectedEffect, 6);
    EXPECT_EQ(dialog->m_bPreviewReady, 1);
    EXPECT_EQ(dialog->m_pCurrentClip, nullptr);
    const Bytes expected = c.buffer(clip);
    EXPECT_EQ(Samples(PREVIEW), expected);
    for (K kind : {K::Lock, K::Play, K::SetCurrentPosition})
        ASSERT_FALSE(CallsOf(kind).empty());
    const CSoundCall lock = CallsOf(K::Lock).back();
    EXPECT_EQ(lock.buffer, PREVIEW);
    EXPECT_EQ(lock.offset, 0u);
    EXPECT_EQ(lock.bytes, 65798u);
    const CSoundCall play = CallsOf(K::Play).back();
    EXPECT_EQ(play.buffer, PREVIEW);
    EXPECT_EQ(play.flags, 0u);
    EXPECT_EQ(CallsOf(K::SetCurrentPosition).back().position, 0u);
    EXPECT_EQ(device->Pull(65798 + 500), Concat(expected, Constant(500, 128)));
    EXPECT_FALSE(device->State(PREVIEW)->playing);
}

INSTANTIATE_TEST_SUITE_P(Clips, PreviewTest, ::testing::ValuesIn(PREVIEW_CASES), CaseName());

TEST_F(SoundOutputTest, SecondClickRestartsThePreviewWithTheNewEffect) {
    const Bytes first = Constant(30000, 200);
    const Bytes second = Ramp(300, 2, 2);
    WriteEffect(0, first);
    WriteEffect(24, second);
    Start();
    ClickEffect(0);
    EXPECT_EQ(device->Pull(1000), Constant(1000, 200));
    ClickEffect(24);
    EXPECT_EQ(dialog->m_nSelectedEffect, 24);
    EXPECT_EQ(dialog->GetDlgItem(IDC_EFFECT_NAME)->GetWindowText(), EffectTable::displayNames[24]);
    EXPECT_EQ(device->Pull(400), Concat(second, Constant(100, 128)));
    ClickEffect(24);  // the same effect again reads its file again
    EXPECT_EQ(std::count(files.opened.begin(), files.opened.end(), "GLASBK.WAV"), 2);
}

// A lock that fails plays nothing and leaves the earlier preview in the buffer.
TEST_F(SoundOutputTest, PreviewLockThatFailsPlaysNothingAndKeepsTheBuffer) {
    const Bytes first = Ramp(5000, 9, 1);
    WriteEffect(0, first);
    WriteEffect(1, Constant(5000, 10));
    Start();
    ClickEffect(0);
    ASSERT_EQ(dialog->m_bPreviewReady, 1);
    device->Pull(65798);  // the first preview has ended
    device->FailLockOfBuffer(PREVIEW);
    const std::size_t plays = CallsOf(K::Play).size();
    ClickEffect(1);
    EXPECT_EQ(dialog->m_nSelectedEffect, 1);
    EXPECT_EQ(dialog->m_bPreviewReady, 0);
    EXPECT_EQ(dialog->m_pCurrentClip, nullptr);
    EXPECT_EQ(CallsOf(K::Play).size(), plays);
    EXPECT_EQ(Samples(PREVIEW), Concat(first, Constant(65798 - 5000, 128)));
    EXPECT_EQ(device->Pull(100), Constant(100, 128));
}

// ---- start-up failures

struct StartFailure {
    const char* what;
    std::function<void(AudioFixture&, CHeadlessSoundDevice*)> inject;  // before Start()
    bool silent;  // no device at all, or one that refused its level
    bool previewExists;
    bool backgroundLoops;      // the ambience plays
    std::uint32_t background;  // m_dwBackgroundBytes
};

class StartFailureTest : public AudioFixture, public ::testing::WithParamInterface<StartFailure> {
public:
    static void NoDeviceAtAll(AudioFixture& f) { static_cast<StartFailureTest&>(f).NoDevice(); }
};

const StartFailure START_FAILURES[] = {
    {"no device",
     [](AudioFixture& f, CHeadlessSoundDevice*) { StartFailureTest::NoDeviceAtAll(f); }, true,
     false, false, 800},
    {"cooperative level refused",
     [](AudioFixture&, CHeadlessSoundDevice* d) { d->RefuseCooperativeLevel(); }, true, false,
     false, 800},
    {"preview buffer not created", [](AudioFixture&, CHeadlessSoundDevice* d) { d->FailCreate(0); },
     false, false, true, 800},
    {"background buffer not created",
     [](AudioFixture&, CHeadlessSoundDevice* d) { d->FailCreate(1); }, false, true, false, 800},
    {"background lock fails",
     [](AudioFixture&, CHeadlessSoundDevice* d) { d->FailLockOfBuffer(1); }, false, true, false,
     800},
    {"scene file missing",
     [](AudioFixture&, CHeadlessSoundDevice*) { std::filesystem::remove("MARE.WAV"); }, false, true,
     false, 0},
};

TEST_P(StartFailureTest, DialogStaysUsable) {
    const StartFailure& c = GetParam();
    const Bytes ambience = Ramp(800, 0, 1);
    WriteAmbience(ambience);
    const Bytes effect = Ramp(200, 50, 1);
    WriteEffect(2, effect);
    c.inject(*this, device);
    CScoreDlg& dlg = Start();

    EXPECT_EQ(dlg.m_dwBackgroundBytes, c.background);
    EXPECT_EQ(dlg.m_pCurrentClip, nullptr);
    if (c.silent) {
        EXPECT_TRUE(std::all_of(dlg.m_pSoundBuffers.begin(), dlg.m_pSoundBuffers.end(),
                                [](CSoundBuffer* b) { return b == nullptr; }));
        if (device) {
            EXPECT_EQ(Kinds(device->Calls()), std::vector<K>{K::SetCooperativeLevel});
        }
        EXPECT_EQ(files.opened, std::vector<std::string>{"MARE.WAV"})
            << "the scene's file is read for its length all the same";
    }
    EXPECT_EQ(dlg.m_pSoundBuffers[BUF_PREVIEW] != nullptr, c.previewExists);
    if (device && dlg.m_pSoundBuffers[BUF_BACKGROUND]) {
        const auto state = device->State(NumberOf(dlg.m_pSoundBuffers[BUF_BACKGROUND]));
        ASSERT_TRUE(state);
        EXPECT_EQ(state->playing, c.backgroundLoops);
        // Not filled when its lock failed: a new buffer's silence.
        EXPECT_EQ(state->samples, c.backgroundLoops ? ambience : Constant(800, 128));
    } else {
        EXPECT_FALSE(c.backgroundLoops);
    }
    if (device) {
        EXPECT_EQ(device->Pull(1000),
                  c.backgroundLoops ? Repeat(ambience, 1000) : Constant(1000, 128));
    }

    // A palette click names and selects the effect; it plays only with a preview buffer, and
    // without one it reads no file.
    const std::size_t opens = files.opened.size();
    ClickEffect(2);
    EXPECT_EQ(dlg.m_nSelectedEffect, 2);
    EXPECT_EQ(dlg.GetDlgItem(IDC_EFFECT_NAME)->GetWindowText(), EffectTable::displayNames[2]);
    EXPECT_EQ(dlg.m_bPreviewReady, c.previewExists ? 1 : 0);
    EXPECT_EQ(files.opened.size(), opens + (c.previewExists ? 1 : 0));
    if (device) {
        const Bytes heard = device->Pull(200);
        Bytes expected(200);
        for (std::size_t i = 0; i < 200; ++i) {
            int v = 128;
            if (c.backgroundLoops)
                v += ambience[(1000 + i) % 800] - 128;
            if (c.previewExists)
                v += effect[i] - 128;
            expected[i] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
        }
        EXPECT_EQ(heard, expected);
    }

    // Listen and Stop: four tracks of the background length exist only with a device and a
    // length; the state flag follows the commands either way.
    dlg.m_slots[0].nEffect = 2;
    Listen();
    EXPECT_EQ(dlg.m_bPlaying, 1);
    const bool tracks = !c.silent && c.background > 0;
    for (std::uint16_t b = BUF_TRACK0; b <= BUF_TRACK3; ++b)
        EXPECT_EQ(dlg.m_pSoundBuffers[b] != nullptr, tracks) << b;
    Stop();
    EXPECT_EQ(dlg.m_bPlaying, 0);
    for (std::uint16_t b = BUF_TRACK0; b <= BUF_TRACK3; ++b)
        EXPECT_EQ(dlg.m_pSoundBuffers[b], nullptr);

    // Record writes the background length plus 20 bytes, whatever happened to the sound; with
    // no ambience read at all it says so and writes nothing.
    Record();
    if (c.background > 0) {
        EXPECT_EQ(ReadBytes("QUORVEL0.WAV").size(), c.background + 64u);
        EXPECT_TRUE(backend.MessageBoxes().empty());
    } else {
        EXPECT_FALSE(FileExists("QUORVEL0.WAV"));
        ASSERT_EQ(backend.MessageBoxes().size(), 1u);
        EXPECT_EQ(backend.MessageBoxes()[0].text,
                  "Manca il suono di fondo della scena: la registrazione non si pu\xF2 fare.");
    }

    // Exit stops and releases what exists and ends the dialog.
    Listen();
    Exit();
    EXPECT_TRUE(dlg.IsEnded());
    for (CSoundBuffer* b : dlg.m_pSoundBuffers)
        EXPECT_EQ(b, nullptr);
    if (device) {
        for (std::size_t n = 0; n < CallsOf(K::CreateSoundBuffer).size(); ++n)
            EXPECT_EQ(device->Buffer(static_cast<int>(n)), nullptr) << "buffer " << n << " live";
    }
}

INSTANTIATE_TEST_SUITE_P(Failures, StartFailureTest, ::testing::ValuesIn(START_FAILURES),
                         CaseName());

// Exit while Listen plays: the ambience and the preview first, the four tracks last.
TEST_F(SoundOutputTest, ExitStopsAndReleasesInOrder) {
    WriteAmbience(Ramp(400));
    WriteEffect(0, Ramp(100));
    Start();
    ClickEffect(0);
    Listen();
    const std::size_t before = device->Calls().size();
    Exit();
    std::vector<std::pair<K, int>> order;
    for (std::size_t i = before; i < device->Calls().size(); ++i)
        order.emplace_back(device->Calls()[i].kind, device->Calls()[i].buffer);
    EXPECT_EQ(order, (std::vector<std::pair<K, int>>{{K::Stop, BACKGROUND},
                                                     {K::Stop, PREVIEW},
                                                     {K::Release, PREVIEW},
                                                     {K::Release, BACKGROUND},
                                                     {K::Stop, 2},
                                                     {K::Release, 2},
                                                     {K::Stop, 3},
                                                     {K::Release, 3},
                                                     {K::Stop, 4},
                                                     {K::Release, 4},
                                                     {K::Stop, 5},
                                                     {K::Release, 5}}));
    EXPECT_TRUE(dialog->IsEnded());
    EXPECT_EQ(dialog->m_bPlaying, 0);
    // Silence at once: the preview was still playing.
    EXPECT_EQ(device->Pull(50), Constant(50, 128));
}

}  // namespace
