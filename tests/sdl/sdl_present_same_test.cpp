// SPDX-License-Identifier: GPL-3.0-or-later
// The present against the sharp rule written out pixel by pixel, bit for bit: random pictures
// and the program's own at fractional and whole scales, whole and in parts at every alignment,
// into surfaces of every common format. No display is needed.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "backends/sdl/sdl_present.h"
#include "support/headless_program.h"

namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// The sharp rule, pixel by pixel: each surface pixel from at most four picture pixels (the
// framebuffer inside its black border) by its column's and its row's taps, mixed across then
// down, in the framebuffer's format, then converted to the surface's at once.
CRect SharpByPixels(const CPresentation& presentation, std::int32_t border, const CSurface& screen,
                    const CRect& part, SDL_Surface* target) {
    const CRect& shown = presentation.Shown();
    const std::vector<CSharpTap> columns = SharpTaps(screen.Width() + 2 * border, shown.Width());
    const std::vector<CSharpTap> rows = SharpTaps(screen.Height() + 2 * border, shown.Height());
    const CRect written = presentation.Covering(part).Intersect({0, 0, target->w, target->h});
    if (written.IsRectEmpty())
        return {};
    const auto at = [&](std::int32_t x, std::int32_t y) {
        x -= border, y -= border;
        return screen.Bounds().PtInRect({x, y}) ? screen.At(x, y) : RGB(0, 0, 0);
    };
    const auto across = [&](const CSharpTap& column, std::int32_t y) {
        const ColourValue c = at(column.pixel, y);
        return column.next ? MixColours(c, at(column.pixel + 1, y), column.next) : c;
    };
    std::vector<ColourValue> pixels;
    for (std::int32_t y = written.top; y < written.bottom; ++y) {
        const CSharpTap& row = rows[y - shown.top];
        for (std::int32_t x = written.left; x < written.right; ++x) {
            const CSharpTap& column = columns[x - shown.left];
            const ColourValue c = across(column, row.pixel);
            pixels.push_back(row.next ? MixColours(c, across(column, row.pixel + 1), row.next) : c);
        }
    }
    SDL_ConvertPixels(written.Width(), written.Height(), SDL_PIXELFORMAT_XBGR8888, pixels.data(),
                      written.Width() * 4, target->format->format,
                      static_cast<std::uint8_t*>(target->pixels) + written.top * target->pitch +
                          written.left * target->format->BytesPerPixel,
                      target->pitch);
    return written;
}

const Uint32 FORMATS[] = {SDL_PIXELFORMAT_RGB888,   SDL_PIXELFORMAT_ARGB8888,
                          SDL_PIXELFORMAT_XBGR8888, SDL_PIXELFORMAT_ABGR8888,
                          SDL_PIXELFORMAT_RGBA8888, SDL_PIXELFORMAT_BGRX8888,
                          SDL_PIXELFORMAT_RGB24,    SDL_PIXELFORMAT_RGB565};

// A surface of the format filled with one odd value, so that a pixel written by one present and
// not by the other shows.
Surface Target(Uint32 format, std::int32_t width, std::int32_t height) {
    Surface s(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, format));
    if (s)
        std::memset(s->pixels, 0x5A, static_cast<std::size_t>(s->pitch) * s->h);
    return s;
}

// Whether the two surfaces hold the same pixels, every bit of their channels (a padding byte is
// not the picture's: SDL leaves it as it was); where not, the first pixel that differs.
::testing::AssertionResult SamePixels(SDL_Surface* a, SDL_Surface* b) {
    const SDL_PixelFormat& format = *a->format;
    const std::uint32_t channels = format.Rmask | format.Gmask | format.Bmask | format.Amask;
    const auto value = [&](SDL_Surface* s, int x, int y) {
        std::uint32_t v = 0;  // little-endian: the low bytes
        std::memcpy(
            &v,
            static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch + x * format.BytesPerPixel,
            format.BytesPerPixel);
        return v & channels;
    };
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < a->w; ++x)
            if (value(a, x, y) != value(b, x, y))
                return ::testing::AssertionFailure()
                       << "pixel " << x << "," << y << " is " << std::hex << value(a, x, y)
                       << ", not " << value(b, x, y);
    return ::testing::AssertionSuccess();
}

// A framebuffer of random colours.
CSurface RandomScreen(std::int32_t width, std::int32_t height, std::mt19937& random) {
    CSurface screen(width, height);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            screen.Set(x, y, random() & 0xFFFFFF);
    return screen;
}

// Presents the part both ways onto fresh surfaces of the format and compares every pixel.
::testing::AssertionResult SameAsByPixels(const CPresentation& presentation, std::int32_t border,
                                          const CSurface& screen, const CRect& part, Uint32 format,
                                          CSize size) {
    const Surface fast = Target(format, size.cx, size.cy);
    const Surface plain = Target(format, size.cx, size.cy);
    if (!fast || !plain)
        return ::testing::AssertionFailure() << "no surface: " << SDL_GetError();
    std::vector<ColourValue> staging;
    const CRect written = presentation.Present(screen, part, fast.get(), staging);
    const CRect expected = SharpByPixels(presentation, border, screen, part, plain.get());
    const auto what = [&] {
        return std::string(SDL_GetPixelFormatName(format)) + " at " +
               std::to_string(presentation.Shown().Width()) + "x" +
               std::to_string(presentation.Shown().Height()) + ", part " +
               std::to_string(part.left) + "," + std::to_string(part.top) + " to " +
               std::to_string(part.right) + "," + std::to_string(part.bottom) + ": ";
    };
    if (written != expected)
        return ::testing::AssertionFailure()
               << what() << "written " << written.left << "," << written.top << " to "
               << written.right << "," << written.bottom;
    ::testing::AssertionResult same = SamePixels(fast.get(), plain.get());
    if (!same)
        return ::testing::AssertionFailure() << what() << same.message();
    return same;
}

// The shown sizes of a 40 x 30 framebuffer in its border (42 x 32): between whole factors (a
// projector's 1.79, a laptop's 1.27, 1.5, 2.32, 3.5), below 1, whole factors, and a picture
// placed with a margin as in fullscreen.
const CRect SHOWN[] = {{0, 0, 75, 57},   {0, 0, 53, 41}, {0, 0, 63, 48}, {0, 0, 97, 74},
                       {0, 0, 147, 112}, {0, 0, 29, 22}, {0, 0, 42, 32}, {0, 0, 84, 64},
                       {3, 2, 78, 59},   {0, 0, 43, 33}, {0, 0, 125, 95}};

TEST(PresentSameAsByPixels, RandomPicturesWholeAtEveryScaleInEveryFormat) {
    std::mt19937 random(21);
    for (const CRect& shown : SHOWN) {
        const CSurface screen = RandomScreen(40, 30, random);
        const CPresentation presentation({40, 30}, 1, shown);
        for (const Uint32 format : FORMATS)
            ASSERT_TRUE(SameAsByPixels(presentation, 1, screen, {-1, -1, 41, 31}, format,
                                       {shown.right + 2, shown.bottom + 1}));
    }
}

TEST(PresentSameAsByPixels, PartsAtEveryAlignment) {
    // Each column and row as the part's first and last, one to seven wide, the border included;
    // across with a random band of rows, down with a random band of columns.
    std::mt19937 random(1790);
    for (const CRect& shown : SHOWN) {
        const CSurface screen = RandomScreen(40, 30, random);
        const CPresentation presentation({40, 30}, 1, shown);
        const CSize size{shown.right, shown.bottom};
        for (const Uint32 format : {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_RGB24}) {
            for (std::int32_t start = -1; start <= 40; ++start)
                for (const std::int32_t length : {1, 2, 3, 7}) {
                    const std::int32_t band = static_cast<std::int32_t>(random() % 28);
                    const CRect across{start, band, start + length, band + 3};
                    ASSERT_TRUE(SameAsByPixels(presentation, 1, screen, across, format, size));
                    if (start > 30)
                        continue;
                    const CRect down{band, start, band + 5, start + length};
                    ASSERT_TRUE(SameAsByPixels(presentation, 1, screen, down, format, size));
                }
        }
    }
}

TEST(PresentSameAsByPixels, AMessageBoxWithoutABorder) {
    std::mt19937 random(603);
    const CSurface box = RandomScreen(31, 17, random);
    for (const CRect shown : {CRect{0, 0, 55, 30}, CRect{0, 0, 31, 17}, CRect{0, 0, 62, 34}}) {
        const CPresentation presentation({31, 17}, 0, shown);
        for (const Uint32 format : {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_RGB565})
            ASSERT_TRUE(SameAsByPixels(presentation, 0, box, box.Bounds(), format,
                                       {shown.right, shown.bottom}));
    }
}

TEST(PresentSameAsByPixels, TheProgramsPictureOnTheScreensOfAClass) {
    CHeadlessProgram program("quorvel 1");
    ASSERT_TRUE(program.Create());
    program.Pump();
    const CSurface& screen = program.backend.Presented();
    ASSERT_EQ(screen.Width(), 800);
    // The scene's picture, its icons and text: hundreds of colours, edges everywhere.
    std::set<ColourValue> colours(screen.Pixels().begin(), screen.Pixels().end());
    ASSERT_GT(colours.size(), 200u);
    // A 1920 x 1080 projector, with a 30-pixel panel, a 1366 x 768 laptop, 1.5, 2560 x 1400, 2,
    // and fullscreen on 1920 x 1080.
    const CRect screens[] = {{0, 0, 1436, 1080},  {0, 0, 1397, 1050}, {0, 0, 1022, 768},
                             {0, 0, 1203, 905},   {0, 0, 1862, 1400}, {0, 0, 1604, 1206},
                             {242, 0, 1678, 1080}};
    std::mt19937 random(1080);
    for (const CRect& shown : screens) {
        const CPresentation presentation({800, 601}, 1, shown);
        const CSize size{shown.right, shown.bottom};
        ASSERT_TRUE(SameAsByPixels(presentation, 1, screen, {-1, -1, 801, 602},
                                   SDL_PIXELFORMAT_RGB888, size));
        // A drag step's rectangle, and random ones.
        ASSERT_TRUE(SameAsByPixels(presentation, 1, screen, {425, 126, 538, 151},
                                   SDL_PIXELFORMAT_RGB888, size));
        for (int i = 0; i < 20; ++i) {
            const std::int32_t left = static_cast<std::int32_t>(random() % 801) - 1;
            const std::int32_t top = static_cast<std::int32_t>(random() % 602) - 1;
            const CRect part{left, top, left + 1 + static_cast<std::int32_t>(random() % 120),
                             top + 1 + static_cast<std::int32_t>(random() % 40)};
            ASSERT_TRUE(
                SameAsByPixels(presentation, 1, screen, part, SDL_PIXELFORMAT_RGB888, size));
        }
    }
}

}  // namespace
