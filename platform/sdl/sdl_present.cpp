// The enlarged present: the part's pixels converted to the target's format once, then each one
// widened into a run of copies and each widened row copied down the block.
#include "platform/sdl/sdl_present.h"

#include <SDL.h>

#include <cstring>

namespace {

// The framebuffer's ColourValue 0x00BBGGRR is SDL's XBGR8888.
constexpr Uint32 SCREEN_FORMAT = SDL_PIXELFORMAT_XBGR8888;

// Widens `count` pixels of `bytes` bytes each into runs of `scale` copies.
void WidenRow(const std::uint8_t* from, std::int32_t count, int bytes, std::int32_t scale,
              std::uint8_t* to) {
    if (bytes == 4) {
        // The common window format: whole words.
        for (std::int32_t x = 0; x < count; ++x) {
            Uint32 pixel;
            std::memcpy(&pixel, from + 4 * x, 4);
            for (std::int32_t i = 0; i < scale; ++i, to += 4)
                std::memcpy(to, &pixel, 4);
        }
        return;
    }
    for (std::int32_t x = 0; x < count; ++x)
        for (std::int32_t i = 0; i < scale; ++i, to += bytes)
            std::memcpy(to, from + bytes * x, bytes);
}

}  // namespace

CRect PresentScaled(const CSurface& screen, const CRect& part, std::int32_t scale, CPoint at,
                    SDL_Surface* target, std::vector<std::uint8_t>& staging) {
    if (!target || scale < 1 || at.x < 0 || at.y < 0)
        return {};
    // Only whole blocks: a window that something made smaller than asked shows what fits.
    const CRect fits{0, 0, (target->w - at.x) / scale, (target->h - at.y) / scale};
    const CRect source = part.Intersect(screen.Bounds()).Intersect(fits);
    if (source.IsRectEmpty())
        return {};
    const CRect written =
        CRect{source.left * scale, source.top * scale, source.right * scale, source.bottom * scale}
            .Offset(at.x, at.y);

    const int bytes = target->format->BytesPerPixel;
    const int sourcePitch = screen.Width() * 4;
    const auto* from = reinterpret_cast<const std::uint8_t*>(screen.Pixels().data()) +
                       source.top * sourcePitch + source.left * 4;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0)
        return {};
    auto* to = static_cast<std::uint8_t*>(target->pixels) + written.top * target->pitch +
               written.left * bytes;
    const std::int32_t width = source.Width(), height = source.Height();
    if (scale == 1) {
        SDL_ConvertPixels(width, height, SCREEN_FORMAT, from, sourcePitch, target->format->format,
                          to, target->pitch);
    } else {
        const int stagingPitch = width * bytes;
        staging.resize(static_cast<std::size_t>(stagingPitch) * height);
        SDL_ConvertPixels(width, height, SCREEN_FORMAT, from, sourcePitch, target->format->format,
                          staging.data(), stagingPitch);
        const std::size_t rowBytes = static_cast<std::size_t>(written.Width()) * bytes;
        for (std::int32_t y = 0; y < height; ++y) {
            std::uint8_t* first = to + static_cast<std::size_t>(y) * scale * target->pitch;
            WidenRow(staging.data() + static_cast<std::size_t>(y) * stagingPitch, width, bytes,
                     scale, first);
            for (std::int32_t copy = 1; copy < scale; ++copy)
                std::memcpy(first + static_cast<std::size_t>(copy) * target->pitch, first,
                            rowBytes);
        }
    }
    if (SDL_MUSTLOCK(target))
        SDL_UnlockSurface(target);
    return written;
}
