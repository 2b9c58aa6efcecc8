// SPDX-License-Identifier: GPL-3.0-or-later
// Fonts of the real backend: fontconfig maps a logical font to a file, SDL2_ttf measures and
// renders the text.
//
// Implemented: face names with weight and italic through fontconfig, with sans-serif as the
// fallback for a face that is not installed; negative heights as em sizes in pixels, positive
// heights as cell heights (the largest size whose ascent plus descent fits); the program's text
// (Windows-1252); anti-aliased coverage. Missing: underline, strike-out, escapement, character
// sets.
#include "backends/sdl/sdl_font_engine.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <tuple>
#include <utility>

#include "framework/program_text.h"

namespace {

struct FontFile {
    std::string path;
    int index = 0;
    auto operator<=>(const FontFile&) const = default;
};

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

struct TtfFontDeleter {
    void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};
using TtfFont = std::unique_ptr<TTF_Font, TtfFontDeleter>;

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// SDL2_ttf and the fonts it has open. Faces share it with the engine, so that a face that
// outlives the engine still has its font.
class CTtfLibrary {
public:
    CTtfLibrary() : m_ready(TTF_Init() == 0) {}
    ~CTtfLibrary() {
        m_fonts.clear();
        if (m_ready)
            TTF_Quit();
    }
    CTtfLibrary(const CTtfLibrary&) = delete;
    CTtfLibrary& operator=(const CTtfLibrary&) = delete;

    // The font file that best serves the request; empty when fontconfig has none at all.
    FontFile Resolve(const CFontSpec& spec) {
        const auto key = std::make_tuple(Lower(spec.faceName), spec.weight, spec.italic);
        auto [it, fresh] = m_files.try_emplace(key);
        if (fresh) {
            const std::string family = spec.faceName.empty() ? "sans-serif" : spec.faceName;
            bool exact = false;
            it->second = Match(family, spec, exact);
            // fontconfig always answers with something; a face that is not installed takes
            // the best sans-serif one rather than whatever the configuration puts first.
            if (!exact)
                it->second = Match("sans-serif", spec, exact);
        }
        return it->second;
    }

    // The font at the pixel size (72 dots per inch: points are pixels), opened once.
    TTF_Font* Open(const FontFile& file, int pixels) {
        if (!m_ready || file.path.empty() || pixels <= 0)
            return nullptr;
        auto [it, fresh] = m_fonts.try_emplace({file, pixels});
        if (fresh)
            it->second.reset(TTF_OpenFontIndex(file.path.c_str(), pixels, file.index));
        return it->second.get();
    }

    // The largest pixel size whose cell (ascent plus descent) is at most the height.
    int SizeForCell(const FontFile& file, int cell) {
        auto [it, fresh] = m_cellSizes.try_emplace({file, cell}, 0);
        if (!fresh)
            return it->second;
        int best = 1;
        for (int size = 1; size <= cell * 2; ++size) {
            TTF_Font* font = Open(file, size);
            if (!font)
                break;
            if (TTF_FontAscent(font) - TTF_FontDescent(font) > cell)
                break;
            best = size;
        }
        it->second = best;
        return best;
    }

private:
    static FontFile Match(const std::string& family, const CFontSpec& spec, bool& exact) {
        Pattern pattern(FcPatternCreate());
        if (!pattern)
            return {};
        FcPatternAddString(pattern.get(), FC_FAMILY,
                           reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern.get(), FC_WEIGHT,
                            FcWeightFromOpenType(std::clamp(spec.weight, 1, 1000)));
        FcPatternAddInteger(pattern.get(), FC_SLANT,
                            spec.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
        FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
        FcDefaultSubstitute(pattern.get());
        FcResult result = FcResultNoMatch;
        Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
        if (!match)
            return {};
        const std::string wanted = Lower(family);
        FcChar8* name = nullptr;
        for (int i = 0; FcPatternGetString(match.get(), FC_FAMILY, i, &name) == FcResultMatch; ++i)
            exact = exact || Lower(reinterpret_cast<const char*>(name)) == wanted;
        FontFile file;
        FcChar8* path = nullptr;
        if (FcPatternGetString(match.get(), FC_FILE, 0, &path) == FcResultMatch)
            file.path = reinterpret_cast<const char*>(path);
        FcPatternGetInteger(match.get(), FC_INDEX, 0, &file.index);
        return file;
    }

    bool m_ready;
    std::map<std::tuple<std::string, std::int32_t, bool>, FontFile> m_files;
    std::map<std::pair<FontFile, int>, TtfFont> m_fonts;
    std::map<std::pair<FontFile, int>, int> m_cellSizes;
};

class CTtfFace final : public CFontFace {
public:
    CTtfFace(std::shared_ptr<CTtfLibrary> library, TTF_Font* font, std::int32_t cell)
        : m_library(std::move(library)), m_font(font), m_cell(cell) {}

    CSize Extent(std::string_view text) const override {
        int width = 0;
        if (m_font && !text.empty())
            TTF_SizeUTF8(m_font, ProgramTextToUtf8(text).c_str(), &width, nullptr);
        return {width, m_cell};
    }

    CTextImage Render(std::string_view text) const override {
        CTextImage image{Extent(text), {}};
        image.coverage.assign(static_cast<std::size_t>(image.size.cx) * image.size.cy, 0);
        if (!m_font || image.size.cx == 0)
            return image;
        const std::string utf8 = ProgramTextToUtf8(text);
        SDL_Surface* drawn = TTF_RenderUTF8_Blended(m_font, utf8.c_str(), {255, 255, 255, 255});
        if (!drawn)
            return image;
        // SDL_ttf adds rows above the line when a glyph rises over the ascent: the cell top is
        // below those.
        const std::int32_t top = std::max(0, drawn->h - TTF_FontHeight(m_font) - Overhang(utf8));
        SDL_LockSurface(drawn);
        const std::int32_t rows = std::min(image.size.cy, drawn->h - top);
        const std::int32_t cols = std::min(image.size.cx, drawn->w);
        for (std::int32_t y = 0; y < rows; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(
                static_cast<const std::uint8_t*>(drawn->pixels) + (y + top) * drawn->pitch);
            for (std::int32_t x = 0; x < cols; ++x)
                image.coverage[static_cast<std::size_t>(y) * image.size.cx + x] =
                    static_cast<std::uint8_t>(row[x] >> 24);  // ARGB: the alpha is the coverage
        }
        SDL_UnlockSurface(drawn);
        SDL_FreeSurface(drawn);
        return image;
    }

private:
    // Rows that glyphs reach below the line's height, which SDL_ttf adds under the line.
    std::int32_t Overhang(const std::string& utf8) const {
        std::int32_t below = 0;
        for (std::size_t i = 0; i < utf8.size(); ++i) {
            auto c = static_cast<unsigned char>(utf8[i]);
            Uint32 code = c;
            if (c >= 0xC0 && i + 1 < utf8.size())
                code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
            int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
            if (TTF_GlyphMetrics32(m_font, code, &minx, &maxx, &miny, &maxy, &advance) == 0)
                below = std::max(below, TTF_FontAscent(m_font) - miny - TTF_FontHeight(m_font));
        }
        return below;
    }

    std::shared_ptr<CTtfLibrary> m_library;
    TTF_Font* m_font;  // owned by the library
    std::int32_t m_cell;
};

class CSdlFontEngine final : public CFontEngine {
public:
    std::unique_ptr<CFontFace> CreateFace(const CFontSpec& spec) override {
        const FontFile file = m_library->Resolve(spec);
        if (spec.height > 0) {
            // Cell height asked for: the face reports it as asked, the glyphs fit inside.
            const int size = m_library->SizeForCell(file, spec.height);
            return std::make_unique<CTtfFace>(m_library, m_library->Open(file, size), spec.height);
        }
        // A character height (em size) in pixels; zero takes the usual default size.
        const int size = spec.height < 0 ? -spec.height : 12;
        TTF_Font* font = m_library->Open(file, size);
        const std::int32_t cell = font ? TTF_FontAscent(font) - TTF_FontDescent(font) : size;
        return std::make_unique<CTtfFace>(m_library, font, cell);
    }

private:
    std::shared_ptr<CTtfLibrary> m_library = std::make_shared<CTtfLibrary>();
};

}  // namespace

std::unique_ptr<CFontEngine> CreateSdlFontEngine() {
    return std::make_unique<CSdlFontEngine>();
}
