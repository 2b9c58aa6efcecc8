// SPDX-License-Identifier: GPL-3.0-or-later
// The palette of effects and the transport strip: what a left-button release over them does,
// the pointing hand over them, and the Exit command.
#include <algorithm>

#include "app/score_app.h"
#include "app/score_dlg.h"

namespace {

// The strip's words by client x; the pixels between them do nothing.
struct TransportCommand {
    std::int32_t firstX, lastX;
    void (CScoreDlg::*run)();
};
constexpr TransportCommand TRANSPORT_COMMANDS[] = {
    {1, 58, &CScoreDlg::PlayScore},
    {60, 110, &CScoreDlg::StopScore},
    {112, 180, &CScoreDlg::RecordScore},
    {182, 211, &CScoreDlg::OnExit},
};

}  // namespace

std::int32_t CScoreDlg::FindRegion(std::int32_t first, std::int32_t last, CPoint point) const {
    for (std::int32_t i = first; i <= last; ++i)
        if (m_pRegions[i]->PtInRect(point))
            return i;
    return last + 1;
}

void CScoreDlg::OnLButtonUp(std::uint32_t, CPoint point) {
    if (m_nDragMode != DRAG_NONE) {
        EndDrag();
    } else {
        const std::int32_t region = FindRegion(REGION_PALETTE, REGION_COUNT - 1, point);
        if (region == REGION_PALETTE)
            SelectPaletteEffect(point);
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

void CScoreDlg::SelectPaletteEffect(CPoint point) {
    m_nSelectedEffect = PaletteEffectAt(point);
    if (CWnd* name = GetDlgItem(IDC_EFFECT_NAME))
        name->SetWindowText(m_apszEffectNames[m_nSelectedEffect]);
    LoadPreview(m_nSelectedEffect, BUF_PREVIEW);
    if (m_bPreviewReady)
        PlayPreview(BUF_PREVIEW);
}

void CScoreDlg::RunTransportCommand(std::int32_t x) {
    for (const TransportCommand& command : TRANSPORT_COMMANDS) {
        if (command.firstX <= x && x <= command.lastX) {
            (this->*command.run)();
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
