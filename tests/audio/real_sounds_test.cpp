// SPDX-License-Identifier: GPL-3.0-or-later
// The program with its own 30 sound files: a recording and the four tracks of a full, edited
// score against a reference computed here, from the files, by the rules alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/score_dlg.h"
#include "audio_support.h"

namespace {

namespace fs = std::filesystem;

// A WAV file as the program must read it: the length at byte 40, the samples from byte 44,
// silence where the file ends early.
Bytes ReferenceClip(const std::string& name) {
    const Bytes file = ReadBytes(name);
    if (file.size() <= 44)
        return {};
    const std::uint32_t length =
        file[40] | file[41] << 8 | file[42] << 16 | static_cast<std::uint32_t>(file[43]) << 24;
    Bytes clip(length, 128);
    std::copy_n(file.begin() + 44, std::min<std::size_t>(length, file.size() - 44), clip.begin());
    return clip;
}

struct Placement {
    std::int32_t effect;
    CRect rect;  // where the slot is moved to, in client pixels
};

// Every slot assigned and moved: overlaps within a track and across tracks, the same effect
// twice, a slot three pixels wide, one reaching the score's right end, a short clip repeated
// over a long slot.
const Placement SCORE[SLOT_COUNT] = {
    {12, {345, 126, 650, 152}},  // BIKEHORN, short, repeated many times
    {0, {500, 126, 700, 152}},   // overlaps slot 0 in track 0
    {19, {344, 153, 780, 179}},  // STORM over the whole loop
    {19, {600, 153, 603, 179}},  // the same effect, three pixels
    {23, {400, 180, 520, 206}},  // GUNFIRE2
    {7, {700, 180, 780, 206}},   // to the right end
    {22, {347, 207, 441, 234}},  // CAMPANE
    {24, {360, 207, 777, 234}},  // GLASBK, under CAMPANE in track 3
};

class RealSoundsTest : public AudioFixture {
protected:
    RealSoundsTest() : AudioFixture("/usr/bin/quorvel 3") {}  // the city

    void SetUp() override {
        const char* dir = std::getenv("QUORVEL_SOUNDS_DIR");
        if (!dir || !fs::exists(fs::path(dir) / "CITTA.WAV"))
            GTEST_SKIP() << "the sound files are not built (QUORVEL_SOUNDS_DIR)";
        // The generated files by name: the folder may also hold a user's recordings.
        std::ifstream names(QUORVEL_SOUND_NAMES_FILE);
        for (std::string name; std::getline(names, name);)
            if (!name.empty())
                fs::copy_file(fs::path(dir) / (name + ".WAV"),
                              fs::path(folder.Path()) / (name + ".WAV"));
        Start();
        ASSERT_EQ(dialog->m_nScene, 2);
        L = dialog->m_dwBackgroundBytes;
        ASSERT_EQ(L, ReferenceClip("CITTA.WAV").size());
        ASSERT_GT(L, 0u);
        // The user's way in: pick each effect in the palette, assign it, then move the slot.
        for (std::int32_t s = 0; s < SLOT_COUNT; ++s) {
            ClickEffect(SCORE[s].effect);
            dialog->AssignSlot(s);
            *dialog->m_pRegions[REGION_SLOT_FIRST + s] = SCORE[s].rect;
            dialog->CommitSlotGeometry(s);
        }
    }

    // Each slot's first sample and count, by the fraction rule truncated toward zero.
    void Span(std::int32_t s, std::int64_t& start, std::int64_t& count) const {
        const CRect& r = SCORE[s].rect;
        const double width = 780 - 344;
        start = static_cast<std::int64_t>((r.left - 344) / width * static_cast<double>(L));
        count = static_cast<std::int64_t>((r.right - r.left) / width * static_cast<double>(L));
    }

    // Records and compares the file, header and samples, with the mix the rules give.
    void ExpectRecordingIsTheReferenceMix();

    std::uint32_t L = 0;
};

void RealSoundsTest::ExpectRecordingIsTheReferenceMix() {
    Bytes mix(L + 20, 128);
    for (std::int32_t s = 0; s < SLOT_COUNT; ++s) {
        const Bytes clip = ReferenceClip(EffectFile(SCORE[s].effect));
        ASSERT_FALSE(clip.empty()) << EffectFile(SCORE[s].effect);
        std::int64_t start, count;
        Span(s, start, count);
        for (std::int64_t i = 0; i < count && start + i < static_cast<std::int64_t>(mix.size());
             ++i) {
            const int deviation = clip[i % clip.size()] - 128;
            const int half = deviation >= 0 ? deviation / 2 : -((1 - deviation) / 2);
            const int v = mix[start + i] + half;
            mix[start + i] = static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    }
    Record();
    const Bytes file = ReadBytes("QUORVEL0.WAV");
    ASSERT_EQ(file.size(), L + 64u);
    WavHeader header{};
    BuildWavHeader(L + 20, 11025, header);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), file.begin()));
    const Bytes data(file.begin() + 44, file.end());
    ASSERT_EQ(data.size(), mix.size());
    std::size_t differ = 0, first = data.size();
    for (std::size_t i = 0; i < data.size(); ++i)
        if (data[i] != mix[i] && differ++ == 0)
            first = i;
    EXPECT_EQ(differ, 0u) << "first difference at sample " << first;
    // Not a recording of silence: the score is heard in it.
    EXPECT_GT(std::count_if(data.begin(), data.end(), [](std::uint8_t b) { return b != 128; }),
              static_cast<std::ptrdiff_t>(L / 2));
}

TEST_F(RealSoundsTest, RecordingMatchesTheReferenceMix) {
    ExpectRecordingIsTheReferenceMix();
}

// With no sound device the ambience is read all the same: the same length, the same recording.
class RealSoundsWithoutDeviceTest : public RealSoundsTest {
protected:
    void SetUp() override {
        NoDevice();
        RealSoundsTest::SetUp();
    }
};

TEST_F(RealSoundsWithoutDeviceTest, RecordingMatchesTheReferenceMix) {
    ASSERT_EQ(dialog->m_pDirectSound, nullptr);
    ExpectRecordingIsTheReferenceMix();
}

TEST_F(RealSoundsTest, ListenRendersEachTrackAsTheReferenceSays) {
    Listen();
    std::vector<Bytes> tracks;
    for (std::int32_t t = 0; t < TRACK_COUNT; ++t) {
        Bytes render(L + 20, 128);
        for (std::int32_t s = 2 * t; s <= 2 * t + 1; ++s) {
            const Bytes clip = ReferenceClip(EffectFile(SCORE[s].effect));
            std::int64_t start, count;
            Span(s, start, count);
            for (std::int64_t i = 0;
                 i < count && start + i < static_cast<std::int64_t>(render.size()); ++i)
                render[start + i] = clip[i % clip.size()];
        }
        render.resize(L);
        EXPECT_EQ(Track(t), render) << "track " << t;
        tracks.push_back(std::move(render));
    }
    // The device plays the four tracks from their start over the ambience wherever it is.
    const Bytes ambience = ReferenceClip("CITTA.WAV");
    const auto background = device->State(NumberOf(dialog->m_pSoundBuffers[BUF_BACKGROUND]));
    ASSERT_TRUE(background);
    const std::uint32_t at = background->position;
    // The last palette click's preview (GLASBK) still plays, once, to its end.
    const auto preview = device->State(NumberOf(dialog->m_pSoundBuffers[BUF_PREVIEW]));
    ASSERT_TRUE(preview);
    ASSERT_TRUE(preview->playing);
    const Bytes heard = device->Pull(L + 5000);  // through one wrap of every loop
    for (std::size_t i = 0; i < heard.size(); ++i) {
        int v = ambience[(at + i) % L];
        for (const Bytes& track : tracks)
            v += track[i % L] - 128;
        if (preview->position + i < preview->samples.size())
            v += preview->samples[preview->position + i] - 128;
        ASSERT_EQ(heard[i], std::clamp(v, 0, 255)) << "sample " << i;
    }
}

}  // namespace
