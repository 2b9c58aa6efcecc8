// Putting the framework's framebuffer on a window surface enlarged by a whole factor, each pixel
// a block of that many pixels a side (nearest neighbour, so that the picture stays crisp).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/geometry.h"
#include "platform/surface.h"

struct SDL_Surface;

// Copies the part of the framebuffer onto the target, each pixel a scale x scale block, the
// framebuffer's origin at the target pixel `at`, in the target's own pixel format. Returns the
// target rectangle written (empty when nothing was). `staging` is working memory kept by the
// caller between calls, so that a present allocates nothing.
CRect PresentScaled(const CSurface& screen, const CRect& part, std::int32_t scale, CPoint at,
                    SDL_Surface* target, std::vector<std::uint8_t>& staging);
