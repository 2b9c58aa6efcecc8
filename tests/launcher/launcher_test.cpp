// The launcher's parts: reading XDG_MUSIC_DIR from a user-dirs file, matching a NAME to one of
// the 30 sounds, and shaping an imported effect or ambience.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "launcher/music_folder.h"
#include "launcher/sound_import.h"
#include "launcher/sound_names.h"
#include "sounds/loudness.h"

namespace {

using namespace launcher;

struct UserDirsCase {
    const char* text;
    std::optional<std::string> music;
};

TEST(UserDirs, MusicFolderFromTheFileForms) {
    const UserDirsCase cases[] = {
        {"XDG_MUSIC_DIR=\"$HOME/Musica\"\n", "/home/anna/Musica"},
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Scrivania\"\n  XDG_MUSIC_DIR = \"/srv/musica\"\n",
         "/srv/musica"},
        {"XDG_MUSIC_DIR=\"$HOME/La \\\"mia\\\" musica\"", "/home/anna/La \"mia\" musica"},
        {"XDG_MUSIC_DIR=\"$HOME\"\n", "/home/anna"},
        {"XDG_MUSIC_DIR=\"$HOME/A\"\nXDG_MUSIC_DIR=\"$HOME/B\"\n", "/home/anna/B"},  // last wins
        {"XDG_MUSIC_DIR=\"$HOME/A\"\nXDG_MUSIC_DIR=\"relative\"\n", "/home/anna/A"},
        {"XDG_MUSIC_DIR=$HOME/Musica\n", std::nullopt},       // not quoted
        {"XDG_MUSIC_DIR=\"$HOMEWORK/x\"\n", std::nullopt},    // not $HOME
        {"XDG_MUSIC_DIR=\"$HOME/Musica\n", std::nullopt},     // no closing quote
        {"XDG_MUSIC_DIRS=\"$HOME/Musica\"\n", std::nullopt},  // another key
        {"", std::nullopt},
    };
    for (const UserDirsCase& c : cases)
        EXPECT_EQ(ParseUserDirsMusic(c.text, "/home/anna"), c.music) << c.text;
}

TEST(SoundNames, AnyNameOfASoundInAnyCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"CANE", "CANE"},
        {"cane", "CANE"},
        {"Cane.wav", "CANE"},
        {"uccellino", "BLACKBRD"},
        {"blackbrd", "BLACKBRD"},
        {"In città", "CITTA"},
        {"IN CITTÀ", "CITTA"},
        {"citta", "CITTA"},
        {"All’aeroporto", "AIRPORT"},
        {"al mercato", "MERCATO"},
        {"MARE", "MARE"},
        {"Al mare", "MARE"},
        {"Mitragliatrice", "GUNFIRE2"},
    };
    for (const auto& [name, base] : cases) {
        const std::optional<SoundName> sound = FindSound(name);
        ASSERT_TRUE(sound) << name;
        EXPECT_STREQ(sound->base, base) << name;
    }
    EXPECT_TRUE(FindSound("MARE")->ambience);
    EXPECT_FALSE(FindSound("CANE")->ambience);
}

TEST(SoundNames, NothingButTheThirtyNamesMatches) {
    for (const char* name : {"", "../CANE", "CANE/", "/etc/passwd", "precedenti/CANE", "CAN",
                             "CANE ", ".wav", "QUORVEL0", "In citta\xCC\x80"}) {
        EXPECT_FALSE(FindSound(name)) << name;
    }
    EXPECT_EQ(AllSounds().size(), 30u);
}

std::vector<float> Sine(double hz, double amplitude, std::size_t count) {
    std::vector<float> x(count);
    for (std::size_t i = 0; i < count; ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * i / 11025.0));
    return x;
}

TEST(ShapeSound, EffectStartsAtItsSoundAtItsLoudness) {
    std::vector<float> x(5512, 0.0004f);  // half a second of near silence, 48 dB under the tone
    const std::vector<float> tone = Sine(440.0, 0.1, 11025);
    x.insert(x.end(), tone.begin(), tone.end());
    ShapeSound(x, SoundKind::Effect);
    const auto lead = static_cast<std::size_t>(ONSET_LEAD_SECONDS * PROGRAM_RATE);
    // The tone's first sample is 0: its onset is the next one.
    ASSERT_NEAR(static_cast<double>(x.size()), 11025.0 + lead, 2.0);
    EXPECT_NEAR(sounds::MeasureLoudness(x, PROGRAM_RATE), sounds::EFFECT_LOUDNESS_LUFS, 0.2);
}

TEST(ShapeSound, LongEffectIsCutToThePreviewWithAFade) {
    std::vector<float> x = Sine(300.0, 0.5, 100000);
    ShapeSound(x, SoundKind::Effect);
    ASSERT_EQ(x.size(), MAX_EFFECT_SAMPLES);
    const auto fade = static_cast<std::size_t>(EFFECT_FADE_SECONDS * PROGRAM_RATE);
    auto peak = [&](std::size_t from, std::size_t to) {
        double p = 0.0;
        for (std::size_t i = from; i < to; ++i)
            p = std::max(p, std::fabs(static_cast<double>(x[i])));
        return p;
    };
    const double level = peak(0, x.size() - fade);
    EXPECT_GT(peak(x.size() - 2 * fade, x.size() - fade), 0.97 * level);  // full until the fade
    EXPECT_LT(peak(x.size() - 5, x.size()), 0.01 * level);
}

TEST(ShapeSound, AmbienceLoopJoinsWhatFollowedInTheFile) {
    // 20 s hold no whole number of the tone's periods: cut plainly, the loop would jump; the
    // seam is smooth only if the loop's first sample continues its last.
    std::vector<float> x = Sine(220.37, 0.3, 30 * 11025);
    ShapeSound(x, SoundKind::Ambience);
    ASSERT_EQ(x.size(), MAX_AMBIENCE_SAMPLES);
    double largestStep = 0.0;
    for (std::size_t i = 1; i < x.size(); ++i)
        largestStep = std::max(largestStep, std::fabs(static_cast<double>(x[i] - x[i - 1])));
    const double seamStep = std::fabs(static_cast<double>(x.front() - x.back()));
    EXPECT_LE(seamStep, largestStep * 1.01);
    EXPECT_NEAR(sounds::MeasureLoudness(x, PROGRAM_RATE), sounds::AMBIENCE_LOUDNESS_LUFS, 0.3);
}

TEST(ShapeSound, ShortAmbienceKeepsThreeQuartersForItsLoop) {
    std::vector<float> x = Sine(200.0, 0.3, 3300);
    ShapeSound(x, SoundKind::Ambience);
    EXPECT_EQ(x.size(), 3300u - 3300u / 4);
}

TEST(ShapeSound, SilenceLeavesNothing) {
    for (float level : {0.0f, 1e-6f}) {
        for (SoundKind kind : {SoundKind::Effect, SoundKind::Ambience}) {
            std::vector<float> x(20000, level);
            ShapeSound(x, kind);
            EXPECT_TRUE(x.empty()) << level;
        }
    }
}

TEST(MakeWavFile, CanonicalHeaderThenTheSamples) {
    const std::vector<std::uint8_t> file = MakeWavFile({0.0f, 0.5f, -0.5f});
    ASSERT_EQ(file.size(), 47u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    EXPECT_EQ(file[22], 1);  // mono
    EXPECT_EQ(file[24] | file[25] << 8, 11025);
    EXPECT_EQ(file[34], 8);
    EXPECT_EQ(file[40], 3);
    EXPECT_EQ(file[44], 128);
    EXPECT_NEAR(file[45], 128 + 64, 1);
    EXPECT_NEAR(file[46], 128 - 64, 1);
}

}  // namespace
