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

    PaintSlots(dc, (1u << TRACK_COUNT) - 1, 0, DEFAULT_SLOT_LOOK);

    DrawSeparator(dc);
    Default();
}

void CScoreDlg::PaintSlots(CDC& dc, std::uint32_t tracks, std::uint32_t lit,
                           const CSlotLook& look) {
    const auto painted = [&](std::int32_t s) { return (tracks & (1u << (s / 2))) != 0; };
    const auto isLit = [&](std::int32_t s) { return (lit & (1u << s)) != 0; };
    dc.SetBkMode(TRANSPARENT);  // the labels over the fill
    CPen slotPen(PS_SOLID, 1, look.outline);
    CBrush slotBrush(look.fill);
    CBrush litBrush(look.litFill);
    CPen* oldPen = dc.SelectObject(&slotPen);
    CBrush* oldBrush = dc.SelectObject(&slotBrush);
    // In region order: where slots overlap, the later one lies on top.
    for (std::int32_t s = 0; s < SLOT_COUNT; ++s) {
        if (!painted(s))
            continue;
        dc.SelectObject(isLit(s) ? &litBrush : &slotBrush);
        dc.Rectangle(*m_pRegions[REGION_SLOT_FIRST + s]);
    }
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);

    CFont labelFont, litFont;
    for (auto [font, weight] : {std::pair{&labelFont, FW_MEDIUM}, std::pair{&litFont, FW_BOLD}})
        font->CreateFont(14, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                         "Verdana (Occidentale)");
    CFont* oldFont = dc.SelectObject(&labelFont);
    dc.SetTextColor(look.label);
    const CRect& area = *m_pScoreArea;
    for (std::int32_t s = 0; s < SLOT_COUNT; ++s) {
        const ScoreSlot& slot = m_slots[s];
        if (slot.nEffect < 0 || !painted(s))
            continue;
        dc.SelectObject(isLit(s) ? &litFont : &labelFont);
        const char* name = m_apszEffectNames[slot.nEffect];
        const CSize extent = dc.GetTextExtent(name);
        // Centred on the committed place, which a drag in progress has not moved yet.
        dc.TextOut(slot.nX + (slot.nWidth - extent.cx) / 2,
                   area.top + ROW_HEIGHT * (s / 2) + (ROW_HEIGHT - extent.cy) / 2, name);
    }
    dc.SelectObject(oldFont);
}

void CScoreDlg::DrawSeparator(CDC& dc) {
    CPen separatorPen(PS_SOLID, 1, RGB(240, 240, 240));
    CPen* oldPen = dc.SelectObject(&separatorPen);
    dc.MoveTo({300, 120});
    dc.LineTo({300, 582});
    dc.SelectObject(oldPen);
}
