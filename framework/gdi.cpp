// SPDX-License-Identifier: GPL-3.0-or-later
// Painting primitives over a canvas, clipped to the device context's rectangle.
#include "framework/gdi.h"

#include <cstdlib>
#include <utility>

// Turns drawing calls into pixels on a canvas surface, held to the clip rectangle each device
// context was built with, and marks the touched areas so that the canvas can hand them over for
// presenting. Outlines and lines go pixel by pixel through Plot, which applies the raster
// operation, as does the inside of Rectangle; solid fills, text and images write their colours
// without it. Text arrives from a font face as coverage values, which Blend mixes into the colours
// already there.
CCanvas::CCanvas(std::int32_t width, std::int32_t height, CFontEngine& fonts, ColourValue fill)
    : m_surface(width, height, fill), m_fonts(fonts) {}

bool CPen::CreatePen(int style, int /*width*/, ColourValue colour) {
    // Refused before anything is written: an earlier pen keeps its colour, and a new one stays
    // uncreated, so SelectObject turns it down.
    if (style != PS_SOLID)
        return false;
    m_colour = colour;
    m_created = true;
    return true;
}

bool CBrush::CreateSolidBrush(ColourValue colour) {
    m_colour = colour;
    m_created = true;
    return true;
}

bool CFont::CreateFont(std::int32_t height, std::int32_t /*width*/, std::int32_t /*escapement*/,
                       std::int32_t /*orientation*/, std::int32_t weight, std::uint8_t italic,
                       std::uint8_t /*underline*/, std::uint8_t /*strikeOut*/,
                       std::uint8_t /*charSet*/, std::uint8_t /*outPrecision*/,
                       std::uint8_t /*clipPrecision*/, std::uint8_t /*quality*/,
                       std::uint8_t pitchAndFamily, const char* faceName) {
    // A weight of 0 becomes 400, and a null face name an empty string, because a std::string
    // cannot be built from null.
    return CreateFontSpec({height, weight == 0 ? FW_NORMAL : weight, italic != 0, pitchAndFamily,
                           faceName ? faceName : ""});
}

bool CFont::CreateFontSpec(const CFontSpec& spec) {
    m_spec = spec;
    // Drops the face of the earlier spec so that the next Face call opens one for the new spec;
    // references that Face returned before are dead from here on.
    m_face.reset();
    m_created = true;
    return true;
}

const CFontFace& CFont::Face(CFontEngine& engine) const {
    // The engine matters only when no face is cached; later calls get the same face whatever
    // engine they pass. A font never created, such as the stock one of a device context, falls
    // back to the system spec.
    if (!m_face)
        m_face = engine.CreateFace(m_created ? m_spec : SystemFontSpec());
    return *m_face;
}

CFontSpec SystemFontSpec() {
    return {-13, FW_BOLD, false, FF_SWISS, "System"};
}

namespace {

// Both XOR modes undo themselves when drawn twice: pen 0xFFFFFF turns 0x0000FF into 0xFFFF00 and
// back. The mask keeps the unused high byte zero, which the complement would otherwise set. Modes
// not listed copy the pen.
ColourValue ApplyRop(int rop, ColourValue screen, ColourValue pen) {
    switch (rop) {
        case R2_XORPEN:
            return (screen ^ pen) & 0xFFFFFF;
        case R2_NOTXORPEN:
            return ~(screen ^ pen) & 0xFFFFFF;
        default:
            return pen;
    }
}

ColourValue Blend(ColourValue under, ColourValue over, std::uint32_t alpha) {
    auto mix = [alpha](std::uint32_t a, std::uint32_t b) {
        // Adding 127 rounds to nearest instead of down: a = 0, b = 1, alpha = 128 gives (128 +
        // 127) / 255 = 1, not 0.
        return static_cast<std::uint8_t>((a * (255 - alpha) + b * alpha + 127) / 255);
    };
    return RGB(mix(GetRValue(under), GetRValue(over)), mix(GetGValue(under), GetGValue(over)),
               mix(GetBValue(under), GetBValue(over)));
}

}  // namespace

// With the clip cut to the surface's bounds here, a point inside the clip is also a valid pixel,
// so the drawing methods need no second bounds check.
CDC::CDC(CCanvas& canvas, const CRect& clip)
    : m_canvas(canvas), m_clip(clip.Intersect(canvas.Surface().Bounds())) {}

CPen* CDC::SelectObject(CPen* pen) {
    if (!pen || !pen->IsCreated())
        return nullptr;
    // The context keeps only the pointer, so the pen must outlive its selection; callers put the
    // returned one back to end it.
    return std::exchange(m_pen, pen);
}

CBrush* CDC::SelectObject(CBrush* brush) {
    if (!brush || !brush->IsCreated())
        return nullptr;
    return std::exchange(m_brush, brush);
}

CFont* CDC::SelectObject(CFont* font) {
    if (!font || !font->IsCreated())
        return nullptr;
    return std::exchange(m_font, font);
}

int CDC::SetMapMode(int mode) {
    return mode == MM_TEXT ? MM_TEXT : 0;
}
int CDC::SetBkMode(int mode) {
    return std::exchange(m_bkMode, mode);
}
ColourValue CDC::SetBkColor(ColourValue colour) {
    return std::exchange(m_bkColour, colour);
}
ColourValue CDC::SetTextColor(ColourValue colour) {
    return std::exchange(m_textColour, colour);
}
int CDC::SetROP2(int mode) {
    return std::exchange(m_rop, mode);
}

void CDC::Plot(std::int32_t x, std::int32_t y, ColourValue colour) {
    if (!m_clip.PtInRect({x, y}))
        return;
    CSurface& s = m_canvas.Surface();
    s.Set(x, y, ApplyRop(m_rop, s.At(x, y), colour));
    m_canvas.MarkChanged({x, y, x + 1, y + 1});
}

bool CDC::Rectangle(const CRect& r) {
    if (r.IsRectEmpty())
        return true;
    CSurface& s = m_canvas.Surface();
    // For a 5 x 4 rectangle this leaves 3 x 2 pixels for the brush and 14 for the pen. At a width
    // or height of 2 or less it is empty, and only the outline is drawn.
    const CRect inside = CRect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}.Intersect(m_clip);
    for (std::int32_t y = inside.top; y < inside.bottom; ++y)
        for (std::int32_t x = inside.left; x < inside.right; ++x)
            s.Set(x, y, ApplyRop(m_rop, s.At(x, y), m_brush->Colour()));
    m_canvas.MarkChanged(inside);
    const ColourValue pen = m_pen->Colour();
    for (std::int32_t x = r.left; x < r.right; ++x) {
        Plot(x, r.top, pen);
        // In a rectangle one pixel high, top and bottom are the same row; plotting it twice would
        // cancel an XOR pen.
        if (r.bottom - 1 > r.top)
            Plot(x, r.bottom - 1, pen);
    }
    for (std::int32_t y = r.top + 1; y < r.bottom - 1; ++y) {
        Plot(r.left, y, pen);
        if (r.right - 1 > r.left)
            Plot(r.right - 1, y, pen);
    }
    return true;
}

void CDC::FillSolidRect(const CRect& r, ColourValue colour) {
    const CRect clipped = r.Intersect(m_clip);
    m_canvas.Surface().Fill(clipped, colour);
    m_canvas.MarkChanged(clipped);
}

CPoint CDC::MoveTo(CPoint p) {
    return std::exchange(m_position, p);
}

bool CDC::LineTo(CPoint p) {
    // Bresenham from the current position, stopping before the end point.
    std::int32_t x = m_position.x, y = m_position.y;
    const std::int32_t dx = std::abs(p.x - x), dy = -std::abs(p.y - y);
    const std::int32_t sx = x < p.x ? 1 : -1, sy = y < p.y ? 1 : -1;
    std::int32_t err = dx + dy;
    while (x != p.x || y != p.y) {
        Plot(x, y, m_pen->Colour());
        // Taken once for both tests, since the first may change err. From (0,0) to (3,1), err
        // starts at 2 and the pixels are (0,0), (1,0) and (2,1).
        const std::int32_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    m_position = p;
    return true;
}

CSize CDC::GetTextExtent(std::string_view text) {
    return m_font->Face(m_canvas.Fonts()).Extent(text);
}

bool CDC::TextOut(std::int32_t x, std::int32_t y, std::string_view text) {
    const CTextImage image = m_font->Face(m_canvas.Fonts()).Render(text);
    const CRect cell{x, y, x + image.size.cx, y + image.size.cy};
    // The background covers the whole text cell, so it must go down before the glyphs are blended
    // over it.
    if (m_bkMode == OPAQUE)
        FillSolidRect(cell, m_bkColour);
    CSurface& s = m_canvas.Surface();
    const CRect visible = cell.Intersect(m_clip);
    for (std::int32_t py = visible.top; py < visible.bottom; ++py) {
        for (std::int32_t px = visible.left; px < visible.right; ++px) {
            // Coverage is indexed from the unclipped cell's corner: with x = 10 and the clip
            // starting at 12, reading begins at column 2.
            const std::uint8_t a =
                image.coverage[static_cast<std::size_t>(py - y) * image.size.cx + (px - x)];
            if (a != 0)
                s.Set(px, py, Blend(s.At(px, py), m_textColour, a));
        }
    }
    m_canvas.MarkChanged(visible);
    return true;
}

ColourValue CDC::GetPixel(CPoint p) const {
    if (!m_clip.PtInRect(p))
        return CLR_INVALID;
    return m_canvas.Surface().At(p.x, p.y);
}

void CDC::DrawFocusRect(const CRect& r) {
    if (r.IsRectEmpty())
        return;
    CSurface& s = m_canvas.Surface();
    auto invert = [&](std::int32_t x, std::int32_t y) {
        // The pattern hangs on surface coordinates, so a repeat hits the same pixels. Testing
        // against 0 also holds for negative sums, whose remainder is -1.
        if ((x + y) % 2 != 0 || !m_clip.PtInRect({x, y}))
            return;
        s.Set(x, y, s.At(x, y) ^ 0xFFFFFF);
        m_canvas.MarkChanged({x, y, x + 1, y + 1});
    };
    // Each edge pixel once, so that corners and one-pixel rectangles restore too.
    for (std::int32_t x = r.left; x < r.right; ++x) {
        invert(x, r.top);
        if (r.bottom - 1 > r.top)
            invert(x, r.bottom - 1);
    }
    for (std::int32_t y = r.top + 1; y < r.bottom - 1; ++y) {
        invert(r.left, y);
        if (r.right - 1 > r.left)
            invert(r.right - 1, y);
    }
}

void CDC::DrawImage(CPoint topLeft, const CSurface& image) {
    CSurface& s = m_canvas.Surface();
    // Being inside both the placed image and the clip, the area keeps the image coordinates below
    // in range too.
    const CRect area =
        CRect{topLeft.x, topLeft.y, topLeft.x + image.Width(), topLeft.y + image.Height()}
            .Intersect(m_clip);
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        for (std::int32_t x = area.left; x < area.right; ++x) {
            const std::int32_t ix = x - topLeft.x, iy = y - topLeft.y;
            const std::uint8_t a = image.AlphaAt(ix, iy);
            if (a == 255)
                s.Set(x, y, image.At(ix, iy));
            else if (a != 0)
                s.Set(x, y, Blend(s.At(x, y), image.At(ix, iy), a));
        }
    }
    m_canvas.MarkChanged(area);
}

bool CDC::DrawIcon(CPoint topLeft, IconHandle icon) {
    if (!icon)
        return false;
    DrawImage(topLeft, *icon);
    return true;
}
