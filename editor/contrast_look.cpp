// SPDX-License-Identifier: GPL-3.0-or-later
// The high-contrast look: the slots' insides and the dialog's faint texts recoloured over the
// presented picture.
#include "editor/contrast_look.h"

#include <cstdlib>

#include "app/score_dlg.h"

namespace {

// How far a blend may lie from the line between its two colours, per channel: the rounding of
// anti-aliasing.
constexpr int BLEND_SLACK = 3;

int Channel(ColourValue c, int shift) {
    return static_cast<int>((c >> shift) & 0xFF);
}

// Blends from a to b: a + t (b - a), t in 0..255, rounded per channel.
ColourValue Blend(ColourValue a, ColourValue b, int t) {
    ColourValue out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int from = Channel(a, shift), to = Channel(b, shift);
        out |= static_cast<ColourValue>(from + ((to - from) * t + 127) / 255) << shift;
    }
    return out;
}

// Where the pixel lies from ground (0) to text (255), or -1 when it is no blend of the two.
int BlendOf(ColourValue pixel, ColourValue ground, ColourValue text) {
    int span = 0, shift = 0;
    for (int s = 0; s <= 16; s += 8) {
        const int d = std::abs(Channel(text, s) - Channel(ground, s));
        if (d > span) {
            span = d;
            shift = s;
        }
    }
    if (span == 0)
        return pixel == ground ? 0 : -1;
    const int t = (Channel(pixel, shift) - Channel(ground, shift)) * 255 /
                  (Channel(text, shift) - Channel(ground, shift));
    if (t < 0 || t > 255)
        return -1;
    const ColourValue expected = Blend(ground, text, t);
    for (int s = 0; s <= 16; s += 8)
        if (std::abs(Channel(expected, s) - Channel(pixel, s)) > BLEND_SLACK)
            return -1;
    return t;
}

}  // namespace

void RecolourBlends(CSurface& picture, const CRect& rect, const CRecolour& recolour,
                    const CRect& clip) {
    const CRect r = rect.Intersect(clip).Intersect(picture.Bounds());
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        for (std::int32_t x = r.left; x < r.right; ++x) {
            const int t = BlendOf(picture.At(x, y), recolour.ground, recolour.text);
            if (t >= 0)
                picture.Set(x, y, Blend(recolour.newGround, recolour.newText, t));
        }
    }
}

CRect CHighContrastLook::Extent() const {
    CRect extent = *m_dialog.m_pScoreArea;
    for (const std::uint16_t id : {IDC_HINT_TEXT, IDC_EFFECT_NAME})
        if (const CWnd* control = m_dialog.GetDlgItem(id))
            extent = extent.Union(control->WindowRect());
    return extent;
}

void CHighContrastLook::Apply(CSurface& picture, const CRect& clip) const {
    const CSlotLook& look = HIGH_CONTRAST_SLOT_LOOK;
    const CRecolour slots{DEFAULT_SLOT_LOOK.label, DEFAULT_SLOT_LOOK.fill, look.label, look.fill};
    for (std::int32_t s = 0; s < SLOT_COUNT; ++s) {
        const CRect& r = *m_dialog.m_pRegions[REGION_SLOT_FIRST + s];
        RecolourBlends(picture, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, slots, clip);
    }
    const CRecolour text{DIALOG_TEXT_COLOUR, DIALOG_BK_COLOUR, HIGH_CONTRAST_TEXT,
                         DIALOG_BK_COLOUR};
    for (const std::uint16_t id : {IDC_HINT_TEXT, IDC_EFFECT_NAME})
        if (const CWnd* control = m_dialog.GetDlgItem(id))
            RecolourBlends(picture, control->WindowRect(), text, clip);
}

void CScoreDlg::ShowHighContrast(bool on) {
    if (on == (m_bHighContrast != 0))
        return;
    m_bHighContrast = on ? 1 : 0;
    if (on)
        Overlays().Add(m_contrastLook, OverlayLayer::Look);
    else
        Overlays().Remove(m_contrastLook);
    // What shows the score's playback takes the look's colours too.
    m_playhead.Show(m_playhead.Extent(), SlotLook().playhead);
    Overlays().Invalidate(m_playhead);
    m_litSlots.SetLit(m_litSlots.Lit(), SlotLook());
    Overlays().Invalidate(m_litSlots);
}

void CScoreDlg::OnContrastWish(std::uint32_t more, std::uint32_t) {
    ShowHighContrast(more != 0);
}
