// SPDX-License-Identifier: GPL-3.0-or-later
// Painting the score straight onto the dialog: its frame and row lines, the eight slots with
// the names of their effects, and the separator between the dialog's two columns.
#include "app/score_dlg.h"

void CScoreDlg::OnPaint() {
    if (IsIconic()) {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<std::uintptr_t>(&dc), 0);
        const std::int32_t cxIcon = GetSystemMetrics(SM_CXICON);
        const std::int32_t cyIcon = GetSystemMetrics(SM_CYICON);
        CRect rect;
        GetClientRect(&rect);
        dc.DrawIcon({(rect.Width() - cxIcon + 1) / 2, (rect.Height() - cyIcon + 1) / 2}, m_hIcon);
        return;
    }

    CPaintDC dc(this);
    dc.SetMapMode(MM_TEXT);
    dc.SetBkMode(TRANSPARENT);

    // The frame and row lines in the context's own black pen and white brush.
    const CRect& area = *m_pScoreArea;
    dc.Rectangle(area);
    for (std::int32_t k = 1; k < TRACK_COUNT; ++k) {
        dc.MoveTo({area.left, area.top + ROW_HEIGHT * k});
        dc.LineTo({area.right, area.top + ROW_HEIGHT * k});
    }

    CPen slotPen(PS_SOLID, 1, RGB(0, 0, 0));
    CBrush slotBrush(SLOT_FILL_COLOUR);
    CPen* oldPen = dc.SelectObject(&slotPen);
    CBrush* oldBrush = dc.SelectObject(&slotBrush);
    // In region order: where slots overlap, the later one lies on top.
    for (std::int32_t r = REGION_SLOT_FIRST; r < REGION_COUNT; ++r)
        dc.Rectangle(*m_pRegions[r]);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);

    CFont labelFont;
    labelFont.CreateFont(14, 0, 0, 0, FW_MEDIUM, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                         "Verdana (Occidentale)");
    CFont* oldFont = dc.SelectObject(&labelFont);
    dc.SetTextColor(RGB(255, 255, 255));
    for (std::int32_t s = 0; s < SLOT_COUNT; ++s) {
        const ScoreSlot& slot = m_slots[s];
        if (slot.nEffect < 0)
            continue;
        const char* name = m_apszEffectNames[slot.nEffect];
        const CSize extent = dc.GetTextExtent(name);
        // Centred on the committed place, which a drag in progress has not moved yet.
        dc.TextOut(slot.nX + (slot.nWidth - extent.cx) / 2,
                   area.top + ROW_HEIGHT * (s / 2) + (ROW_HEIGHT - extent.cy) / 2, name);
    }
    dc.SelectObject(oldFont);

    DrawSeparator(dc);
    Default();
}

void CScoreDlg::DrawSeparator(CDC& dc) {
    CPen separatorPen(PS_SOLID, 1, RGB(240, 240, 240));
    CPen* oldPen = dc.SelectObject(&separatorPen);
    dc.MoveTo({300, 120});
    dc.LineTo({300, 582});
    dc.SelectObject(oldPen);
}
