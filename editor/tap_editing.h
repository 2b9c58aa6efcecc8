// SPDX-License-Identifier: GPL-3.0-or-later
// Editing slots by single taps, for a finger or a pen (and the mouse where the settings ask for
// it, tocco = semplice): a tap on a slot selects it; a tap elsewhere on its track moves it there,
// its left edge to the tap; a tap on the handle at its right edge, then one on the track,
// stretches it. Each is a step of the undo history under the drags' rules. The selection and the
// handle are drawn over the presented picture, and only while a slot is selected.
#pragma once

#include "framework/presentation_overlay.h"

class CScoreDlg;

// The handle's half width, in client pixels, beside the reach a finger has.
constexpr std::int32_t TAP_HANDLE_HALF = 4;
// How far from the right outline a finger takes the handle, in CSS pixels: half its 24.
constexpr std::int32_t TAP_HANDLE_REACH = 12;

class CTapMarksOverlay final : public CPresentationOverlay {
public:
    explicit CTapMarksOverlay(CScoreDlg& dialog) : m_dialog(dialog) {}
    CRect Extent() const override;
    void Apply(CSurface& picture, const CRect& clip) const override;

private:
    CScoreDlg& m_dialog;
};
