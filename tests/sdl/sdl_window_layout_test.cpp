// The main window's factor and frame for a usable area and a QUORVEL_SCALE setting, the pointer's
// way back to client pixels, and the enlarged present into surfaces of several pixel formats.
// No display is needed.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <vector>

#include "platform/sdl/sdl_present.h"
#include "platform/sdl/sdl_window_layout.h"

namespace {

constexpr CSize CLIENT{800, 601};

struct LayoutCase {
    CRect area;
    const char* setting;
    std::int32_t scale;
    CPoint corner;
};

TEST(WindowLayout, FactorAndPlaceForTheScreenAndTheSetting) {
    const CRect big{0, 0, 2048, 1536};
    const LayoutCase cases[] = {
        {{0, 0, 1024, 768}, nullptr, 1, {111, 83}},
        {{0, 0, 1920, 1080}, nullptr, 1, {559, 239}},
        {big, nullptr, 2, {222, 165}},
        {{0, 0, 3840, 2160}, nullptr, 3, {717, 176}},
        // A panel takes the top of the screen: the usable area is what counts.
        {{0, 27, 2048, 1536}, nullptr, 2, {222, 179}},
        {{0, 0, 1604, 1205}, nullptr, 1, {401, 301}},
        // Too small even at 1: the area's corner.
        {{0, 0, 800, 600}, nullptr, 1, {0, 0}},
        {{10, 20, 10, 20}, nullptr, 1, {10, 20}},
        // A whole number asks for that factor, never more than fits.
        {big, "1", 1, {623, 467}},
        {big, "01", 1, {623, 467}},
        {big, "2", 2, {222, 165}},
        {big, "3", 2, {222, 165}},
        {big, "99", 2, {222, 165}},
        {{0, 0, 1920, 1080}, "2", 1, {559, 239}},
        {{0, 0, 3840, 2160}, "2", 2, {1118, 477}},
        // Anything else asks for nothing: the factor that fits.
        {big, "", 2, {222, 165}},
        {big, "abc", 2, {222, 165}},
        {big, "0", 2, {222, 165}},
        {big, "-1", 2, {222, 165}},
        {big, "1.5", 2, {222, 165}},
        {big, " 1", 2, {222, 165}},
        {big, "+1", 2, {222, 165}},
        {big, "1x", 2, {222, 165}},
        {big, "99999999999999999999", 2, {222, 165}},
    };
    for (const LayoutCase& c : cases) {
        const CWindowLayout layout = LayOutWindow(CLIENT, c.area, c.setting);
        const std::string what =
            std::to_string(c.area.Width()) + "x" + std::to_string(c.area.Height()) +
            " QUORVEL_SCALE=" + (c.setting ? "'" + std::string(c.setting) + "'" : "unset");
        EXPECT_EQ(layout.scale, c.scale) << what;
        EXPECT_EQ(layout.frame, (CRect{c.corner.x, c.corner.y, c.corner.x + 802 * c.scale,
                                       c.corner.y + 603 * c.scale}))
            << what;
    }
}

TEST(WindowLayout, UnscaleRoundsDownOnBothSidesOfZero) {
    struct Case {
        std::int32_t scaled, scale, expected;
    };
    const Case cases[] = {{0, 1, 0},   {-1, 1, -1}, {0, 2, 0},   {1, 2, 0},
                          {2, 2, 1},   {3, 2, 1},   {-1, 2, -1}, {-2, 2, -1},
                          {-3, 2, -2}, {8, 3, 2},   {-4, 3, -2}, {1603, 2, 801}};
    for (const Case& c : cases) {
        EXPECT_EQ(Unscale({c.scaled, c.scaled}, c.scale), (CPoint{c.expected, c.expected}))
            << c.scaled << " / " << c.scale;
    }
}

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// The pixel of a surface of any format as r, g, b.
ColourValue PixelAt(SDL_Surface* s, int x, int y) {
    const int bytes = s->format->BytesPerPixel;
    const auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * bytes;
    Uint32 value = 0;
    SDL_memcpy(&value, p, bytes);  // little-endian: the low bytes
    Uint8 r, g, b;
    SDL_GetRGB(value, s->format, &r, &g, &b);
    return RGB(r, g, b);
}

// The colour as a surface of the format holds it (a 16-bit one drops low bits).
ColourValue AsHeldBy(SDL_Surface* s, ColourValue c) {
    Uint8 r, g, b;
    SDL_GetRGB(SDL_MapRGB(s->format, GetRValue(c), GetGValue(c), GetBValue(c)), s->format, &r, &g,
               &b);
    return RGB(r, g, b);
}

// A framebuffer whose every pixel differs.
CSurface Framebuffer(std::int32_t width, std::int32_t height) {
    CSurface screen(width, height);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            screen.Set(
                x, y,
                RGB(static_cast<std::uint8_t>(40 * x), static_cast<std::uint8_t>(64 + 64 * y),
                    static_cast<std::uint8_t>(248 - 8 * (x + y))));
    return screen;
}

TEST(ScaledPresent, EveryPixelBecomesABlockAndNothingElseIsTouched) {
    const CSurface screen = Framebuffer(5, 4);
    const ColourValue untouched = RGB(8, 8, 8);
    for (const Uint32 format : {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ARGB8888,
                                SDL_PIXELFORMAT_RGB24, SDL_PIXELFORMAT_RGB565}) {
        for (const std::int32_t scale : {1, 2, 3}) {
            const CPoint at{scale, scale};  // inside a border as wide as a pixel
            Surface target(
                SDL_CreateRGBSurfaceWithFormat(0, (5 + 2) * scale, (4 + 2) * scale, 32, format));
            ASSERT_TRUE(target);
            SDL_FillRect(target.get(), nullptr, SDL_MapRGB(target->format, 8, 8, 8));
            std::vector<std::uint8_t> staging;
            const CRect part{1, 1, 4, 3};
            const CRect written = PresentScaled(screen, part, scale, at, target.get(), staging);
            const std::string what =
                std::string(SDL_GetPixelFormatName(format)) + " x" + std::to_string(scale);
            EXPECT_EQ(written,
                      (CRect{scale + scale, scale + scale, scale + 4 * scale, scale + 3 * scale}))
                << what;
            for (int y = 0; y < target->h; ++y) {
                for (int x = 0; x < target->w; ++x) {
                    const CPoint source = Unscale({x - at.x, y - at.y}, scale);
                    const ColourValue expected =
                        AsHeldBy(target.get(),
                                 part.PtInRect(source) ? screen.At(source.x, source.y) : untouched);
                    ASSERT_EQ(PixelAt(target.get(), x, y), expected)
                        << what << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(ScaledPresent, ATargetTooSmallTakesTheWholeBlocksThatFit) {
    const CSurface screen = Framebuffer(5, 4);
    Surface target(SDL_CreateRGBSurfaceWithFormat(0, 7, 6, 32, SDL_PIXELFORMAT_RGB888));
    ASSERT_TRUE(target);
    std::vector<std::uint8_t> staging;
    // At 2 with the origin at (1, 1): three columns and two rows of blocks fit in 7 x 6.
    EXPECT_EQ(PresentScaled(screen, screen.Bounds(), 2, {1, 1}, target.get(), staging),
              (CRect{1, 1, 7, 5}));
    EXPECT_EQ(PixelAt(target.get(), 6, 4), screen.At(2, 1));
    // A part wholly outside, or a part given outside the framebuffer, writes nothing.
    EXPECT_TRUE(
        PresentScaled(screen, {3, 0, 5, 4}, 2, {1, 1}, target.get(), staging).IsRectEmpty());
    EXPECT_TRUE(
        PresentScaled(screen, {-9, -9, -1, -1}, 1, {0, 0}, target.get(), staging).IsRectEmpty());
}

}  // namespace
