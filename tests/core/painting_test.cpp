// SPDX-License-Identifier: GPL-3.0-or-later
// The painting primitives, pixel by pixel on small canvases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/headless/headless_backend.h"
#include "framework/gdi.h"
#include "framework/wnd.h"

namespace {

// Draws through a CDC onto a small CCanvas and checks the pixels left on its surface, either as a
// whole picture spelled in characters or colour by colour. The fixture hands each test a fresh
// white canvas; a context is built over it with the rectangle it may draw in, and pens, brushes
// and fonts are selected into it before the drawing calls. The text test brings its own larger
// canvas, and the wrapping test needs none, since WrapText measures through the function it is
// given.
constexpr ColourValue W = RGB(255, 255, 255);
constexpr ColourValue K = RGB(0, 0, 0);
constexpr ColourValue F = RGB(153, 204, 204);

// The canvas as rows of characters, one per pixel, from a legend of colours.
std::vector<std::string> Picture(const CCanvas& canvas,
                                 const std::vector<std::pair<char, ColourValue>>& legend) {
    std::vector<std::string> rows;
    const CSurface& s = canvas.Surface();
    for (std::int32_t y = 0; y < s.Height(); ++y) {
        std::string row;
        for (std::int32_t x = 0; x < s.Width(); ++x) {
            // A colour missing from the legend stays '?', so an unexpected pixel fails the
            // comparison instead of passing for background.
            char c = '?';
            for (auto [ch, colour] : legend)
                if (s.At(x, y) == colour)
                    c = ch;
            row += c;
        }
        rows.push_back(row);
    }
    return rows;
}

class PaintingTest : public ::testing::Test {
protected:
    CBoxFontEngine fonts;
    // Must follow fonts: members are initialised in the order they are declared, and the canvas is
    // constructed from the font engine.
    CCanvas canvas{8, 6, fonts, W};
};

TEST_F(PaintingTest, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
    CDC dc(canvas, canvas.Surface().Bounds());
    CPen pen(PS_SOLID, 1, K);
    CBrush brush(F);
    dc.SelectObject(&pen);
    dc.SelectObject(&brush);
    // The outline takes columns 1 to 5 and rows 1 to 4, which leaves the brush an interior of 3 by
    // 2 pixels.
    dc.Rectangle({1, 1, 6, 5});  // right and bottom lie outside
    EXPECT_EQ(Picture(canvas, {{'.', W}, {'#', K}, {'f', F}}),
              (std::vector<std::string>{"........", ".#####..", ".#fff#..", ".#fff#..", ".#####..",
                                        "........"}));
}

TEST_F(PaintingTest, FreshContextDrawsBlackOnWhiteAndSelectReturnsWhatItReplaced) {
    CDC dc(canvas, canvas.Surface().Bounds());
    // The canvas starts out white, so it is filled with another colour first; white at (1, 1) can
    // then only come from the fresh context's own brush.
    canvas.Surface().Fill(canvas.Surface().Bounds(), F);
    dc.Rectangle({0, 0, 3, 3});
    EXPECT_EQ(canvas.Surface().At(0, 0), K);
    EXPECT_EQ(canvas.Surface().At(1, 1), W);

    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    CPen blue(PS_SOLID, 1, RGB(0, 0, 255));
    // Each call returns the pen it replaced: red gives back the initial pen, blue gives back red,
    // and putting the initial pen back gives back blue.
    CPen* stock = dc.SelectObject(&red);
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(dc.SelectObject(&blue), &red);
    EXPECT_EQ(dc.SelectObject(stock), &blue);
    CPen never;  // not created: refused, the current pen stays
    EXPECT_EQ(dc.SelectObject(&never), nullptr);
    // Row 5 still holds the fill colour, so black here shows that the initial pen survived the
    // refused selection.
    dc.MoveTo({0, 5});
    dc.LineTo({2, 5});
    EXPECT_EQ(canvas.Surface().At(0, 5), K);
}

TEST_F(PaintingTest, LineToLeavesOutItsEndPoint) {
    CDC dc(canvas, canvas.Surface().Bounds());
    // From x 1 to 6 the line sets pixels 1 to 5; the vertical one below sets rows 0 to 3 and
    // leaves row 4 white.
    dc.MoveTo({1, 2});
    dc.LineTo({6, 2});
    dc.MoveTo({7, 0});
    dc.LineTo({7, 4});
    EXPECT_EQ(Picture(canvas, {{'.', W}, {'#', K}}),
              (std::vector<std::string>{".......#", ".......#", ".#####.#", ".......#", "........",
                                        "........"}));
}

TEST_F(PaintingTest, DrawingIsClippedToTheContextsRectangle) {
    CDC dc(canvas, {2, 1, 5, 4});
    CBrush brush(F);
    dc.SelectObject(&brush);
    // The clip admits columns 2 to 4 and rows 1 to 3. The outline runs along the canvas edge and
    // is lost entirely, so only fill shows, crossed by three pixels of the line.
    dc.Rectangle({0, 0, 8, 6});
    dc.MoveTo({0, 2});
    dc.LineTo({8, 2});
    EXPECT_EQ(Picture(canvas, {{'.', W}, {'#', K}, {'f', F}}),
              (std::vector<std::string>{"........", "..fff...", "..###...", "..fff...", "........",
                                        "........"}));
    EXPECT_EQ(dc.GetPixel({2, 1}), F);
    // Reading is clipped like drawing: this pixel is on the canvas but one column left of the
    // context's rectangle.
    EXPECT_EQ(dc.GetPixel({1, 1}), CLR_INVALID);
    EXPECT_EQ(canvas.TakeChanged(), (CRect{2, 1, 5, 4}));
}

TEST_F(PaintingTest, FocusRectangleInvertsEveryOtherEdgePixelAndTwiceRestores) {
    CDC dc(canvas, canvas.Surface().Bounds());
    CBrush brush(F);
    dc.SelectObject(&brush);
    dc.Rectangle({0, 0, 8, 6});
    const std::vector<ColourValue> before(canvas.Surface().Pixels().begin(),
                                          canvas.Surface().Pixels().end());
    auto screen = [&] {
        return std::vector<ColourValue>(canvas.Surface().Pixels().begin(),
                                        canvas.Surface().Pixels().end());
    };
    // The whole canvas, then a single pixel, a column and a row one pixel thick. In the thin ones
    // opposite edges coincide, and a pixel inverted twice within one call would seem untouched.
    for (const CRect& r :
         {CRect{0, 0, 8, 6}, CRect{2, 2, 3, 3}, CRect{1, 1, 2, 5}, CRect{3, 1, 7, 2}}) {
        dc.SetROP2(R2_NOTXORPEN);  // pens only: the focus rectangle always inverts
        dc.DrawFocusRect(r);
        EXPECT_NE(screen(), before)
            << "a focus rectangle at " << r.left << "," << r.top << " drew nothing";
        // The same rectangle selects the same pixels, and inverting them a second time brings the
        // first colours back.
        dc.DrawFocusRect(r);
        EXPECT_EQ(screen(), before);
    }
    dc.DrawFocusRect({0, 0, 8, 6});
    EXPECT_EQ(canvas.Surface().At(0, 0), K ^ 0xFFFFFF);  // the black corner turns white
    EXPECT_EQ(canvas.Surface().At(1, 0), K);             // its neighbour is left alone
    EXPECT_EQ(canvas.Surface().At(2, 0), W);
}

TEST_F(PaintingTest, NotXorPenDrawsTheInverseOfScreenXorPen) {
    CDC dc(canvas, canvas.Surface().Bounds());
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    dc.SelectObject(&pen);
    dc.SetROP2(R2_NOTXORPEN);
    dc.MoveTo({0, 0});
    // Exactly one pixel, because the end point is left out.
    dc.LineTo({1, 0});
    EXPECT_EQ(canvas.Surface().At(0, 0), K);  // not (white xor black)
    canvas.Surface().Set(1, 1, RGB(0, 255, 0));
    dc.MoveTo({1, 1});
    dc.LineTo({2, 1});
    // With a black pen the xor changes nothing and only the inversion remains, so green (0, 255,
    // 0) becomes (255, 0, 255).
    EXPECT_EQ(canvas.Surface().At(1, 1), RGB(255, 0, 255));
}

TEST_F(PaintingTest, TextDrawsAtTheCellsTopLeftInTheTextColour) {
    CCanvas wide(20, 16, fonts, F);
    CDC dc(wide, wide.Surface().Bounds());
    CFont font;
    font.CreateFont(14, 0, 0, 0, FW_MEDIUM, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Verdana");
    dc.SelectObject(&font);
    // An opaque background would be painted over the cell's edge and the gap between the boxes,
    // which are expected to keep the canvas colour.
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(W);
    const CSize extent = dc.GetTextExtent("ab");
    EXPECT_EQ(extent, (CSize{14, 14}));  // the box font: 7 pixels a character, cell height 14
    // The cells span columns 2 to 8 and 9 to 15, with each box starting one pixel in, at 3 and 10;
    // column 16 is the first past the text.
    dc.TextOut(2, 1, "ab");
    EXPECT_EQ(wide.Surface().At(3, 2), W);   // inside the first box
    EXPECT_EQ(wide.Surface().At(2, 1), F);   // the cell's edge stays
    EXPECT_EQ(wide.Surface().At(9, 2), F);   // between the boxes
    EXPECT_EQ(wide.Surface().At(10, 2), W);  // inside the second
    EXPECT_EQ(wide.Surface().At(16, 2), F);  // past the text
}

// Text wraps at its line feeds and between words, each character one pixel wide here.
TEST(WrapText, AtLineFeedsAndBetweenWords) {
    const auto width = [](std::string_view line) { return static_cast<std::int32_t>(line.size()); };
    const struct {
        std::string_view text;
        std::vector<std::string> lines;
    } cases[] = {
        {"uno due tre", {"uno due", "tre"}},
        {"uno\ndue tre quattro", {"uno", "due tre", "quattro"}},
        {"prima\n\ndopo", {"prima", "", "dopo"}},             // an empty line kept
        {"lunghissimaparola e", {"lunghissimaparola", "e"}},  // too wide alone: a line anyway
        {"a b c d", {"a b c d"}},                             // exactly the width
        {"", {""}},
    };
    // The limit is 7: "uno due" fits exactly, while adding " tre" would make 11, so the line
    // breaks there and the space is dropped. Empty text still gives one empty line.
    for (const auto& c : cases)
        EXPECT_EQ(WrapText(c.text, 7, width), c.lines) << c.text;
}

}  // namespace
