// SPDX-License-Identifier: GPL-3.0-or-later
// The history of score steps: a list of slot changes and how many of them are in force.
#include "score/score_history.h"

CScoreHistory::CScoreHistory(std::size_t capacity) : m_capacity(capacity) {}

void CScoreHistory::Record(std::int32_t s, const ScoreSlot& before, const ScoreSlot& after) {
    if (s < 0 || s >= SLOT_COUNT || SameSlot(before, after) || m_capacity == 0)
        return;
    m_steps.resize(m_done);
    if (m_steps.size() == m_capacity)
        m_steps.pop_front();
    m_steps.push_back({s, before, after});
    m_done = m_steps.size();
}

std::int32_t CScoreHistory::Undo(ScoreSlots& slots) {
    if (m_done == 0)
        return -1;
    const Step& step = m_steps[--m_done];
    slots[step.slot] = step.before;
    return step.slot;
}

std::int32_t CScoreHistory::Redo(ScoreSlots& slots) {
    if (m_done == m_steps.size())
        return -1;
    const Step& step = m_steps[m_done++];
    slots[step.slot] = step.after;
    return step.slot;
}
