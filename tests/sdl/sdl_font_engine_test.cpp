// SPDX-License-Identifier: GPL-3.0-or-later
// The real font engine (fontconfig + SDL2_ttf), which needs no display: face fallback, the two
// meanings of a height, the program's text (Windows-1252) drawn whole, and rendered images that
// match their extents.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "backends/sdl/sdl_font_engine.h"

namespace {

CFontSpec Spec(std::int32_t height, const char* face, std::int32_t weight = 400) {
    return {height, weight, false, 0, face};
}

class SdlFontEngine : public ::testing::Test {
protected:
    std::unique_ptr<CFontEngine> m_engine = CreateSdlFontEngine();
};

TEST_F(SdlFontEngine, FacesThatAreNotInstalledMeasureAsTheSansSerifFace) {
    const std::string text = "Registrazione completata";
    const CSize sans = m_engine->CreateFace(Spec(-11, "DejaVu Sans"))->Extent(text);
    ASSERT_GT(sans.cx, 0);
    for (const char* face : {"Verdana", "Verdana (Occidentale)", "No Such Face At All", ""})
        EXPECT_EQ(m_engine->CreateFace(Spec(-11, face))->Extent(text), sans) << face;
    // A serif face that is installed is used as itself.
    EXPECT_NE(m_engine->CreateFace(Spec(-11, "DejaVu Serif"))->Extent(text), sans);
    EXPECT_GT(m_engine->CreateFace(Spec(-11, "Verdana", 700))->Extent(text).cx, sans.cx);
}

TEST_F(SdlFontEngine, PositiveHeightIsTheCellOfTheLargestSizeThatFits) {
    const std::string text = "Traccia 1";
    for (const std::int32_t cell : {10, 14, 20}) {
        // The cell of an em size shows as the extent's height of a negative request.
        std::int32_t largest = 0;
        for (std::int32_t size = 1; size <= cell * 2; ++size)
            if (m_engine->CreateFace(Spec(-size, "Verdana"))->Extent(text).cy <= cell)
                largest = size;
        ASSERT_GT(largest, 0);
        const auto face = m_engine->CreateFace(Spec(cell, "Verdana"));
        EXPECT_EQ(face->Extent(text).cy, cell);
        EXPECT_EQ(face->Extent(text).cx,
                  m_engine->CreateFace(Spec(-largest, "Verdana"))->Extent(text).cx)
            << "cell " << cell << " size " << largest;
    }
}

TEST_F(SdlFontEngine, NegativeHeightIsTheEmSizeInPixels) {
    const auto small = m_engine->CreateFace(Spec(-11, "Verdana"));
    const auto big = m_engine->CreateFace(Spec(-22, "Verdana"));
    const CSize a = small->Extent("Mare"), b = big->Extent("Mare");
    // The cell is taller than the em, and both scale with it.
    EXPECT_GT(a.cy, 11);
    EXPECT_LT(a.cy, 16);
    EXPECT_NEAR(b.cx, 2 * a.cx, 2);
    EXPECT_NEAR(b.cy, 2 * a.cy, 2);
}

TEST_F(SdlFontEngine, Latin1LettersAreTheirOwnGlyphs) {
    const auto face = m_engine->CreateFace(Spec(-11, "Verdana"));
    // In the sans-serif face accented letters advance like their bases; a byte taken as broken
    // UTF-8 would not.
    EXPECT_EQ(face->Extent("\xe8").cx, face->Extent("e").cx);
    EXPECT_EQ(face->Extent("citt\xe0").cx, face->Extent("citta").cx);
    const CTextImage image = face->Render("\xe8");
    EXPECT_TRUE(std::any_of(image.coverage.begin(), image.coverage.end(),
                            [](std::uint8_t c) { return c > 128; }));
}

// The rows with ink of a text's image: the first and the last, or (height, -1) for none.
std::pair<std::int32_t, std::int32_t> InkRows(const CTextImage& image) {
    std::int32_t first = image.size.cy, last = -1;
    for (std::int32_t y = 0; y < image.size.cy; ++y)
        for (std::int32_t x = 0; x < image.size.cx; ++x)
            if (image.coverage[static_cast<std::size_t>(y * image.size.cx + x)] > 64) {
                first = std::min(first, y);
                last = std::max(last, y);
            }
    return {first, last};
}

TEST_F(SdlFontEngine, EveryCharacterOfTheWesternCodePageIsDrawn) {
    const auto face = m_engine->CreateFace(Spec(-24, "Verdana"));
    // A character the face lacked would show as its one missing-glyph box: each is drawn with
    // ink, and no two alike (but the no-break space, and the soft hyphen, which has no ink).
    std::map<std::vector<std::uint8_t>, int> seen;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        if (byte == 0xA0 || byte == 0xAD || byte == 0x81 || byte == 0x8D || byte == 0x8F ||
            byte == 0x90 || byte == 0x9D)
            continue;  // the last five are not characters (they show as '?')
        const CTextImage image = face->Render(std::string(1, static_cast<char>(byte)));
        EXPECT_GE(InkRows(image).second, 0) << std::hex << byte;
        const auto [at, added] = seen.emplace(image.coverage, byte);
        EXPECT_TRUE(added) << std::hex << byte << " is drawn as " << at->second;
    }
    // A setting written scene = “3” shows its quotes, high in the cell as quotes are; the
    // dashes are a thin stroke in the cell's middle third.
    const std::int32_t cell = face->Extent("3").cy;
    for (const char* quote : {"\x93", "\x94", "\x91", "\x92"})
        EXPECT_LT(InkRows(face->Render(quote)).second, cell / 2) << int(quote[0] & 0xFF);
    for (const char* dash : {"\x96", "\x97"}) {
        const auto [first, last] = InkRows(face->Render(dash));
        EXPECT_GT(first, cell / 3) << int(dash[0] & 0xFF);
        EXPECT_LT(last, 2 * cell / 3) << int(dash[0] & 0xFF);
        EXPECT_LE(last - first, 2) << int(dash[0] & 0xFF);
    }
}

TEST_F(SdlFontEngine, RenderedImageIsTheExtentWithTheCellTopAtRowZero) {
    for (const CFontSpec& spec :
         {Spec(-11, "Verdana"), Spec(14, "Verdana"), Spec(-13, "System", 700)}) {
        const auto face = m_engine->CreateFace(spec);
        for (const char* text : {"Ag", "\xc9g_", "'", "Spiaggia e gabbiani"}) {
            const CTextImage image = face->Render(text);
            ASSERT_EQ(image.size, face->Extent(text)) << text;
            ASSERT_EQ(image.coverage.size(),
                      static_cast<std::size_t>(image.size.cx * image.size.cy));
        }
        // The apostrophe sits in the cell's top half, the underscore in its bottom half.
        auto inkRows = [&](const char* text) { return InkRows(face->Render(text)); };
        const std::int32_t cell = face->Extent("'").cy;
        EXPECT_LT(inkRows("'").second, cell / 2);
        EXPECT_GE(inkRows("_").first, cell / 2);
        // A capital with an accent reaches the top rows without being cut or pushed down.
        EXPECT_LE(inkRows("\xc9").first, 1);
        EXPECT_EQ(inkRows("\xc9").second, inkRows("E").second);
    }
}

TEST_F(SdlFontEngine, TextIsAntiAliased) {
    const CTextImage image = m_engine->CreateFace(Spec(-11, "Verdana"))->Render("Ascolta");
    const auto partial = std::count_if(image.coverage.begin(), image.coverage.end(),
                                       [](std::uint8_t c) { return c > 0 && c < 255; });
    EXPECT_GT(partial, 20);
}

TEST_F(SdlFontEngine, EmptyTextHasTheCellHeightAndNoWidth) {
    const auto face = m_engine->CreateFace(Spec(14, "Verdana"));
    EXPECT_EQ(face->Extent(""), (CSize{0, 14}));
    EXPECT_TRUE(face->Render("").coverage.empty());
}

TEST_F(SdlFontEngine, FaceOutlivesItsEngine) {
    auto face = m_engine->CreateFace(Spec(-11, "Verdana"));
    const CSize before = face->Extent("Esci");
    m_engine.reset();
    EXPECT_EQ(face->Extent("Esci"), before);
    EXPECT_EQ(face->Render("Esci").size, before);
}

}  // namespace
