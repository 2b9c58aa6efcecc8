// SPDX-License-Identifier: GPL-3.0-or-later
// Editing slots by single taps: the state the taps leave, the steps they make and the marks that
// show the selected slot and its handle.
#include "editor/tap_editing.h"

#include <cstdlib>

#include "app/score_app.h"
#include "app/score_dlg.h"

namespace {

// Turns taps into selecting, moving and stretching a slot. OnLButtonDown records where and how the
// press came; TapOnSlot and TapOnTrack check the tap against that and return true when they have
// used it. Both leave the geometry to TapStep, which edits the slot's region and commits it. The
// state is m_nTapSlot, negative for none, and m_bTapStretch, which a new selection clears; the
// overlay only reads them, so code that changes them must invalidate it.
constexpr ColourValue SELECTION_COLOUR = RGB(0, 0, 160);
constexpr ColourValue HANDLE_COLOUR = RGB(0, 0, 160);
constexpr ColourValue HANDLE_ARMED_COLOUR = RGB(255, 140, 0);
constexpr ColourValue HANDLE_EDGE_COLOUR = RGB(255, 255, 255);

// The handle on the slot's right outline, the middle of its height.
CRect HandleRect(const CRect& slot) {
    // The right side is exclusive, so the outline is at right - 1: for a slot ending at 200 the
    // handle spans 195 to 204, nine pixels centred on 199.
    const std::int32_t x = slot.right - 1, y = (slot.top + slot.bottom) / 2;
    return {x - TAP_HANDLE_HALF, y - 6, x + TAP_HANDLE_HALF + 1, y + 7};
}

}  // namespace

CRect CTapMarksOverlay::Extent() const {
    if (m_dialog.m_nTapSlot < 0)
        return {};
    const CRect& r = *m_dialog.m_pRegions[REGION_SLOT_FIRST + m_dialog.m_nTapSlot];
    // The union is needed because the handle reaches two pixels further right than the frame.
    return CRect{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2}.Union(HandleRect(r));
}

void CTapMarksOverlay::Apply(CSurface& picture, const CRect& clip) const {
    if (m_dialog.m_nTapSlot < 0)
        return;
    const CRect& r = *m_dialog.m_pRegions[REGION_SLOT_FIRST + m_dialog.m_nTapSlot];
    FrameOnPicture(picture, {r.left - 2, r.top - 2, r.right + 2, r.bottom + 2}, 2, SELECTION_COLOUR,
                   clip);
    const CRect handle = HandleRect(r);
    FillOnPicture(picture, handle, HANDLE_EDGE_COLOUR, clip);
    FillOnPicture(picture, {handle.left + 1, handle.top + 1, handle.right - 1, handle.bottom - 1},
                  m_dialog.m_bTapStretch ? HANDLE_ARMED_COLOUR : HANDLE_COLOUR, clip);
}

bool CScoreDlg::TapsEdit(std::uint32_t flags) const {
    return (flags & MK_TOUCH) != 0 || theApp.Options().simpleTouch.value_or(false);
}

void CScoreDlg::SelectTapSlot(std::int32_t s) {
    // The overlay is added or removed only when a selection appears or goes; passing from one slot
    // to another leaves it registered once.
    if (s >= 0 && m_nTapSlot < 0)
        Overlays().Add(m_tapMarks, OverlayLayer::Handles);
    else if (s < 0 && m_nTapSlot >= 0)
        Overlays().Remove(m_tapMarks);
    m_nTapSlot = s;
    m_bTapStretch = false;
    Overlays().Invalidate(m_tapMarks);
}

bool CScoreDlg::TapOnSlot(std::int32_t s, CPoint point) {
    if (!m_bTapPress || point != m_tapPress)
        return false;
    const CRect& rect = *m_pRegions[REGION_SLOT_FIRST + s];
    const std::int32_t reach = m_bTapTouch ? TouchReach(TAP_HANDLE_REACH) : TAP_HANDLE_HALF;
    // Asked before the stretch case, so a second tap on the handle disarms it instead of
    // stretching.
    if (s == m_nTapSlot && std::abs(point.x - (rect.right - 1)) <= reach) {
        m_bTapStretch = !m_bTapStretch;
        Overlays().Invalidate(m_tapMarks);
        Announce(m_bTapStretch ? "Tocca la traccia dove finisce" : "Locazione scelta");
    } else if (s == m_nTapSlot && m_bTapStretch) {
        TapStep(point);  // shorter: its new end lies inside it
    } else {
        SelectTapSlot(s);
        Announce("Locazione scelta: tocca la traccia per spostarla");
    }
    return true;
}

bool CScoreDlg::TapOnTrack(CPoint point) {
    if (m_nTapSlot < 0 || !m_bTapPress)
        return false;
    const CRect& rect = *m_pRegions[REGION_SLOT_FIRST + m_nTapSlot];
    const CRect& area = *m_pScoreArea;
    if (!area.PtInRect(point) || point.y < rect.top || point.y >= rect.bottom) {
        SelectTapSlot(-1);  // a tap anywhere else leaves the slot
        return false;
    }
    TapStep(point);
    return true;
}

void CScoreDlg::TapStep(CPoint point) {
    const std::int32_t s = m_nTapSlot;
    CRect& rect = *m_pRegions[REGION_SLOT_FIRST + s];
    const CRect& area = *m_pScoreArea;
    // The drags' rules: a place that breaks one is refused whole.
    if (m_bTapStretch) {
        // The tapped pixel becomes the outline: a tap at 150 sets right to 151.
        const std::int32_t newRight = point.x + 1;
        if (newRight < area.right && newRight - rect.left >= MIN_SLOT_WIDTH)
            rect.right = newRight;
        // Disarmed even when the place was refused, so the next tap on the track moves the slot.
        m_bTapStretch = false;
        Overlays().Invalidate(m_tapMarks);
    } else {
        const std::int32_t newRight = point.x + (rect.right - rect.left);
        if (area.left < point.x && newRight < area.right) {
            rect.left = point.x;
            rect.right = newRight;
        }
    }
    CommitSlotGeometry(s);
}
