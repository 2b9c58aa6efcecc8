// SPDX-License-Identifier: GPL-3.0-or-later
// The launcher's parts: reading XDG_MUSIC_DIR from a user-dirs file and matching a NAME to one
// of the 30 sounds.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "class_folder/sound_names.h"
#include "launcher/music_folder.h"

namespace {

using namespace launcher;

struct UserDirsCase {
    const char* text;
    std::optional<std::string> music;
};

// The home folder is passed in, so the results do not depend on who runs the test. A value counts
// only when it is quoted and is a full path or starts with $HOME as a whole word. A later good
// line replaces an earlier one, but a bad one leaves it standing: A survives the line that says
// relative.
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

// A sound answers to its base name, to that name with .wav and to its Italian title. Case is
// ignored for accented letters too, so IN CITTÀ finds CITTA.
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
        // This has to be an assertion, because the next line reads through the optional.
        ASSERT_TRUE(sound) << name;
        EXPECT_STREQ(sound->base, base) << name;
    }
    EXPECT_TRUE(FindSound("MARE")->ambience);
    EXPECT_FALSE(FindSound("CANE")->ambience);
}

TEST(SoundNames, NothingButTheThirtyNamesMatches) {
    // The whole name must match: a part of one, a trailing blank, a folder in front or the bare
    // extension all fail. The last entry writes its à as a plain a followed by the combining
    // accent U+0300, which is not taken for the single letter.
    for (const char* name : {"", "../CANE", "CANE/", "/etc/passwd", "precedenti/CANE", "CAN",
                             "CANE ", ".wav", "QUORVEL0", "In citta\xCC\x80"}) {
        EXPECT_FALSE(FindSound(name)) << name;
    }
    EXPECT_EQ(AllSounds().size(), 30u);
}

}  // namespace
