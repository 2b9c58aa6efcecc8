// SPDX-License-Identifier: GPL-3.0-or-later
// The present into SDL surfaces of several pixel formats: whole factors as exact blocks inside a
// black border, the sharp rule between them, a part presented alone the same as the whole
// presented again, and the way back from a window pixel. No display is needed.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "backends/sdl/sdl_present.h"

namespace {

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

// The framebuffer inside its black border, as one image.
CSurface WithBorder(const CSurface& screen, std::int32_t border) {
    CSurface picture(screen.Width() + 2 * border, screen.Height() + 2 * border, RGB(0, 0, 0));
    for (std::int32_t y = 0; y < screen.Height(); ++y)
        for (std::int32_t x = 0; x < screen.Width(); ++x)
            picture.Set(x + border, y + border, screen.At(x, y));
    return picture;
}

const Uint32 FORMATS[] = {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB24,
                          SDL_PIXELFORMAT_RGB565};

TEST(Present, WholeFactorsAreBlocksInsideTheBorderAndNothingElseIsTouched) {
    const CSurface screen = Framebuffer(5, 4);
    const ColourValue untouched = RGB(8, 8, 8);
    for (const Uint32 format : FORMATS) {
        for (const std::int32_t k : {1, 2, 3}) {
            // The picture placed with a margin, as in fullscreen.
            const CRect shown{3, 2, 3 + 7 * k, 2 + 6 * k};
            Surface target(
                SDL_CreateRGBSurfaceWithFormat(0, shown.right + 2, shown.bottom + 1, 32, format));
            ASSERT_TRUE(target);
            SDL_FillRect(target.get(), nullptr, SDL_MapRGB(target->format, 8, 8, 8));
            const CPresentation presentation({5, 4}, 1, shown);
            std::vector<ColourValue> staging;
            const CRect written =
                presentation.Present(screen, {-1, -1, 6, 5}, target.get(), staging);
            const std::string what =
                std::string(SDL_GetPixelFormatName(format)) + " x" + std::to_string(k);
            EXPECT_EQ(written, shown) << what;
            for (int y = 0; y < target->h; ++y) {
                for (int x = 0; x < target->w; ++x) {
                    const CPoint source = presentation.ScreenPoint({x, y});
                    const bool inside = shown.PtInRect({x, y});
                    ASSERT_EQ(source, (CPoint{(x - shown.left + 100 * k) / k - 100 - 1,
                                              (y - shown.top + 100 * k) / k - 100 - 1}))
                        << what << " at " << x << "," << y;
                    const ColourValue expected = !inside ? untouched
                                                 : screen.Bounds().PtInRect(source)
                                                     ? screen.At(source.x, source.y)
                                                     : RGB(0, 0, 0);
                    ASSERT_EQ(PixelAt(target.get(), x, y), AsHeldBy(target.get(), expected))
                        << what << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(Present, BetweenFactorsThePictureIsTheSharpEnlargementOfTheBorderedScreen) {
    const CSurface screen = Framebuffer(6, 5);
    const CSurface expected = ScaleSharp(WithBorder(screen, 1), {14, 12});
    for (const Uint32 format : FORMATS) {
        Surface target(SDL_CreateRGBSurfaceWithFormat(0, 14, 12, 32, format));
        const CPresentation presentation({6, 5}, 1, {0, 0, 14, 12});
        std::vector<ColourValue> staging;
        EXPECT_EQ(presentation.Present(screen, {-1, -1, 7, 6}, target.get(), staging),
                  (CRect{0, 0, 14, 12}));
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 14; ++x) {
                const ColourValue want = AsHeldBy(target.get(), expected.At(x, y));
                const ColourValue got = PixelAt(target.get(), x, y);
                // Rounded once here and once there; a 16-bit format drops its low bits.
                const int slack = format == SDL_PIXELFORMAT_RGB565 ? 8 : 1;
                for (int shift = 0; shift < 24; shift += 8)
                    ASSERT_LE(std::abs(int((want >> shift) & 0xFF) - int((got >> shift) & 0xFF)),
                              slack)
                        << SDL_GetPixelFormatName(format) << " at " << x << "," << y;
            }
    }
}

// A drag step presents only what changed: the window must then show what a whole present of the
// new framebuffer shows, seams and border included.
TEST(Present, APartPresentedAloneMatchesTheWholePresentedAgain) {
    CSurface screen = Framebuffer(40, 30);
    for (const CRect shown : {CRect{0, 0, 75, 57}, CRect{0, 0, 84, 64}, CRect{5, 0, 47, 32}}) {
        Surface window(SDL_CreateRGBSurfaceWithFormat(0, shown.right, shown.bottom, 32,
                                                      SDL_PIXELFORMAT_RGB888));
        Surface fresh(SDL_CreateRGBSurfaceWithFormat(0, shown.right, shown.bottom, 32,
                                                     SDL_PIXELFORMAT_RGB888));
        const CPresentation presentation({40, 30}, 1, shown);
        std::vector<ColourValue> staging;
        presentation.Present(screen, {-1, -1, 41, 31}, window.get(), staging);
        for (const CRect part : {CRect{10, 7, 13, 9}, CRect{0, 0, 1, 1}, CRect{39, 20, 40, 30}}) {
            screen.Fill(part, RGB(250, 10, 130));
            presentation.Present(screen, part, window.get(), staging);
        }
        presentation.Present(screen, {-1, -1, 41, 31}, fresh.get(), staging);
        for (int y = 0; y < shown.bottom; ++y)
            for (int x = 0; x < shown.right; ++x)
                ASSERT_EQ(PixelAt(window.get(), x, y), PixelAt(fresh.get(), x, y))
                    << shown.Width() << "x" << shown.Height() << " at " << x << "," << y;
        screen = Framebuffer(40, 30);
    }
}

TEST(Present, ATargetTooSmallTakesWhatFitsAndAPartOutsideWritesNothing) {
    const CSurface screen = Framebuffer(5, 4);
    Surface target(SDL_CreateRGBSurfaceWithFormat(0, 7, 6, 32, SDL_PIXELFORMAT_RGB888));
    ASSERT_TRUE(target);
    const CPresentation presentation({5, 4}, 1, {0, 0, 14, 12});
    std::vector<ColourValue> staging;
    EXPECT_EQ(presentation.Present(screen, screen.Bounds(), target.get(), staging),
              (CRect{2, 2, 7, 6}));
    EXPECT_EQ(PixelAt(target.get(), 6, 4), screen.At(2, 1));
    EXPECT_TRUE(
        presentation.Present(screen, {-9, -9, -2, -2}, target.get(), staging).IsRectEmpty());
    // A framebuffer of another size than the presentation's is not drawn.
    EXPECT_TRUE(presentation.Present(Framebuffer(4, 4), screen.Bounds(), target.get(), staging)
                    .IsRectEmpty());
}

}  // namespace
