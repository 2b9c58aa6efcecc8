// SPDX-License-Identifier: GPL-3.0-or-later
// The region table, the score rectangle and the fraction rule; the score operations of the
// dialog.
#include "score/score_model.h"

#include <bit>

#include "app/score_dlg.h"

namespace {

constexpr std::array<CRect, REGION_COUNT> INITIAL_REGIONS = {{
    {62, 146, 227, 310},   // palette
    {1, 24, 212, 45},      // transport strip
    {345, 126, 454, 152},  // slot 0: track 0, column 0
    {563, 126, 672, 152},  // slot 1: track 0, column 1
    {345, 153, 454, 179},  // slot 2
    {563, 153, 672, 179},  // slot 3
    {345, 180, 454, 206},  // slot 4
    {563, 180, 672, 206},  // slot 5
    {345, 207, 454, 234},  // slot 6: track 3 is one pixel taller
    {563, 207, 672, 234},  // slot 7
}};

}  // namespace

std::array<CRect, REGION_COUNT> RegionTable = INITIAL_REGIONS;
const CRect ScoreArea{344, 125, 780, 235};

const std::array<CRect, REGION_COUNT>& InitialRegions() {
    return INITIAL_REGIONS;
}

void ComputeSlotGeometry(ScoreSlot& slot, const CRect& rect, const CRect& scoreArea) {
    const double scoreWidth = static_cast<double>(scoreArea.right - scoreArea.left);
    slot.nX = rect.left;
    slot.nWidth = rect.right - rect.left;
    slot.dStartFraction = static_cast<double>(rect.left - scoreArea.left) / scoreWidth;
    slot.dLengthFraction = static_cast<double>(slot.nWidth) / scoreWidth;
}

bool SameSlot(const ScoreSlot& a, const ScoreSlot& b) {
    return a.nEffect == b.nEffect && a.nX == b.nX && a.nWidth == b.nWidth &&
           std::bit_cast<std::uint64_t>(a.dStartFraction) ==
               std::bit_cast<std::uint64_t>(b.dStartFraction) &&
           std::bit_cast<std::uint64_t>(a.dLengthFraction) ==
               std::bit_cast<std::uint64_t>(b.dLengthFraction);
}

void CScoreDlg::ResetScore() {
    m_nSelectedEffect = -1;
    for (std::int32_t s = 0; s < SLOT_COUNT; ++s) {
        m_slots[s].nEffect = -1;
        ComputeSlotGeometry(m_slots[s], RegionTable[REGION_SLOT_FIRST + s], ScoreArea);
    }
}

void CScoreDlg::InvalidateScore() {
    InvalidateRect(m_pScoreArea, true);
}

void CScoreDlg::CommitSlotGeometry(std::int32_t s) {
    const ScoreSlot before = m_slots[s];
    ComputeSlotGeometry(m_slots[s], *m_pRegions[REGION_SLOT_FIRST + s], *m_pScoreArea);
    m_history.Record(s, before, m_slots[s]);
    KeepScore();
    InvalidateScore();
    if (!SameSlot(before, m_slots[s]))
        AnnounceSlot(s);
}

void CScoreDlg::AssignSlot(std::int32_t s) {
    const ScoreSlot before = m_slots[s];
    m_slots[s].nEffect = m_nSelectedEffect;
    m_history.Record(s, before, m_slots[s]);
    KeepScore();
    InvalidateScore();
    if (!SameSlot(before, m_slots[s]))
        AnnounceSlot(s);
}

void CScoreDlg::ClearSlot(std::int32_t s) {
    const ScoreSlot before = m_slots[s];
    m_slots[s].nEffect = -1;
    m_history.Record(s, before, m_slots[s]);
    KeepScore();
    InvalidateScore();
    if (!SameSlot(before, m_slots[s]))
        AnnounceSlot(s);
}

// Undo and redo change the score as an edit does: the slot record, its rectangle (which it
// matches outside a drag) and the repaint. During a drag the rectangle runs ahead of the
// record, so then they do nothing.
void CScoreDlg::OnEditUndo() {
    TakeHistoryStep(&CScoreHistory::Undo, "Annullato: ", "Niente da annullare");
}

void CScoreDlg::OnEditRedo() {
    TakeHistoryStep(&CScoreHistory::Redo, "Ripetuto: ", "Niente da ripetere");
}

void CScoreDlg::TakeHistoryStep(std::int32_t (CScoreHistory::*step)(ScoreSlots&), const char* done,
                                const char* none) {
    if (m_nDragMode != DRAG_NONE)
        return;
    const std::int32_t s = (m_history.*step)(m_slots);
    ShowRestoredSlot(s);
    if (s >= 0)
        AnnounceSlot(s, done);
    else
        Announce(none);
}

void CScoreDlg::ShowRestoredSlot(std::int32_t s) {
    if (s < 0)
        return;
    CRect& rect = *m_pRegions[REGION_SLOT_FIRST + s];
    rect.left = m_slots[s].nX;
    rect.right = m_slots[s].nX + m_slots[s].nWidth;
    KeepScore();
    InvalidateScore();
}
