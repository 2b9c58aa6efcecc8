// SPDX-License-Identifier: GPL-3.0-or-later
// The picture's scale on the desktop and in the browser, the scale asked for, the sharp rule's
// taps and the pointer's way back, and the framework's double-click count.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "framework/click_counter.h"
#include "framework/picture_scale.h"

namespace {

constexpr CSize PICTURE{802, 603};
constexpr double DESKTOP = 1, BROWSER = 0;

struct FitCase {
    CSize area;
    double least;
    std::optional<double> requested;
    double scale;
    CRect shown;
};

TEST(PictureScale, LargestScaleThatFitsCentredInTheArea) {
    const FitCase cases[] = {
        // Too small even at 1: the desktop keeps 1 at the area's corner, the browser reduces.
        {{800, 600}, DESKTOP, {}, 1, {0, 0, 802, 603}},
        {{800, 600}, BROWSER, {}, 600.0 / 603, {1, 0, 799, 600}},
        {{1024, 768}, DESKTOP, {}, 768.0 / 603, {2, 0, 1023, 768}},
        {{1366, 768}, DESKTOP, {}, 768.0 / 603, {173, 0, 1194, 768}},
        {{1920, 1050}, DESKTOP, {}, 1050.0 / 603, {262, 0, 1659, 1050}},
        {{1920, 1080}, DESKTOP, {}, 1080.0 / 603, {242, 0, 1678, 1080}},
        {{2048, 1536}, DESKTOP, {}, 1536.0 / 603, {3, 0, 2046, 1536}},
        {{2560, 1400}, DESKTOP, {}, 1400.0 / 603, {349, 0, 2211, 1400}},
        {{3840, 2120}, DESKTOP, {}, 2120.0 / 603, {510, 0, 3330, 2120}},
        // A whole factor that fits exactly, by width.
        {{1604, 1300}, DESKTOP, {}, 2, {0, 47, 1604, 1253}},
        // A phone held upright: the width limits.
        {{390, 844}, DESKTOP, {}, 1, {0, 121, 802, 724}},
        {{390, 844}, BROWSER, {}, 390.0 / 802, {0, 276, 390, 569}},
        // A scale asked for: exactly where it fits, what fits otherwise.
        {{1024, 768}, DESKTOP, 1, 1, {111, 83, 913, 686}},
        {{2048, 1536}, DESKTOP, 2, 2, {222, 165, 1826, 1371}},
        {{1920, 1080}, DESKTOP, 1.5, 1.5, {359, 88, 1562, 993}},
        {{1920, 1080}, DESKTOP, 2, 1080.0 / 603, {242, 0, 1678, 1080}},
        {{1024, 768}, DESKTOP, 0.5, 1, {111, 83, 913, 686}},
        {{1024, 768}, BROWSER, 0.5, 0.5, {312, 233, 713, 535}},
        {{390, 844}, BROWSER, 1, 390.0 / 802, {0, 276, 390, 569}},
    };
    for (const FitCase& c : cases) {
        const CPictureLayout layout =
            FitPicture(PICTURE, {0, 0, c.area.cx, c.area.cy}, c.requested, c.least);
        const std::string what = std::to_string(c.area.cx) + "x" + std::to_string(c.area.cy) +
                                 (c.least == DESKTOP ? " desktop" : " browser") +
                                 (c.requested ? " asked " + std::to_string(*c.requested) : "");
        EXPECT_NEAR(layout.scale, c.scale, 1e-9) << what;
        EXPECT_EQ(layout.shown, c.shown) << what;
    }
    // The area's own origin: a panel on top or at the left.
    EXPECT_EQ(FitPicture(PICTURE, {0, 30, 1920, 1080}, {}, DESKTOP).shown,
              (CRect{262, 30, 1659, 1080}));
    EXPECT_EQ(FitPicture(PICTURE, {10, 20, 10, 20}, {}, DESKTOP).shown, (CRect{10, 20, 812, 623}));
}

// The browser's viewports in device pixels: CSS size times devicePixelRatio.
TEST(PictureScale, TheCanvasSitsOnWholeDevicePixels) {
    const struct {
        const char* what;
        CSize viewport;
        std::optional<double> requested;
        CSize canvas;
        std::int32_t border;
        CPoint corner;
    } cases[] = {
        {"1920 x 970 at 1", {1920, 970}, {}, {1286, 966}, 2, {315, 0}},
        {"1366 x 768 at 1.25", {1707, 960}, {}, {1273, 956}, 2, {215, 0}},
        {"1366 x 768 at 1.5", {2049, 1152}, {}, {1528, 1148}, 2, {259, 0}},
        {"1280 x 800 at 2", {2560, 1600}, {}, {2122, 1594}, 3, {216, 0}},
        {"a phone, 390 x 844 at 3", {1170, 2532}, {}, {1168, 878}, 1, {0, 826}},
        {"a phone at 1", {390, 844}, {}, {388, 291}, 1, {0, 276}},
        {"?scale=1", {1920, 970}, 1, {800, 601}, 1, {559, 184}},
        {"?scale=2 where it fits", {2560, 1600}, 2, {1600, 1202}, 2, {478, 197}},
        {"?scale=2 where it does not", {1280, 800}, 2, {1062, 798}, 1, {108, 0}},
    };
    for (const auto& c : cases) {
        const CCanvasLayout layout = FitCanvas({800, 601}, c.viewport, c.requested);
        EXPECT_EQ(layout.canvas, c.canvas) << c.what;
        EXPECT_EQ(layout.border, c.border) << c.what;
        EXPECT_EQ(layout.corner, c.corner) << c.what;
        // The picture fills the limiting dimension and never overflows the viewport.
        const CSize frame{layout.canvas.cx + 2 * layout.border,
                          layout.canvas.cy + 2 * layout.border};
        EXPECT_LE(frame.cx, c.viewport.cx) << c.what;
        EXPECT_LE(frame.cy, c.viewport.cy) << c.what;
        if (!c.requested) {
            EXPECT_GE(std::max(frame.cx / double(c.viewport.cx), frame.cy / double(c.viewport.cy)),
                      0.95)
                << c.what;
        }
    }
}

TEST(PictureScale, TheOptionWinsOverTheSettingAndABadSettingIsReported) {
    const struct {
        std::optional<double> option;
        const char* setting;
        std::optional<double> scale;
        bool bad;
    } cases[] = {
        {{}, nullptr, {}, false}, {{}, "", {}, false},   {{}, "2", 2, false},
        {{}, "1.5", 1.5, false},  {{}, "1,5", {}, true}, {{}, "abc", {}, true},
        {{}, "0", {}, true},      {{}, "-2", {}, true},  {3, "abc", 3, false},
        {1.25, "2", 1.25, false},
    };
    for (const auto& c : cases) {
        const CScaleRequest request = RequestedScale(c.option, c.setting);
        const std::string what = c.setting ? c.setting : "(unset)";
        EXPECT_EQ(request.scale, c.scale) << what;
        EXPECT_EQ(request.badSetting, c.bad) << what;
    }
}

TEST(SharpRule, WholeFactorsAreExactBlocks) {
    for (const std::int32_t k : {1, 2, 3}) {
        const std::vector<CSharpTap> taps = SharpTaps(802, 802 * k);
        ASSERT_EQ(taps.size(), 802u * k);
        for (std::int32_t x = 0; x < 802 * k; ++x) {
            ASSERT_EQ(taps[x].pixel, x / k) << "x" << k << " at " << x;
            ASSERT_EQ(taps[x].next, 0) << "x" << k << " at " << x;
        }
    }
}

// Between whole factors: shown pixels run through the picture in order, each picture pixel
// covers as much as its neighbours (within a seam's mixing), a shown pixel mixes no more than
// the two pixels of a seam, and the pointer's way back finds the pixel that is shown most there.
TEST(SharpRule, BetweenFactorsEveryPixelIsAsWideAsItsNeighbours) {
    const struct {
        std::int32_t picture, shown;
    } cases[] = {{802, 1436}, {603, 1080}, {802, 1021}, {603, 1077}, {802, 2820}, {32, 57}};
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.picture) + " -> " + std::to_string(c.shown);
        const double scale = static_cast<double>(c.shown) / c.picture;
        const std::vector<CSharpTap> taps = SharpTaps(c.picture, c.shown);
        ASSERT_EQ(taps.size(), static_cast<std::size_t>(c.shown)) << what;
        std::vector<double> coverage(c.picture + 1, 0.0);
        for (std::int32_t x = 0; x < c.shown; ++x) {
            const CSharpTap& t = taps[x];
            ASSERT_GE(t.next, 0) << what;
            ASSERT_LT(t.next, 256) << what;
            ASSERT_LT(t.pixel + (t.next > 0), c.picture) << what << " at " << x;
            if (x > 0) {
                ASSERT_GE(t.pixel, taps[x - 1].pixel) << what << " at " << x;
            }
            coverage[t.pixel] += (256 - t.next) / 256.0;
            coverage[t.pixel + 1] += t.next / 256.0;
            // Half and half (rounded) may go either way.
            const std::int32_t back = PicturePixel(x, c.picture, c.shown);
            if (t.next != 128) {
                ASSERT_EQ(back, t.next > 128 ? t.pixel + 1 : t.pixel) << what << " at " << x;
            }
        }
        // The edge pixels lose half a shown pixel's mixing at the picture's ends.
        for (std::int32_t i = 1; i + 1 < c.picture; ++i)
            ASSERT_NEAR(coverage[i], scale, 0.51) << what << " pixel " << i;
    }
}

TEST(SharpRule, ThePointerReachesEveryPixelThroughOneRun) {
    for (const auto& [picture, shown] :
         {std::pair{802, 1436}, std::pair{603, 1080}, std::pair{802, 1604}, std::pair{802, 802}}) {
        std::int32_t expected = 0;
        for (std::int32_t x = 0; x < shown; ++x) {
            const std::int32_t p = PicturePixel(x, picture, shown);
            ASSERT_TRUE(p == expected || p == expected + 1)
                << picture << "->" << shown << " at " << x;
            expected = p;
        }
        EXPECT_EQ(expected, picture - 1);
        EXPECT_EQ(PicturePixel(0, picture, shown), 0);
        EXPECT_LT(PicturePixel(-1, picture, shown), 0);
        EXPECT_EQ(PicturePixel(shown, picture, shown), picture);
    }
}

TEST(SharpRule, ImagesKeepTheirOpacityAndTransparentColoursNeverShow) {
    // A red pixel beside a transparent black one, a blue one under it.
    CSurface image(2, 2, RGB(255, 0, 0));
    image.Set(1, 0, RGB(0, 0, 0));
    image.SetAlpha(1, 0, 0);
    image.Set(0, 1, RGB(0, 0, 255));
    image.Set(1, 1, RGB(0, 0, 255));
    const CSurface doubled = ScaleSharp(image, {4, 4});
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(doubled.At(x, y), x < 2 || y >= 2 ? image.At(x / 2, y / 2) : RGB(0, 0, 0));
            EXPECT_EQ(doubled.AlphaAt(x, y), image.AlphaAt(x / 2, y / 2));
        }
    // At 1.5 the middle column mixes the two: still pure red, half opaque.
    const CSurface between = ScaleSharp(image, {3, 3});
    EXPECT_EQ(between.At(1, 0), RGB(255, 0, 0));
    EXPECT_NEAR(between.AlphaAt(1, 0), 128, 1);
    EXPECT_EQ(between.AlphaAt(2, 0), 0);
    EXPECT_EQ(between.At(0, 2), RGB(0, 0, 255));
    EXPECT_EQ(MixColours(RGB(0, 100, 255), RGB(255, 0, 255), 64), RGB(64, 75, 255));
}

TEST(ClickCounter, EverySecondQuickPressIsADoubleClickHoweverLongTheRun) {
    CClickCounter clicks;
    std::uint32_t time = 4'294'960'000u;  // the clock wraps during the run
    for (int press = 0; press < 2000; ++press, time += 30)
        ASSERT_EQ(clicks.Press(0, {100, 100}, time), press % 2 == 1) << "press " << press;
}

TEST(ClickCounter, ADifferentButtonPlaceOrAPauseStartsANewPair) {
    const struct {
        const char* what;
        std::int32_t button;
        CPoint point;
        std::uint32_t after;
        bool second;
    } cases[] = {
        {"same place, soon", 0, {100, 100}, 500, true},
        {"two pixels away", 0, {102, 98}, 10, true},
        {"three pixels away", 0, {103, 100}, 10, false},
        {"too late", 0, {100, 100}, 501, false},
        {"the other button", 2, {100, 100}, 10, false},
    };
    for (const auto& c : cases) {
        CClickCounter clicks;
        ASSERT_FALSE(clicks.Press(0, {100, 100}, 1000)) << c.what;
        EXPECT_EQ(clicks.Press(c.button, c.point, 1000 + c.after), c.second) << c.what;
        // A reset (a finger came between) starts a pair as well.
        clicks.Reset();
        EXPECT_FALSE(clicks.Press(0, {100, 100}, 1000 + c.after + 10)) << c.what;
    }
}

}  // namespace
