// SPDX-License-Identifier: GPL-3.0-or-later
// The mixer's arithmetic, byte for byte: sums, saturation, play once and looping across pulls,
// stop and release while playing.
#include "framework/sound_mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A mixer driven as the audio callback drives it: pulls of a given size.
class MixerTest : public ::testing::Test {
protected:
    CSoundMixer::VoiceId Add(const Bytes& samples) {
        auto block = std::make_unique<std::uint8_t[]>(samples.size());
        std::copy(samples.begin(), samples.end(), block.get());
        const auto voice = mixer.Add(std::move(block), static_cast<std::uint32_t>(samples.size()));
        EXPECT_NE(voice, CSoundMixer::NO_VOICE);
        return voice;
    }
    Bytes Pull(std::size_t count) {
        Bytes out(count, 0xAA);  // not a value the mixer may leave behind
        mixer.Mix(out);
        return out;
    }

    CSoundMixer mixer;
};

TEST_F(MixerTest, SilenceWithNothingPlaying) {
    EXPECT_EQ(Pull(5), Bytes(5, 128));
    const auto voice = Add({200, 10});
    EXPECT_EQ(Pull(3), Bytes(3, 128)) << "added but not played";
    mixer.Play(voice, true);
    mixer.Stop(voice);
    EXPECT_EQ(Pull(3), Bytes(3, 128));
}

// 128 + sum of deviations, saturated at the end only.
TEST_F(MixerTest, SumsAndSaturatesBothWays) {
    struct Case {
        const char* name;
        Bytes a;
        Bytes b;
        Bytes mixed;
    };
    const Case cases[] = {
        {"plain sum", {130, 120, 128, 0}, {140, 100, 255, 128}, {142, 92, 255, 0}},
        {"upward", {191, 200, 255, 250}, {191, 200, 255, 6}, {254, 255, 255, 128}},
        {"downward", {64, 50, 0, 1}, {64, 64, 0, 255}, {0, 0, 0, 128}},
        {"cancel", {0, 255, 127, 129}, {255, 1, 129, 127}, {127, 128, 128, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mixer = CSoundMixer{};
        const auto a = Add(c.a);
        const auto b = Add(c.b);
        mixer.Play(a, false);
        mixer.Play(b, false);
        EXPECT_EQ(Pull(4), c.mixed);
        EXPECT_EQ(Pull(2), Bytes(2, 128)) << "both played once and ended";
    }
}

// A third voice that saturates on its own must not be clipped before the others are summed:
// 255 + 255 + 0 - 2 * 128 = 254.
TEST_F(MixerTest, SaturatesTheTotalNotEachStep) {
    for (const Bytes& samples : {Bytes{255}, Bytes{255}, Bytes{0}})
        mixer.Play(Add(samples), false);
    EXPECT_EQ(Pull(2), (Bytes{254, 128}));
}

// Once stops after the last byte and keeps its position; looping wraps with no gap, also
// inside one pull and across a pull boundary; both continue exactly where the last pull ended.
TEST_F(MixerTest, OnceAndLoopingAcrossPulls) {
    const Bytes samples{1, 2, 3, 4, 5};
    struct Case {
        bool looping;
        std::uint32_t start;
        std::vector<std::size_t> pulls;
        Bytes heard;
        bool playingAfter;
        std::uint32_t positionAfter;
    };
    const Case cases[] = {
        {false, 0, {3, 4}, {1, 2, 3, 4, 5, 128, 128}, false, 5},
        {false, 3, {1, 3}, {4, 5, 128, 128}, false, 5},
        {false, 0, {5, 1}, {1, 2, 3, 4, 5, 128}, false, 5},
        {true, 0, {3, 4, 6}, {1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2, 3}, true, 3},
        {true, 4, {2, 1}, {5, 1, 2}, true, 2},
        {true, 0, {12}, {1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2}, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "looping " << c.looping << " from " << c.start);
        mixer = CSoundMixer{};
        const auto voice = Add(samples);
        mixer.SetPosition(voice, c.start);
        mixer.Play(voice, c.looping);
        Bytes heard;
        for (const std::size_t count : c.pulls) {
            const Bytes part = Pull(count);
            heard.insert(heard.end(), part.begin(), part.end());
        }
        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ(mixer.IsPlaying(voice), c.playingAfter);
        EXPECT_EQ(mixer.Position(voice), c.positionAfter);
    }
}

// Longer than one internal pass, so that wraps and ends fall inside and between passes.
TEST_F(MixerTest, LongPullsMatchSampleBySample) {
    Bytes a(700), b(333);
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] = static_cast<std::uint8_t>(i * 7);
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<std::uint8_t>(255 - i * 3);
    const auto va = Add(a);
    const auto vb = Add(b);
    mixer.Play(va, false);
    mixer.Play(vb, true);
    const Bytes heard = Pull(2000);
    for (std::size_t i = 0; i < heard.size(); ++i) {
        const int sum = 128 + (i < a.size() ? a[i] - 128 : 0) + (b[i % b.size()] - 128);
        ASSERT_EQ(heard[i], std::clamp(sum, 0, 255)) << "sample " << i;
    }
}

TEST_F(MixerTest, OneByteBufferLoops) {
    const auto voice = Add({77});
    mixer.Play(voice, true);
    EXPECT_EQ(Pull(3), Bytes(3, 77));
    EXPECT_EQ(Pull(600), Bytes(600, 77));
    mixer.Play(voice, false);  // once from its end: nothing left
    EXPECT_EQ(Pull(2), Bytes(2, 128));
}

TEST_F(MixerTest, ReplayAfterTheEndAndClampedPosition) {
    const auto voice = Add({10, 20, 30});
    mixer.Play(voice, false);
    EXPECT_EQ(Pull(4), (Bytes{10, 20, 30, 128}));
    mixer.Play(voice, false);  // not rewound: still at the end
    EXPECT_EQ(Pull(2), Bytes(2, 128));
    mixer.SetPosition(voice, 0);
    mixer.Play(voice, false);
    EXPECT_EQ(Pull(4), (Bytes{10, 20, 30, 128}));
    mixer.SetPosition(voice, 1000);
    EXPECT_EQ(mixer.Position(voice), 3u);
    mixer.Play(voice, true);  // looping from the end wraps to byte 0
    EXPECT_EQ(Pull(4), (Bytes{10, 20, 30, 10}));
}

// Play on a playing voice continues from the position just set, with the new looping flag.
TEST_F(MixerTest, PlayWhilePlayingRestartsFromThePositionSet) {
    const auto voice = Add({1, 2, 3, 4});
    mixer.Play(voice, true);
    EXPECT_EQ(Pull(3), (Bytes{1, 2, 3}));
    mixer.SetPosition(voice, 1);
    mixer.Play(voice, false);
    EXPECT_EQ(Pull(5), (Bytes{2, 3, 4, 128, 128}));
    EXPECT_FALSE(mixer.IsPlaying(voice));
}

TEST_F(MixerTest, StopSilencesAtOnceAndKeepsThePosition) {
    const auto other = Add({140});
    const auto voice = Add({130, 131, 132, 133, 134, 135});
    mixer.Play(other, true);
    mixer.Play(voice, true);
    EXPECT_EQ(Pull(2), (Bytes{142, 143}));
    mixer.Stop(voice);
    EXPECT_EQ(Pull(2), Bytes(2, 140));
    EXPECT_EQ(mixer.Position(voice), 2u);
    mixer.Play(voice, false);
    EXPECT_EQ(Pull(1), Bytes{144});
}

TEST_F(MixerTest, RemoveWhilePlayingStopsReadingAtOnce) {
    const auto keep = Add({140, 140});
    const auto gone = Add({200, 200, 200});
    mixer.Play(keep, true);
    mixer.Play(gone, true);
    EXPECT_EQ(Pull(1), Bytes{212});
    const auto block = mixer.Remove(gone);
    ASSERT_TRUE(block);
    EXPECT_EQ(block[0], 200) << "the block comes back to be freed by the caller";
    EXPECT_EQ(Pull(2), Bytes(2, 140));
    EXPECT_TRUE(mixer.Samples(gone).empty());
    EXPECT_FALSE(mixer.IsPlaying(gone));
    EXPECT_FALSE(mixer.Remove(gone));
    // The freed slot is taken again and starts stopped at 0.
    const auto again = Add({50});
    EXPECT_EQ(mixer.Position(again), 0u);
    EXPECT_EQ(Pull(1), Bytes{140});
}

// The audio clock: where a voice was a given number of output samples ago. Each step pulls, then
// asks with several delays; a delay reaching back before the voice started gives its start.
TEST_F(MixerTest, HeardPositionLagsTheMixByTheDelay) {
    struct Ask {
        std::uint32_t delay;
        std::uint32_t heard;
    };
    Pull(3);  // the clock counts from the mixer's start, not the voice's
    const auto loop = Add({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    const auto once = Add({1, 2, 3, 4, 5});
    mixer.Play(loop, true);
    mixer.SetPosition(once, 2);
    mixer.Play(once, false);
    const struct Step {
        const char* name;
        std::size_t pull;
        CSoundMixer::VoiceId voice;
        std::vector<Ask> asks;
    } steps[] = {
        {"loop, first pass", 7, loop, {{0, 7}, {4, 3}, {7, 0}, {9, 0}, {100, 0}}},
        {"once, from 2, ended", 0, once, {{0, 5}, {2, 5}, {9, 5}}},
        {"loop, wrapped", 8, loop, {{0, 5}, {5, 0}, {6, 9}, {12, 3}, {15, 0}, {99, 0}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        Pull(step.pull);
        for (const Ask& ask : step.asks)
            EXPECT_EQ(mixer.HeardPosition(step.voice, ask.delay), ask.heard)
                << "delay " << ask.delay;
    }

    // Moved while it plays, it is heard from the new place, the earlier delay no longer
    // reaching before the move.
    mixer.SetPosition(loop, 4);
    EXPECT_EQ(mixer.HeardPosition(loop, 6), 4u);
    Pull(3);
    EXPECT_EQ(mixer.HeardPosition(loop, 1), 6u);
    EXPECT_EQ(mixer.HeardPosition(loop, 6), 4u);
    // Played once from a looping play, it holds at its end, which it has not reached yet.
    mixer.Play(loop, false);
    Pull(2);
    EXPECT_EQ(mixer.HeardPosition(loop, 0), 9u);
    // Stopped, it is heard where the mix stopped it, whatever the delay.
    mixer.Stop(loop);
    Pull(4);
    EXPECT_EQ(mixer.HeardPosition(loop, 0), 9u);
    EXPECT_EQ(mixer.HeardPosition(loop, 5), 9u);
    EXPECT_EQ(mixer.HeardPosition(CSoundMixer::NO_VOICE, 0), 0u);
}

TEST_F(MixerTest, RefusesEmptyBlocksAndMoreThanTheVoicesItCanSum) {
    EXPECT_EQ(mixer.Add(std::make_unique<std::uint8_t[]>(1), 0), CSoundMixer::NO_VOICE);
    EXPECT_EQ(mixer.Add(nullptr, 4), CSoundMixer::NO_VOICE);
    std::vector<CSoundMixer::VoiceId> voices;
    for (std::uint32_t i = 0; i < CSoundMixer::MAX_VOICES; ++i) {
        voices.push_back(Add({0}));
        mixer.Play(voices.back(), true);
    }
    EXPECT_EQ(mixer.Add(std::make_unique<std::uint8_t[]>(1), 1), CSoundMixer::NO_VOICE);
    // The most the 16-bit sums must hold: every voice at 0, and every voice at 255.
    EXPECT_EQ(Pull(2), Bytes(2, 0));
    for (const auto voice : voices)
        mixer.Samples(voice)[0] = 255;
    EXPECT_EQ(Pull(2), Bytes(2, 255));
    for (std::size_t i = 0; i < voices.size(); i += 2)
        mixer.Samples(voices[i])[0] = 1;  // 128 x 127 - 128 x 127 = 0
    EXPECT_EQ(Pull(1), Bytes{128});
}

}  // namespace
