// SPDX-License-Identifier: GPL-3.0-or-later
// Work that is kept: a composition opened from its code at the start, its code kept after every
// step (in the class folder's partiture/USER/SCENE.txt, and where the platform has one in the
// page's address), and the code of each recording's score beside it.
#include "app/score_app.h"
#include "app/score_dlg.h"
#include "class_folder/kept_files.h"
#include "score/score_code.h"

bool CScoreDlg::OpenScoreCode(std::string_view code) {
    const std::optional<ScoreCode> read = DecodeScore(code);
    const bool opened = read && read->nScene == m_nScene;
    if (opened) {
        m_slots = read->slots;
        for (std::int32_t s = 0; s < SLOT_COUNT; ++s) {
            CRect& rect = *m_pRegions[REGION_SLOT_FIRST + s];
            rect.left = m_slots[s].nX;
            rect.right = m_slots[s].nX + m_slots[s].nWidth;
        }
    }
    // Only a step changes what is kept: a gesture that changes nothing keeps nothing.
    m_sKeptCode = EncodeScore(m_nScene, m_slots);
    return opened || code.empty();
}

void CScoreDlg::RemoveLeftovers() {
    CBackend& backend = AfxGetApp()->Backend();
    const std::string kept = KeptScoreFile(backend.LoginName(), m_apszSceneFiles[m_nScene]);
    const std::string folders[] = {".", std::string(KEPT_SCORES_FOLDER),
                                   kept.substr(0, kept.rfind('/') + 1)};
    for (const std::string& folder : folders)
        if (!folder.empty())
            backend.Files().RemoveLeftovers(folder);
}

// A write that fails costs nothing: the score goes on, and the next step tries again.
void CScoreDlg::KeepScore() {
    const std::string code = EncodeScore(m_nScene, m_slots);
    if (code.empty() || code == m_sKeptCode)
        return;
    m_sKeptCode = code;
    CBackend& backend = AfxGetApp()->Backend();
    theApp.Host().ShowScoreCode(code);
    const std::string file = KeptScoreFile(backend.LoginName(), m_apszSceneFiles[m_nScene]);
    if (!file.empty())
        backend.Files().KeepText(file, code + "\n");
}

void CScoreDlg::KeepRecordingScore(const char* recording) {
    const std::string code = EncodeScore(m_nScene, m_slots);
    if (!code.empty())
        AfxGetApp()->Backend().Files().KeepText(RecordingScoreFile(recording), code + "\n");
}
