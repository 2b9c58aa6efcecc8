// SPDX-License-Identifier: GPL-3.0-or-later
// The seam between painting and a backend's text rasteriser: a font face measures and renders
// one line of 8-bit text as coverage values, cell top-left at the origin.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/geometry.h"

// What a logical font asks for. A positive height is the cell height (ascent plus descent) in
// pixels, a negative one the character height (the em size); weight 400 is normal, 700 bold.
struct CFontSpec {
    std::int32_t height = 0;
    std::int32_t weight = 400;
    bool italic = false;
    std::uint8_t pitchAndFamily = 0;
    std::string faceName;
};

struct CTextImage {
    CSize size;                          // the text's extent: width and cell height
    std::vector<std::uint8_t> coverage;  // size.cx * size.cy values, 255 fully inside a glyph
};

class CFontFace {
public:
    virtual ~CFontFace() = default;
    // Width over all characters and the cell height.
    virtual CSize Extent(std::string_view text) const = 0;
    virtual CTextImage Render(std::string_view text) const = 0;
};

class CFontEngine {
public:
    virtual ~CFontEngine() = default;
    // Never fails: a face that is not installed is mapped to the closest one the engine has.
    virtual std::unique_ptr<CFontFace> CreateFace(const CFontSpec& spec) = 0;
};
