// SPDX-License-Identifier: GPL-3.0-or-later
// Painting: pens, brushes and fonts, and the device contexts that draw with them onto a canvas
// (the window's framebuffer, "the screen"), clipped to a rectangle.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "framework/font_engine.h"
#include "framework/geometry.h"
#include "framework/surface.h"

constexpr int PS_SOLID = 0;
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr int MM_TEXT = 1;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_COPYPEN = 13;
constexpr ColourValue CLR_INVALID = 0xFFFFFFFF;

constexpr std::int32_t FW_NORMAL = 400;
constexpr std::int32_t FW_MEDIUM = 500;
constexpr std::int32_t FW_BOLD = 700;
constexpr std::uint8_t ANSI_CHARSET = 0;
constexpr std::uint8_t OUT_DEFAULT_PRECIS = 0;
constexpr std::uint8_t CLIP_DEFAULT_PRECIS = 0;
constexpr std::uint8_t DEFAULT_QUALITY = 0;
constexpr std::uint8_t DEFAULT_PITCH = 0;
constexpr std::uint8_t FF_SWISS = 0x20;

// The framebuffer that device contexts draw on. It remembers what changed since the backend
// last presented it, and which font engine renders its text.
class CCanvas {
public:
    CCanvas(std::int32_t width, std::int32_t height, CFontEngine& fonts, ColourValue fill = 0);

    CSurface& Surface() { return m_surface; }
    const CSurface& Surface() const { return m_surface; }
    CFontEngine& Fonts() { return m_fonts; }

    void MarkChanged(const CRect& r) {
        m_changed = m_changed.Union(r.Intersect(m_surface.Bounds()));
    }
    // Hands over the changed area and starts collecting anew.
    CRect TakeChanged() { return std::exchange(m_changed, CRect{}); }

private:
    CSurface m_surface;
    CFontEngine& m_fonts;
    CRect m_changed;
};

class CGdiObject {
public:
    virtual ~CGdiObject() = default;
    bool IsCreated() const { return m_created; }

protected:
    bool m_created = false;
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int style, int width, ColourValue colour) { CreatePen(style, width, colour); }
    // Solid pens only; every width draws one pixel wide, the only width the program uses.
    bool CreatePen(int style, int width, ColourValue colour);
    ColourValue Colour() const { return m_colour; }

private:
    ColourValue m_colour = 0;
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(ColourValue colour) { CreateSolidBrush(colour); }
    bool CreateSolidBrush(ColourValue colour);
    ColourValue Colour() const { return m_colour; }

private:
    ColourValue m_colour = 0;
};

class CFont : public CGdiObject {
public:
    // The logical-font call: the parameters that shape the face are kept; the precision,
    // quality and character-set requests have no counterpart here and are accepted as given.
    bool CreateFont(std::int32_t height, std::int32_t width, std::int32_t escapement,
                    std::int32_t orientation, std::int32_t weight, std::uint8_t italic,
                    std::uint8_t underline, std::uint8_t strikeOut, std::uint8_t charSet,
                    std::uint8_t outPrecision, std::uint8_t clipPrecision, std::uint8_t quality,
                    std::uint8_t pitchAndFamily, const char* faceName);
    bool CreateFontSpec(const CFontSpec& spec);
    const CFontSpec& Spec() const { return m_spec; }
    // The face on the given engine, opened at first use and kept for the font's life.
    const CFontFace& Face(CFontEngine& engine) const;

private:
    CFontSpec m_spec;
    mutable std::unique_ptr<CFontFace> m_face;
};

using IconHandle = const CSurface*;

class CDC {
public:
    CDC(CCanvas& canvas, const CRect& clip);
    virtual ~CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // Each returns the object it replaced; a pen, brush or font that was never created is
    // refused (null comes back and the current one stays).
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);

    int SetMapMode(int mode);
    int SetBkMode(int mode);
    ColourValue SetBkColor(ColourValue colour);
    ColourValue SetTextColor(ColourValue colour);
    int SetROP2(int mode);

    // The outline in the pen on the rectangle's edge pixels, the inside in the brush.
    bool Rectangle(const CRect& r);
    void FillSolidRect(const CRect& r, ColourValue colour);
    CPoint MoveTo(CPoint p);
    // Draws from the current position up to, not including, p, which becomes current.
    bool LineTo(CPoint p);
    // Top-left of the text cell at (x, y).
    bool TextOut(std::int32_t x, std::int32_t y, std::string_view text);
    CSize GetTextExtent(std::string_view text);
    // CLR_INVALID outside the clip rectangle.
    ColourValue GetPixel(CPoint p) const;
    // Inverts every other pixel of the rectangle's edge: drawing it twice restores the screen.
    void DrawFocusRect(const CRect& r);
    bool DrawIcon(CPoint topLeft, IconHandle icon);
    // Copies an image (alpha-blended where it has opacity) with its top-left at the point.
    void DrawImage(CPoint topLeft, const CSurface& image);

    const CRect& ClipBox() const { return m_clip; }
    CCanvas& Canvas() { return m_canvas; }

private:
    void Plot(std::int32_t x, std::int32_t y, ColourValue colour);

    CCanvas& m_canvas;
    CRect m_clip;
    CPen m_stockPen{PS_SOLID, 1, RGB(0, 0, 0)};
    CBrush m_stockBrush{RGB(255, 255, 255)};
    CFont m_stockFont;
    CPen* m_pen = &m_stockPen;
    CBrush* m_brush = &m_stockBrush;
    CFont* m_font = &m_stockFont;
    CPoint m_position;
    int m_bkMode = OPAQUE;
    ColourValue m_bkColour = RGB(255, 255, 255);
    ColourValue m_textColour = RGB(0, 0, 0);
    int m_rop = R2_COPYPEN;
};

// The system font that a fresh device context starts with.
CFontSpec SystemFontSpec();
