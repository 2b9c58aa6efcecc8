// SPDX-License-Identifier: GPL-3.0-or-later
// The palette of effects and the transport strip: what a left-button release over them does,
// the pointing hand over them, and the Exit command.
#include <algorithm>

#include "app/score_app.h"
#include "app/score_dlg.h"
#include "editor/transport_words.h"

std::int32_t CScoreDlg::FindRegion(std::int32_t first, std::int32_t last, CPoint point) const {
    for (std::int32_t i = first; i <= last; ++i)
        if (m_pRegions[i]->PtInRect(point))
            return i;
    return last + 1;
}

namespace {

// A finger's reach of the strip's words, in CSS pixels: they are drawn 21 pixels high, and a
// finger takes them from the black band above them too, where nothing else lies.
constexpr std::int32_t TOUCH_WORDS_REACH = 40;

bool InTouchedStrip(const CRect& strip, CPoint point) {
    const std::int32_t top = std::max(0, strip.bottom - TouchReach(TOUCH_WORDS_REACH));
    return point.x >= strip.left && point.x < strip.right && point.y >= std::min(top, strip.top) &&
           point.y < strip.bottom;
}

}  // namespace

void CScoreDlg::OnLButtonUp(std::uint32_t flags, CPoint point) {
    if (m_nDragMode != DRAG_NONE) {
        const std::int32_t s = m_nDragRegion - REGION_SLOT_FIRST;
        EndDrag();
        TapOnSlot(s, point);
    } else if (!TapOnTrack(point)) {
        std::int32_t region = FindRegion(REGION_PALETTE, REGION_COUNT - 1, point);
        if ((flags & MK_TOUCH) && InTouchedStrip(*m_pRegions[REGION_TRANSPORT], point))
            region = REGION_TRANSPORT;
        if (region == REGION_PALETTE)
            SelectEffect(PaletteEffectAt(point));
        else if (region == REGION_TRANSPORT)
            RunTransportCommand(point.x);
    }
    Default();
}

std::int32_t CScoreDlg::PaletteEffectAt(CPoint point) const {
    // Cells are measured from one pixel outside the palette rectangle, where the bitmap begins.
    const CRect& palette = *m_pRegions[REGION_PALETTE];
    const std::int32_t dx = point.x - palette.left + 1;
    const std::int32_t dy = point.y - palette.top + 1;
    const std::int32_t column = std::min(dx / PALETTE_CELL, 4);
    const std::int32_t row = dy / PALETTE_CELL;
    return column + 5 * row;
}

void CScoreDlg::SelectEffect(std::int32_t effect) {
    m_nSelectedEffect = effect;
    if (CWnd* name = GetDlgItem(IDC_EFFECT_NAME)) {
        // A new name is said as the text changes; the same one picked again is said too.
        if (name->GetWindowText() == m_apszEffectNames[effect])
            Announce(m_apszEffectNames[effect]);
        name->SetWindowText(m_apszEffectNames[effect]);
    }
    LoadPreview(m_nSelectedEffect, BUF_PREVIEW);
    if (m_bPreviewReady)
        PlayPreview(BUF_PREVIEW);
}

void CScoreDlg::RunTransportCommand(std::int32_t x) {
    for (const TransportWord& word : TRANSPORT_WORDS) {
        if (word.firstX <= x && x <= word.lastX) {
            (this->*word.run)();
            return;
        }
    }
}

void CScoreDlg::OnMouseMove(std::uint32_t, CPoint point) {
    if (m_nDragMode != DRAG_NONE) {
        DragTo(point);  // no cursor is set: the arrow shows while dragging
    } else {
        for (std::int32_t r : {REGION_PALETTE, REGION_TRANSPORT})
            if (m_pRegions[r]->PtInRect(point))
                SetCursor(m_hPointCursor);
        ShowSlotCursor(point);
    }
    Default();
}

void CScoreDlg::OnExit() {
    // In kiosk the class cannot leave by accident: Ctrl+Alt+Q ends the program instead.
    if (theApp.Options().kiosk.value_or(false))
        return;
    ShutdownAudio();
    CDialog::OnOK();
}
