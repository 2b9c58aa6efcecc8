// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue's tables and the scene chosen by the command line.
#include <gtest/gtest.h>

#include <string>

#include "catalogue/catalogue.h"

namespace {

// Checks the scene number taken from a whole command line, then checks chosen entries of the
// catalogue's parallel arrays against each other. In those arrays one index stands for one effect
// or one scene, so an entry moved in one array but not in the others breaks the pairing.
struct CommandLineCase {
    std::string line;
    std::int32_t scene;
};

TEST(SceneFromCommandLine, OnlyTheLastCharacterCounts) {
    // A last digit of 1 to 5 gives that digit less one: "quorvel 12" ends in 2 and gives 1. Other
    // endings, such as 0, 6, a space or a quote, give 0, as does an empty line.
    const CommandLineCase cases[] = {
        {"/opt/quorvel/quorvel 3", 2},
        {"/opt/quorvel/quorvel 5", 4},
        {"/opt/quorvel/quorvel 1", 0},
        {"/opt/quorvel/quorvel 0", 0},
        {"/opt/quorvel/quorvel 6", 0},
        {"/opt/quorvel/quorvel 12", 1},
        {"/opt/quorvel/quorvel 3 ", 0},
        {"C:\\Programmi\\Quorvel\\quorvel.exe", 0},
        {"\"/opt/quorvel/quorvel\"", 0},
        {"/opt/quorvel/quorvel4", 3},
        {"", 0},
        {"/opt/quorvel/quorvel 2\xB2", 0},  // a byte of 128 or more
        {"/opt/quorvel/quorvel \xFF", 0},
        {"/", 0},
    };
    for (const CommandLineCase& c : cases)
        EXPECT_EQ(SceneFromCommandLine(c.line.c_str()), c.scene) << "command line: " << c.line;
}

TEST(Catalogue, PaletteOrderTiesIconsToNamesAndFiles) {
    EXPECT_STREQ(EffectTable::displayNames[0], "Uccellino");
    EXPECT_STREQ(EffectTable::fileNames[0], "BLACKBRD");
    EXPECT_STREQ(EffectTable::displayNames[5], "Cavallo");  // first icon of the second row
    EXPECT_STREQ(EffectTable::fileNames[5], "HORSE");
    // With five icons to a row, index 24 is row 4, column 4, counted from zero.
    EXPECT_STREQ(EffectTable::displayNames[24], "Bicchiere");  // bottom right
    EXPECT_STREQ(EffectTable::fileNames[24], "GLASBK");
    EXPECT_STREQ(SceneTable::fileNames[2], "CITTA");
    EXPECT_EQ(SceneTable::pictures[2], IDB_PICTURE_CITY);
    EXPECT_EQ(SceneTable::labels[2], IDB_LABEL_CITY);
    // The bound is inclusive: BLACKBRD has exactly eight characters.
    for (const char* name : EffectTable::fileNames)
        EXPECT_LE(std::string(name).size(), 8u);
    for (const char* name : SceneTable::fileNames)
        EXPECT_LE(std::string(name).size(), 8u);
}

}  // namespace
