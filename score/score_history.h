// SPDX-License-Identifier: GPL-3.0-or-later
// The steps of the score that can be taken back and done again: each assignment, clearing and
// committed drag, kept for the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "score/score_model.h"

// How many steps the history keeps; past that it forgets the oldest. A step is under a hundred
// bytes, so a long day of editing fits in under a megabyte.
constexpr std::size_t SCORE_HISTORY_STEPS = 10000;

class CScoreHistory {
public:
    explicit CScoreHistory(std::size_t capacity = SCORE_HISTORY_STEPS);

    // Notes that slot s went from before to after. A change that leaves the slot exactly as it
    // was is no step. A step drops whatever could have been done again.
    void Record(std::int32_t s, const ScoreSlot& before, const ScoreSlot& after);

    // Puts the slot of the last step back as it was before it; returns that slot, or -1 when
    // there is nothing to take back.
    std::int32_t Undo(ScoreSlots& slots);
    // Does the step taken back last again; returns its slot, or -1 when there is none.
    std::int32_t Redo(ScoreSlots& slots);

    std::size_t UndoCount() const { return m_done; }
    std::size_t RedoCount() const { return m_steps.size() - m_done; }

private:
    struct Step {
        std::int32_t slot;
        ScoreSlot before;
        ScoreSlot after;
    };

    std::size_t m_capacity;
    std::deque<Step> m_steps;  // the oldest first; those from m_done on were taken back
    std::size_t m_done = 0;
};
