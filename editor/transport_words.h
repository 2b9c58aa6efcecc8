// SPDX-License-Identifier: GPL-3.0-or-later
// The transport strip's four words: where each lies by client x, the hidden button that carries
// its name and Alt letter, and the command it runs. The pixels between them do nothing.
#pragma once

#include <cstdint>

#include "app/score_dlg.h"

struct TransportWord {
    std::int32_t firstX, lastX;
    std::uint16_t controlId;
    void (CScoreDlg::*run)();
};
inline constexpr TransportWord TRANSPORT_WORDS[] = {
    {1, 58, IDC_LISTEN, &CScoreDlg::PlayScore},
    {60, 110, IDC_STOP, &CScoreDlg::StopScore},
    {112, 180, IDC_RECORD, &CScoreDlg::RecordScore},
    {182, 211, IDC_EXIT, &CScoreDlg::OnExit},
};
inline constexpr std::int32_t TRANSPORT_WORD_COUNT = 4;
