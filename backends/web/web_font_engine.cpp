// SPDX-License-Identifier: GPL-3.0-or-later
// Fonts of the browser backend: the page measures and draws text with the canvas, in the web
// font it loaded before the program started (DejaVu Sans, the desktop's fallback for the
// program's faces).
//
// Implemented: every face name maps to the one web font, with its weight and italic; negative
// heights as em sizes in pixels, positive heights as cell heights (the largest size whose
// ascent plus descent fits), ascent and descent rounded as the desktop's rasteriser does;
// the program's text (Windows-1252); anti-aliased coverage. Missing: underline, strike-out,
// escapement, character sets.
#include "backends/web/web_font_engine.h"

#include <emscripten.h>

#include <cmath>
#include <map>
#include <tuple>

#include "framework/program_text.h"

namespace {

// The page's side (quorvel_page.js). Text goes as UTF-8.
// clang-format off
EM_JS(void, web_font_metrics, (int weight, int italic, int pixels, double* out), {
    const m = Module.page.fontMetrics(weight, italic, pixels);
    HEAPF64[out >> 3] = m.ascent;
    HEAPF64[(out >> 3) + 1] = m.descent;
});
EM_JS(int, web_text_width, (int weight, int italic, int pixels, const char* text, int bytes), {
    return Module.page.textWidth(weight, italic, pixels, UTF8ToString(text, bytes));
});
EM_JS(void, web_render_text, (int weight, int italic, int pixels, int ascent, const char* text, int bytes, int w, int h, std::uint8_t* coverage), {
    const text1 = UTF8ToString(text, bytes);
    HEAPU8.set(Module.page.renderText(weight, italic, pixels, ascent, text1, w, h), coverage);
});
// clang-format on

struct CFaceSize {
    std::int32_t weight;
    bool italic;
    std::int32_t pixels;
    std::int32_t ascent;
    std::int32_t cell;
};

// The desktop's rasteriser rounds the ascent up and the descent toward the baseline.
CFaceSize Measure(std::int32_t weight, bool italic, std::int32_t pixels) {
    double metrics[2] = {};
    web_font_metrics(weight, italic, pixels, metrics);
    const auto ascent = static_cast<std::int32_t>(std::ceil(metrics[0]));
    const auto descent = static_cast<std::int32_t>(std::floor(metrics[1]));
    return {weight, italic, pixels, ascent, ascent + descent};
}

class CCanvasFace final : public CFontFace {
public:
    explicit CCanvasFace(CFaceSize size) : m_size(size) {}

    CSize Extent(std::string_view text) const override {
        if (text.empty())
            return {0, m_size.cell};
        const std::string utf8 = ProgramTextToUtf8(text);
        return {web_text_width(m_size.weight, m_size.italic, m_size.pixels, utf8.data(),
                               static_cast<int>(utf8.size())),
                m_size.cell};
    }

    CTextImage Render(std::string_view text) const override {
        CTextImage image{Extent(text), {}};
        image.coverage.assign(static_cast<std::size_t>(image.size.cx) * image.size.cy, 0);
        if (image.size.cx > 0 && image.size.cy > 0) {
            const std::string utf8 = ProgramTextToUtf8(text);
            web_render_text(m_size.weight, m_size.italic, m_size.pixels, m_size.ascent, utf8.data(),
                            static_cast<int>(utf8.size()), image.size.cx, image.size.cy,
                            image.coverage.data());
        }
        return image;
    }

private:
    CFaceSize m_size;
};

class CWebFontEngine final : public CFontEngine {
public:
    std::unique_ptr<CFontFace> CreateFace(const CFontSpec& spec) override {
        const std::int32_t weight = spec.weight > 0 ? spec.weight : 400;
        if (spec.height > 0) {
            // Cell height asked for: the face reports it as asked, the glyphs fit inside.
            CFaceSize best = SizeForCell(weight, spec.italic, spec.height);
            best.cell = spec.height;
            return std::make_unique<CCanvasFace>(best);
        }
        // A character height (em size) in pixels; zero takes the usual default size.
        const std::int32_t pixels = spec.height < 0 ? -spec.height : 12;
        return std::make_unique<CCanvasFace>(Cached(weight, spec.italic, pixels));
    }

private:
    CFaceSize Cached(std::int32_t weight, bool italic, std::int32_t pixels) {
        const auto key = std::make_tuple(weight, italic, pixels);
        auto it = m_sizes.find(key);
        if (it == m_sizes.end())
            it = m_sizes.emplace(key, Measure(weight, italic, pixels)).first;
        return it->second;
    }

    CFaceSize SizeForCell(std::int32_t weight, bool italic, std::int32_t cell) {
        CFaceSize best = Cached(weight, italic, 1);
        for (std::int32_t pixels = 2; pixels <= cell * 2; ++pixels) {
            const CFaceSize size = Cached(weight, italic, pixels);
            if (size.cell > cell)
                break;
            best = size;
        }
        return best;
    }

    std::map<std::tuple<std::int32_t, bool, std::int32_t>, CFaceSize> m_sizes;
};

}  // namespace

std::unique_ptr<CFontEngine> CreateWebFontEngine() {
    return std::make_unique<CWebFontEngine>();
}
