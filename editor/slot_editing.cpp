// SPDX-License-Identifier: GPL-3.0-or-later
// Editing slots with the mouse: a press on a slot's body starts a move and one on its left or
// right outline a stretch, told apart by the colour on the screen under the pointer (a finger
// takes an outline from a few pixels away); a double click assigns the selected effect, a
// right click clears the slot.
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "app/score_app.h"
#include "app/score_dlg.h"

namespace {

// A finger cannot hit a one-pixel outline: a touch this close to a slot's left or right
// outline is a press on it. In CSS pixels, about 3 mm whatever the picture's scale.
constexpr std::int32_t TOUCH_OUTLINE_REACH = 12;

struct CTouchedOutline {
    std::int32_t mode = DRAG_NONE;
    std::int32_t region = REGION_COUNT;
};

// The left or right outline nearest to a touch within reach, among the slots whose rows hold
// it; on a tie the one found first.
CTouchedOutline TouchedOutline(const std::array<CRect*, REGION_COUNT>& regions, CPoint point) {
    CTouchedOutline found;
    std::int32_t nearest = TouchReach(TOUCH_OUTLINE_REACH) + 1;
    for (std::int32_t r = REGION_SLOT_FIRST; r < REGION_COUNT; ++r) {
        const CRect& rect = *regions[r];
        if (point.y < rect.top || point.y >= rect.bottom)
            continue;
        for (const auto& [mode, x] :
             {std::pair{DRAG_LEFT_EDGE, rect.left}, std::pair{DRAG_RIGHT_EDGE, rect.right - 1}}) {
            const std::int32_t distance = std::abs(point.x - x);
            if (distance < nearest) {
                nearest = distance;
                found = {mode, r};
            }
        }
    }
    return found;
}

}  // namespace

void CScoreDlg::OnLButtonDown(std::uint32_t flags, CPoint point) {
    m_bTapPress = TapsEdit(flags);
    m_bTapTouch = (flags & MK_TOUCH) != 0;
    m_tapPress = point;
    CTouchedOutline touched;
    if (flags & MK_TOUCH)
        touched = TouchedOutline(m_pRegions, point);
    const std::int32_t r = touched.mode != DRAG_NONE
                               ? touched.region
                               : FindRegion(REGION_SLOT_FIRST, REGION_COUNT - 1, point);
    if (r < REGION_COUNT) {
        CClientDC dc(this);
        const CRect& rect = *m_pRegions[r];
        std::int32_t mode = touched.mode;
        if (mode == DRAG_NONE) {
            const ColourValue colour = dc.GetPixel(point);
            if (colour >= BODY_COLOUR_MIN)
                mode = DRAG_MOVE;
            else if (point.x == rect.left)
                mode = DRAG_LEFT_EDGE;
            else if (point.x == rect.right - 1)
                mode = DRAG_RIGHT_EDGE;
        }
        // The top and bottom outlines start nothing.
        if (mode != DRAG_NONE) {
            m_nDragMode = mode;
            m_nDragRegion = r;
            dc.DrawFocusRect(rect);
            m_nGrabDistance = point.x - rect.left;
            m_nWidthAtPress = rect.right - rect.left;
        }
    }
    Default();
}

void CScoreDlg::DragTo(CPoint point) {
    CClientDC dc(this);
    dc.SetROP2(R2_NOTXORPEN);
    CRect& rect = *m_pRegions[m_nDragRegion];
    dc.DrawFocusRect(rect);  // takes away the outline drawn last
    const CRect& area = *m_pScoreArea;
    const std::int32_t newLeft = point.x - m_nGrabDistance;
    // A place that breaks a limit is refused whole: the slot stays where it was accepted last.
    switch (m_nDragMode) {
        case DRAG_MOVE: {
            const std::int32_t newRight = newLeft + (rect.right - rect.left);
            if (area.left < newLeft && newRight < area.right) {
                rect.left = newLeft;
                rect.right = newRight;
            }
            break;
        }
        case DRAG_LEFT_EDGE:
            if (area.left < newLeft && rect.right - newLeft >= MIN_SLOT_WIDTH)
                rect.left = newLeft;
            break;
        case DRAG_RIGHT_EDGE: {
            const std::int32_t newRight = newLeft + m_nWidthAtPress;
            if (newRight < area.right && newRight - rect.left >= MIN_SLOT_WIDTH)
                rect.right = newRight;
            break;
        }
        default:
            break;
    }
    dc.DrawFocusRect(rect);
}

void CScoreDlg::EndDrag() {
    // The repaint the commit asks for wipes the outline.
    CommitSlotGeometry(m_nDragRegion - REGION_SLOT_FIRST);
    m_nDragMode = DRAG_NONE;
}

void CScoreDlg::ShowSlotCursor(CPoint point) {
    for (std::int32_t r = REGION_SLOT_FIRST; r < REGION_COUNT; ++r) {
        if (!m_pRegions[r]->PtInRect(point))
            continue;
        CClientDC dc(this);
        SetCursor(dc.GetPixel(point) >= BODY_COLOUR_MIN ? m_hGrabCursor : m_hSizeCursor);
    }
}

void CScoreDlg::OnLButtonDblClk(std::uint32_t, CPoint point) {
    // A double tap assigns, and leaves what its first tap selected; its release moves nothing.
    m_bTapPress = false;
    SelectTapSlot(-1);
    const std::int32_t r = FindRegion(REGION_SLOT_FIRST, REGION_COUNT - 1, point);
    if (r < REGION_COUNT)
        AssignSlot(r - REGION_SLOT_FIRST);
    Default();
}

void CScoreDlg::OnRButtonUp(std::uint32_t flags, CPoint point) {
    if (flags == MK_CONTROL) {
        // A measuring aid: the client coordinates of the click.
        char text[32];
        std::snprintf(text, sizeof text, "%d, %d", point.x, point.y);
        MessageBox(text, "Coordinate click", MB_OK);
    } else if (!(flags & MK_CONTROL) && m_pRegions[REGION_PALETTE]->PtInRect(point)) {
        // A right click (a long press) on an icon: the class's own sound for it, unless a
        // classroom's settings turned the box off.
        if (ClassSoundsOffered())
            OpenClassSoundBox(PaletteEffectAt(point));
    } else {
        const std::int32_t r = FindRegion(REGION_SLOT_FIRST, REGION_COUNT - 1, point);
        if (r < REGION_COUNT)
            ClearSlot(r - REGION_SLOT_FIRST);
    }
    Default();
}
