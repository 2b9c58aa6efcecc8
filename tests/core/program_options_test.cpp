// SPDX-License-Identifier: GPL-3.0-or-later
// The program's options read from its command line.
#include <gtest/gtest.h>

#include "framework/scale_setting.h"
#include "program/program_options.h"

namespace {

// Parses whole command lines with ParseProgramOptions and checks the fields that come out, then
// tries ParseScale on single values. An option not given stays unset, distinct from one switched
// off by its "--no-" form, and when an option is repeated the later word wins. Option words that
// cannot be used are collected in refused in the order they came, while the program's path and a
// bare scene number are neither stored as options nor refused.
TEST(ProgramOptions, LaterWordsWinAndTheSceneIsLeftAlone) {
    const CProgramOptions o = ParseProgramOptions(
        "/usr/lib/quorvel/quorvel --kiosk --scale 1.5 --no-kiosk --fullscreen --partitura A1b-_3 "
        "3");
    EXPECT_EQ(o.kiosk, false);
    EXPECT_EQ(o.fullscreen, true);
    EXPECT_EQ(o.classSounds, std::nullopt);
    EXPECT_EQ(o.scale, 1.5);
    EXPECT_EQ(o.score, "A1b-_3");
    EXPECT_TRUE(o.refused.empty());

    const CProgramOptions plain = ParseProgramOptions("quorvel 2");
    EXPECT_EQ(plain.kiosk, std::nullopt);
    EXPECT_EQ(plain.scale, std::nullopt);
    EXPECT_EQ(plain.score, "");
    EXPECT_TRUE(plain.refused.empty());
}

TEST(ProgramOptions, WhatIsNotUnderstoodIsNamedAndIgnored) {
    // A malformed scale is refused together with its value as one entry, and reading goes on with
    // the next option. The last --scale has no value left to take, so it is named alone.
    const CProgramOptions o =
        ParseProgramOptions("quorvel --chiosco --scale 1,5 --no-suoni-classe --scale");
    EXPECT_EQ(o.scale, std::nullopt);
    EXPECT_EQ(o.classSounds, false);
    EXPECT_EQ(o.refused, (std::vector<std::string>{"--chiosco", "--scale 1,5", "--scale"}));
}

// The choices of two words, and the ambience's switch; a word that is neither leaves the choice
// unset, and the next word (here the scene) for what it is.
TEST(ProgramOptions, ChoicesTakeOneOfTheirTwoWords) {
    const CProgramOptions o = ParseProgramOptions(
        "quorvel --contrasto alto --annunci suoni --tocco semplice --no-sfondo --tocco normale 4");
    EXPECT_EQ(o.highContrast, true);
    EXPECT_EQ(o.announceSounds, true);
    EXPECT_EQ(o.simpleTouch, false);
    EXPECT_EQ(o.ambience, false);
    EXPECT_TRUE(o.refused.empty());

    const CProgramOptions off =
        ParseProgramOptions("quorvel --contrasto normale --annunci nessuno --sfondo");
    EXPECT_EQ(off.highContrast, false);
    EXPECT_EQ(off.announceSounds, false);
    EXPECT_EQ(off.ambience, true);

    // The words are matched by case, so "Alto" is not "alto". The word after --annunci is itself
    // an option and must not be swallowed as its value, or --tocco would never be refused in its
    // turn.
    const CProgramOptions bad = ParseProgramOptions("quorvel --contrasto Alto --annunci --tocco 2");
    EXPECT_EQ(bad.highContrast, std::nullopt);
    EXPECT_EQ(bad.announceSounds, std::nullopt);
    EXPECT_EQ(bad.simpleTouch, std::nullopt);
    EXPECT_EQ(bad.refused, (std::vector<std::string>{"--contrasto", "--annunci", "--tocco"}));
}

// The whole text has to be a number: "2x" is not cut down to 2, nor "1,5" to 1. Infinity and
// exponents, which the C library's conversions accept, are turned away too.
TEST(ProgramOptions, ScaleIsAPositiveDecimalWithAPoint) {
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {{"2", 2.0},
                 {"1.75", 1.75},
                 {"0.5", 0.5},
                 {"1,5", std::nullopt},
                 {"", std::nullopt},
                 {"-1", std::nullopt},
                 {"0", std::nullopt},
                 {"2x", std::nullopt},
                 {"inf", std::nullopt},
                 {"1e3", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseScale(c.text), c.value) << c.text;
}

}  // namespace
