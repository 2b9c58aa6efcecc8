// SPDX-License-Identifier: GPL-3.0-or-later
// The high-contrast look, chosen by the settings (contrasto = alto) or by the browser's wish:
// the presented picture recoloured where the screen's own colours are too faint (the slots'
// labels and fill, the hint and the effect's name), the icons and the scene's picture as they
// are. The screen itself, which the program reads, keeps the colours it was painted in.
#pragma once

#include "editor/playback_view.h"
#include "framework/presentation_overlay.h"

class CScoreDlg;

// The slots in the look: black labels on a light fill that still tells them from the ground,
// a strong yellow when lit, and a darker red playhead.
inline constexpr CSlotLook HIGH_CONTRAST_SLOT_LOOK{RGB(255, 255, 255), RGB(204, 238, 255),
                                                   RGB(255, 221, 0),   RGB(0, 0, 0),
                                                   RGB(0, 0, 0),       RGB(192, 0, 0)};
// The dialog's text (the hint, the effect's name) in the look.
constexpr ColourValue HIGH_CONTRAST_TEXT = RGB(64, 56, 120);

// A text's colours on its ground, and the colours that take their place: every pixel in the
// rectangle that is a blend of the two (anti-aliased text) becomes the same blend of the new
// two; any other pixel (an outline, a line) stays as it is. Only pixels inside clip change.
struct CRecolour {
    ColourValue text;
    ColourValue ground;
    ColourValue newText;
    ColourValue newGround;
};
void RecolourBlends(CSurface& picture, const CRect& rect, const CRecolour& recolour,
                    const CRect& clip);

class CHighContrastLook final : public CPresentationOverlay {
public:
    explicit CHighContrastLook(CScoreDlg& dialog) : m_dialog(dialog) {}
    CRect Extent() const override;
    void Apply(CSurface& picture, const CRect& clip) const override;

private:
    CScoreDlg& m_dialog;
};
