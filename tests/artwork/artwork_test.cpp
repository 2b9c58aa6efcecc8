// SPDX-License-Identifier: GPL-3.0-or-later
// Checks the committed artwork against the facts the program relies on: sizes and depths, the
// banner's bands and transport words, the palette grid, the labels, the cursors and the icon.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "bmp_file.h"

namespace {

// Reads the bitmaps, the large icon and the cursors from a resource directory set at build time
// and compares them with fixed coordinates, colours and counts. Load and ReadCursor report an
// unreadable file as a failure but still return an empty object, so tests that visit fixed
// coordinates first assert the width or the row count and stop there if it is wrong. Exact colours
// guard the areas that must stay plain; pixel counts with a lower limit catch a drawing that has
// gone missing.
const std::string kResources = QUORVEL_RESOURCES_DIR;
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kGrey{128, 128, 128};
constexpr Rgb kBlue{49, 66, 107};
constexpr Rgb kMagenta{255, 0, 255};

// The failure is recorded without ending the test, so a loop over several files goes on to the
// next one. The empty BmpFile returned then fails the caller's own size or count checks as well.
BmpFile Load(const std::string& relative) {
    std::string error;
    auto bmp = ReadBmp(kResources + "/" + relative, &error);
    if (!bmp)
        ADD_FAILURE() << relative << ": " << error;
    return bmp.value_or(BmpFile{});
}

std::string Describe(Rgb c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
           ")";
}

struct Expected {
    const char* file;
    int width, height, bits;
};

TEST(ArtworkFiles, HaveTheirSizesAndDepths) {
    const Expected files[] = {
        {"bitmaps/banner.bmp", 800, 111, 4},
        {"bitmaps/quote_open.bmp", 54, 42, 4},
        {"bitmaps/quote_close.bmp", 54, 43, 4},
        {"bitmaps/palette.bmp", 167, 165, 8},
        {"bitmaps/picture_sea.bmp", 429, 308, 8},
        {"bitmaps/picture_airport.bmp", 431, 305, 8},
        {"bitmaps/picture_city.bmp", 431, 305, 8},
        {"bitmaps/picture_countryside.bmp", 428, 307, 8},
        {"bitmaps/picture_market.bmp", 428, 309, 8},
        {"bitmaps/label_sea.bmp", 72, 21, 4},
        {"bitmaps/label_airport.bmp", 121, 21, 4},
        {"bitmaps/label_city.bmp", 70, 21, 4},
        {"bitmaps/label_countryside.bmp", 126, 21, 4},
        {"bitmaps/label_market.bmp", 98, 21, 4},
        {"icon.bmp", 32, 32, 4},
    };
    // Expectations rather than assertions, so that one run reports all the files that differ.
    for (const auto& f : files) {
        BmpFile bmp = Load(f.file);
        EXPECT_EQ(bmp.width, f.width) << f.file;
        EXPECT_EQ(bmp.height, f.height) << f.file;
        EXPECT_EQ(bmp.bits, f.bits) << f.file;
    }
}

TEST(ArtworkFiles, ScenePicturesAreFullColourDrawings) {
    for (const char* scene : {"sea", "airport", "city", "countryside", "market"}) {
        BmpFile bmp = Load(std::string("bitmaps/picture_") + scene + ".bmp");
        // Collects the palette indices that pixels really use; a full palette behind a nearly
        // plain picture would not pass.
        std::set<std::uint8_t> used(bmp.indices.begin(), bmp.indices.end());
        EXPECT_GT(used.size(), 100u) << scene << " uses too few colours to be a picture";
    }
}

// The banner's transport strip: the x range of each command word and the grey strokes.
struct Word {
    const char* text;
    int first, last;
};
// Both ends of a range are inclusive. The ranges overlap the strokes: x 62 lies inside "Ferma" and
// x 113 inside "Registra".
constexpr std::array<Word, 4> kWords{
    {{"Ascolta", 1, 58}, {"Ferma", 60, 110}, {"Registra", 112, 180}, {"Esci", 182, 211}}};
constexpr std::array<int, 4> kStrokes{62, 113, 182, 216};

bool IsStroke(int x) {
    for (int s : kStrokes)
        if (s == x)
            return true;
    return false;
}

class Banner : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so the banner is loaded afresh every
    // time.
    BmpFile bmp = Load("bitmaps/banner.bmp");
    // There is no right limit, because the box runs on to the banner's right edge.
    bool InBox(int x, int y) const { return x >= 348 && y >= 84 && y <= 109; }
};

TEST_F(Banner, LinesAndBlackBandsArePlain) {
    // Stops before the loops reach for columns that a missing or narrower image does not have.
    ASSERT_EQ(bmp.width, 800);
    for (int x = 0; x < 800; ++x) {
        for (int y : {0, 23, 47})
            EXPECT_EQ(bmp.At(x, y), kGrey) << x << "," << y;
        for (int y = 1; y <= 22; ++y)
            EXPECT_EQ(bmp.At(x, y), kBlack) << x << "," << y;
    }
}

TEST_F(Banner, StripHoldsOnlyWordsInTheirRangesAndGreyStrokes) {
    ASSERT_EQ(bmp.width, 800);
    for (int y = 24; y <= 46; ++y) {
        for (int x = 0; x < 800; ++x) {
            Rgb c = bmp.At(x, y);
            if (c == kBlack)
                continue;
            // Must come before the word check: column 62 also lies in the range of "Ferma", and
            // there white would otherwise pass as part of the word.
            if (IsStroke(x)) {
                EXPECT_EQ(c, kGrey) << "stroke pixel " << x << "," << y;
                continue;
            }
            // Words may reach down to row 44. Rows 45 and 46 must be black except on the strokes.
            bool inWord = false;
            for (const auto& w : kWords)
                inWord |= x >= w.first && x <= w.last;
            EXPECT_TRUE(inWord && y <= 44)
                << "stray pixel " << Describe(c) << " at " << x << "," << y;
        }
    }
    for (int s : kStrokes) {
        // Black pixels were passed over above, so a missing stroke would not have shown. At least
        // 8 of the 23 rows must be grey here, which leaves room for a stroke that is broken or
        // shorter than the strip.
        int grey = 0;
        for (int y = 24; y <= 46; ++y)
            grey += bmp.At(s, y) == kGrey;
        EXPECT_GE(grey, 8) << "stroke at x " << s;
    }
}

TEST_F(Banner, EachWordIsWhiteWithItsFirstLetterUnderlined) {
    ASSERT_EQ(bmp.width, 800);
    for (const auto& w : kWords) {
        // Finds the word's leftmost pure white pixel, from which the underline is measured.
        // Blended edge pixels are not counted.
        int left = 800, white = 0;
        for (int y = 24; y <= 44; ++y)
            for (int x = w.first; x <= w.last; ++x)
                if (bmp.At(x, y) == kWhite) {
                    ++white;
                    left = std::min(left, x);
                }
        EXPECT_GT(white, 40) << w.text;
        // The underline: a row below the letters with a run of white starting at the word's left.
        bool underlined = false;
        // The search stops at the first row that qualifies. run counts white pixels from the
        // word's left edge and cannot exceed 11.
        for (int y = 38; y <= 44 && !underlined; ++y) {
            int run = 0;
            for (int x = left; x <= left + 10 && bmp.At(x, y) == kWhite; ++x)
                ++run;
            int after = 0;  // the underline ends after the first letter
            for (int x = left + run; x <= w.last; ++x)
                after += bmp.At(x, y) == kWhite;
            // A run of 8 with 2 more white pixels further right passes; a line under the whole
            // word fails, because too much white follows the first 11 pixels.
            underlined = run >= 5 && after <= 4;
        }
        EXPECT_TRUE(underlined) << w.text;
    }
}

TEST_F(Banner, BlueBandAndWhiteFootLeaveRoomForTitleAndBox) {
    ASSERT_EQ(bmp.width, 800);
    for (int y = 48; y <= 110; ++y) {
        for (int x = 0; x < 800; ++x) {
            // The box is left to its own test. It crosses the border between blue and white at row
            // 98, so it has to be skipped before the colour is chosen.
            if (InBox(x, y))
                continue;
            if (y <= 97 && x < 300)
                continue;  // the title
            EXPECT_EQ(bmp.At(x, y), y <= 97 ? kBlue : kWhite) << x << "," << y;
        }
    }
}

// How far a colour lies from the nearest blend of `from` and `to`.
double DistanceFromBlend(Rgb c, Rgb from, Rgb to) {
    // Projects c onto the straight line between the two colours: t is the share of the way from
    // one to the other, and the result is the distance in RGB to that point. from and to must
    // differ, or the division has no meaning. Between the band's blue and the notes' yellow, the
    // grey (128, 128, 128) gives t of about 0.32 and a distance of about 56.
    const double d[3] = {double(to.r - from.r), double(to.g - from.g), double(to.b - from.b)};
    const double p[3] = {double(c.r - from.r), double(c.g - from.g), double(c.b - from.b)};
    double t =
        (p[0] * d[0] + p[1] * d[1] + p[2] * d[2]) / (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Without the clamp, a colour beyond either end, such as a darker blue, could count as a
    // blend.
    t = std::clamp(t, 0.0, 1.0);
    double sum = 0;
    for (int i = 0; i < 3; ++i)
        sum += (p[i] - t * d[i]) * (p[i] - t * d[i]);
    return std::sqrt(sum);
}

TEST_F(Banner, TitleNotesAreYellowDownToTheirSoftEdges) {
    ASSERT_EQ(bmp.width, 800);
    // Reducing the colours must not turn the thin stems or the edges into greys: every pixel
    // beside the title is the band's blue, the notes' yellow or a blend of the two.
    constexpr Rgb kYellow{255, 214, 10};
    int yellow = 0;
    for (int y = 48; y <= 97; ++y) {
        // These columns lie in the title area that the blue band's test passes over, so their
        // colours are checked here.
        for (int x = 168; x <= 225; ++x) {
            Rgb c = bmp.At(x, y);
            yellow += c == kYellow;
            // The banner has 4 bits per pixel, at most 16 colours, so a blend can only be
            // approximate. The limit of 12 allows for that and still rejects a mid grey.
            EXPECT_LT(DistanceFromBlend(c, kBlue, kYellow), 12.0)
                << Describe(c) << " at " << x << "," << y;
        }
    }
    EXPECT_GT(yellow, 150) << "the notes are missing";
}

TEST_F(Banner, BoxIsFramedAndWhiteButForTheFirstLabelsWords) {
    ASSERT_EQ(bmp.width, 800);
    // The frame has a left, a top and a bottom line. There is no right one, because the box is
    // open at the image's edge.
    for (int y = 84; y <= 109; ++y)
        EXPECT_EQ(bmp.At(348, y), kBlack) << y;
    for (int x = 348; x < 800; ++x) {
        EXPECT_EQ(bmp.At(x, 84), kBlack) << x;
        EXPECT_EQ(bmp.At(x, 109), kBlack) << x;
    }
    int words = 0;
    for (int y = 85; y <= 108; ++y) {
        for (int x = 349; x < 800; ++x) {
            // An area of 70 by 21 pixels. Its colours are not checked, just counted when they
            // differ from white; the rest of the inside must be pure white.
            bool wordArea = x >= 352 && x <= 421 && y >= 86 && y <= 106;
            if (wordArea) {
                words += bmp.At(x, y) != kWhite;
            } else {
                EXPECT_EQ(bmp.At(x, y), kWhite) << x << "," << y;
            }
        }
    }
    EXPECT_GT(words, 60) << "the first scene's words are missing from the box";
}

TEST(Palette, GridLinesAreGreyAndEachIconStaysInsideItsCell) {
    BmpFile bmp = Load("bitmaps/palette.bmp");
    ASSERT_EQ(bmp.width, 167);
    ASSERT_EQ(bmp.height, 165);
    // Six lines enclose five cells. The positions are listed because the cells differ slightly:
    // the first column is 32 pixels wide inside its lines (1 to 32), the last 33 (133 to 165).
    constexpr std::array<int, 6> xs{0, 33, 66, 99, 132, 166};
    constexpr std::array<int, 6> ys{0, 32, 65, 98, 131, 164};
    for (int x : xs)
        for (int y = 0; y < 165; ++y)
            EXPECT_EQ(bmp.At(x, y), kGrey) << x << "," << y;
    for (int y : ys)
        for (int x = 0; x < 167; ++x)
            EXPECT_EQ(bmp.At(x, y), kGrey) << x << "," << y;
    for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 5; ++col) {
            // The cell without its grid lines, both ends inclusive.
            int x0 = xs[col] + 1, x1 = xs[col + 1] - 1, y0 = ys[row] + 1, y1 = ys[row + 1] - 1;
            int drawn = 0;
            for (int y = y0; y <= y1; ++y) {
                for (int x = x0; x <= x1; ++x) {
                    // The outermost pixels of the cell must stay white, so an icon never touches a
                    // grid line.
                    bool ring = x == x0 || x == x1 || y == y0 || y == y1;
                    if (ring) {
                        EXPECT_EQ(bmp.At(x, y), kWhite)
                            << "icon " << row * 5 + col << " touches its cell edge at " << x << ","
                            << y;
                    } else {
                        drawn += bmp.At(x, y) != kWhite;
                    }
                }
            }
            // The first cell has 30 by 29 = 870 pixels inside its ring, so an icon must cover
            // roughly a sixth of it.
            EXPECT_GT(drawn, 150) << "icon " << row * 5 + col << " is nearly empty";
        }
    }
}

TEST(Labels, ShowDarkBlueWordsOnWhite) {
    const std::pair<const char*, int> labels[] = {
        {"sea", 72}, {"airport", 121}, {"city", 70}, {"countryside", 126}, {"market", 98}};
    for (const auto& [scene, width] : labels) {
        BmpFile bmp = Load(std::string("bitmaps/label_") + scene + ".bmp");
        ASSERT_EQ(bmp.width, width) << scene;
        int text = 0;
        for (int y = 0; y < bmp.height; ++y) {
            for (int x = 0; x < bmp.width; ++x) {
                Rgb c = bmp.At(x, y);
                bool edge = x == 0 || y == 0 || x == bmp.width - 1 || y == bmp.height - 1;
                if (edge) {
                    EXPECT_EQ(c, kWhite) << scene << " " << x << "," << y;
                }
                // The blue (49, 66, 107) rises from red to blue and white is level, so their
                // blends, such as (152, 160, 181), keep that order. The check below relies on
                // this; a reddish pixel breaks it.
                text += c == kBlue;
                // Only white, the blue and the blends between them.
                EXPECT_TRUE(c.r <= c.g && c.g <= c.b) << scene << Describe(c);
            }
        }
        EXPECT_GT(text, 50) << scene;
    }
}

TEST(Labels, WordsStartWhereTheOtherLabelsDo) {
    // The program shows every label with its left edge at the same place in the banner's box,
    // so the words' first column must be about the same in all five.
    int first = 1000, last = -1;
    for (const char* scene : {"sea", "airport", "city", "countryside", "market"}) {
        BmpFile bmp = Load(std::string("bitmaps/label_") + scene + ".bmp");
        // Starts at the width and shrinks as non-white pixels turn up, so later rows are scanned
        // only as far as the best column yet. A blank label keeps its full width and fails the
        // limit of 6.
        int left = bmp.width;
        for (int y = 0; y < bmp.height; ++y)
            for (int x = 0; x < left; ++x)
                if (bmp.At(x, y) != kWhite)
                    left = x;
        first = std::min(first, left);
        last = std::max(last, left);
        EXPECT_LE(left, 6) << scene;
    }
    // Starts at 2 and 6 would each pass the limit above, but their spread of 4 fails here.
    EXPECT_LE(last - first, 3) << "the labels' words start between x " << first << " and " << last;
}

// The scene pictures: what a child must see in them. The airport's sky blue, white (clouds, the
// trail) and the blends between them.
bool IsSky(Rgb c) {
    // Red has the lowest limit because a light sky blue differs from white most in red. A neutral
    // grey below 240 fails on blue alone.
    return c.b >= 240 && c.g >= 215 && c.r >= 160;
}

TEST(ScenePictures, AirportSkyAboveTheTerminalIsClear) {
    // The climbing airliner flies high above the terminal: nothing but sky, clouds or its white
    // trail in the band over the roof (the roof's top edge is at y 143).
    BmpFile bmp = Load("bitmaps/picture_airport.bmp");
    ASSERT_EQ(bmp.width, 431);
    // Counted instead of checked one by one, so that a shape in the band gives a single failure
    // rather than one for each of up to 5134 pixels.
    int other = 0;
    for (int y = 108; y <= 141; ++y)
        for (int x = 168; x <= 318; ++x)
            other += !IsSky(bmp.At(x, y));
    EXPECT_EQ(other, 0) << "something touches the terminal's roof";
}

TEST(ScenePictures, CityTrafficLightShowsOnlyItsRedLamp) {
    BmpFile bmp = Load("bitmaps/picture_city.bmp");
    ASSERT_EQ(bmp.width, 431);
    constexpr int kLampX = 270, kRedY = 124, kAmberY = 141, kGreenY = 158;
    // Looks at a patch of 5 by 5 pixels around each lamp's centre, so the lamp's soft rim does not
    // matter. An unlit lamp may have any hue as long as its strongest channel stays below 120.
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            Rgb red = bmp.At(kLampX + dx, kRedY + dy);
            EXPECT_TRUE(red.r > 200 && red.g < 100 && red.b < 100) << Describe(red);
            for (int y : {kAmberY, kGreenY}) {
                Rgb dark = bmp.At(kLampX + dx, y + dy);
                EXPECT_LT(std::max({dark.r, dark.g, dark.b}), 120)
                    << "lamp at y " << y << " is lit";
            }
        }
    }
}

TEST(ScenePictures, CityTaxiWaitsBesideTheCrossing) {
    // The zebra crossing's stripes cover x 186 to 251 of the road; the taxi's yellow keeps a
    // clear gap from them.
    BmpFile bmp = Load("bitmaps/picture_city.bmp");
    ASSERT_EQ(bmp.width, 431);
    // The limit on blue keeps white stripes out, and the one on green keeps out pure reds.
    auto isTaxiYellow = [](Rgb c) { return c.r > 220 && c.g > 170 && c.b < 90; };
    int taxi = 0, onCrossing = 0;
    // Starts at row 219, so yellow higher up in the picture is not taken for the taxi.
    for (int y = 219; y < bmp.height; ++y) {
        for (int x = 0; x < bmp.width; ++x) {
            if (!isTaxiYellow(bmp.At(x, y)))
                continue;
            // The stripes with 24 pixels added on both sides: x 162 to 275.
            bool nearCrossing = x >= 186 - 24 && x <= 251 + 24;
            (nearCrossing ? onCrossing : taxi) += 1;
        }
    }
    // Needed beside the next check, which a picture without a taxi would also pass.
    EXPECT_GT(taxi, 500) << "the taxi is missing from the road";
    EXPECT_EQ(onCrossing, 0) << "the taxi stands on or at the crossing";
}

TEST(QuotationMarks, AreLightGreyDotsOnWhite) {
    for (const char* side : {"open", "close"}) {
        BmpFile bmp = Load(std::string("bitmaps/quote_") + side + ".bmp");
        int dots = 0;
        for (int y = 0; y < bmp.height; ++y) {
            for (int x = 0; x < bmp.width; ++x) {
                Rgb c = bmp.At(x, y);
                // White passes too, as its channels are equal and above 150; dots then counts the
                // pixels that are not white. In the opening mark, 54 by 42 pixels, between 101 and
                // 1133 of the 2268 may be dots.
                EXPECT_TRUE(c.r == c.g && c.g == c.b && c.r >= 150) << side << Describe(c);
                dots += c != kWhite;
            }
        }
        EXPECT_GT(dots, 100) << side;
        // Light grey on white with white between the dots, not a solid shape.
        EXPECT_LT(dots, bmp.width * bmp.height / 2) << side;
    }
}

TEST(Icon, IsASaxophoneOnTheMagentaKey) {
    BmpFile bmp = Load("icon.bmp");
    ASSERT_EQ(bmp.width, 32);
    for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}})
        EXPECT_EQ(bmp.At(x, y), kMagenta) << "corner " << x << "," << y;
    int opaque = 0;
    std::set<std::uint8_t> colours;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            if (bmp.At(x, y) == kMagenta)
                continue;
            ++opaque;
            // Indexing by y * 32 + x relies on the width asserted above. Palette entries are
            // counted, not colours, and the key colour is left out.
            colours.insert(bmp.indices[y * 32 + x]);
        }
    }
    EXPECT_GT(opaque, 200);
    EXPECT_GE(colours.size(), 6u) << "the drawing should keep its shading";
}

TEST(Icon, LargeVersionIsA256PixelRgbaPng) {
    std::ifstream in(kResources + "/icon-256.png", std::ios::binary);
    // A PNG begins with 8 signature bytes, then the header chunk's length and type, 4 bytes each.
    // The width therefore starts at byte 16, the height at 20, and the sample depth and colour
    // type follow at 24 and 25.
    std::vector<unsigned char> head(26);
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(head.data()), 26));
    const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(signature, signature + 8, head.begin()));
    // PNG stores numbers with the highest byte first: 0, 0, 1, 0 gives 256.
    auto be32 = [&](int at) {
        return head[at] << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3];
    };
    EXPECT_EQ(be32(16), 256);
    EXPECT_EQ(be32(20), 256);
    EXPECT_EQ(head[24], 8);  // bits per sample
    EXPECT_EQ(head[25], 6);  // RGBA
}

// A cursor file: comments, "hotspot X Y", then 32 rows of 32 pixels.
struct Cursor {
    // -1 matches no expected hot spot, so a file without a valid header line fails the test.
    int hotX = -1, hotY = -1;
    std::vector<std::string> rows;
};

Cursor ReadCursor(const std::string& name) {
    std::ifstream in(kResources + "/cursors/" + name + ".cursor");
    EXPECT_TRUE(in) << name;
    Cursor cursor;
    std::string line;
    bool header = false;
    while (std::getline(in, line)) {
        // Comments and blank lines are skipped only ahead of the hotspot line. After it each line
        // counts as a row of pixels, where '#' means black, so a blank line at the end would make
        // one row too many.
        if (!header) {
            if (line.empty() || line[0] == '#')
                continue;
            EXPECT_EQ(std::sscanf(line.c_str(), "hotspot %d %d", &cursor.hotX, &cursor.hotY), 2)
                << name << ": " << line;
            header = true;
            continue;
        }
        cursor.rows.push_back(line);
    }
    return cursor;
}

TEST(Cursors, AreThirtyTwoSquareHandsWithTheHotSpotOnTheFingertip) {
    struct Case {
        const char* name;
        int x, y;
        int dx, dy;  // the way the finger points
    };
    for (const Case& c : {Case{"hand_point", 6, 0, 0, -1}, Case{"hand_grab", 31, 6, 1, 0}}) {
        Cursor cur = ReadCursor(c.name);
        EXPECT_EQ(cur.hotX, c.x) << c.name;
        EXPECT_EQ(cur.hotY, c.y) << c.name;
        // Asserted, like the row length below, because at() indexes rows and columns without a
        // check.
        ASSERT_EQ(cur.rows.size(), 32u) << c.name;
        int black = 0, white = 0;
        for (const auto& row : cur.rows) {
            ASSERT_EQ(row.size(), 32u) << c.name;
            EXPECT_NE(row[0], '#') << c.name << ": a row must not look like a comment";
            for (char p : row) {
                EXPECT_TRUE(p == '.' || p == '#' || p == 'o') << c.name << ": '" << p << "'";
                black += p == '#';
                white += p == 'o';
            }
        }
        EXPECT_GT(black, 60) << c.name;
        EXPECT_GT(white, 100) << c.name;
        auto at = [&](int x, int y) { return cur.rows[y][x]; };
        EXPECT_EQ(at(c.x, c.y), '#') << c.name << ": the hot spot is not on a drawn pixel";
        // The tip is the farthest point in the finger's direction and is narrow: a finger, not
        // the flat side of the hand. Behind it lies the white fill of the finger.
        int across = 0;
        for (int i = 0; i < 32; ++i) {
            // Walks the line through the hot spot at right angles to the finger: row 0 for
            // hand_point, which points up, and column 31 for hand_grab, which points right. Both
            // lie on the image's edge, so nothing can reach further.
            int x = c.dx ? c.x : i, y = c.dx ? i : c.y;
            across += at(x, y) == '#';
        }
        EXPECT_GE(across, 2) << c.name;
        EXPECT_LE(across, 6) << c.name;
        // Two pixels back from the tip: (6, 2) for hand_point and (29, 6) for hand_grab.
        EXPECT_EQ(at(c.x - 2 * c.dx, c.y - 2 * c.dy), 'o') << c.name;
    }
}

}  // namespace
