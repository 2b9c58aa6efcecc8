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

namespace {

// The reason a text could not be kept, in the program's words.
const char* FaultText(FileFault fault) {
    switch (fault) {
        case FileFault::Full:
            return "il disco \xE8 pieno";
        case FileFault::ReadOnly:
            return "la cartella \xE8 di sola lettura";
        case FileFault::Refused:
            return "manca il permesso di scriverci";
        case FileFault::NotOwn:
            return "la cartella \xE8 di un altro utente";
        case FileFault::NotFolder:
        case FileFault::NotRegular:
            return "al suo posto c'\xE8 un link o un file";
        case FileFault::Missing:
            return "la cartella non c'\xE8 (la condivisione non \xE8 montata?)";
        case FileFault::InUse:
            return "un altro programma lo sta scrivendo";
        default:
            return "errore di scrittura";
    }
}

}  // namespace

FileFault CScoreDlg::HoldKeptScore() {
    CBackend& backend = AfxGetApp()->Backend();
    const std::string file = KeptScoreFile(backend.LoginName(), m_apszSceneFiles[m_nScene]);
    FileFault fault = FileFault::None;
    if (!file.empty())
        m_pKeptText = backend.Files().HoldText(file, fault);
    return fault;
}

// A write that fails costs little: the score goes on, the next step tries again, and the pupil
// is told once, with the reason, that the work is not being kept.
void CScoreDlg::TellNotKept(FileFault fault, const std::string& file) {
    if (fault == FileFault::None || m_bToldNotKept)
        return;
    m_bToldNotKept = true;
    const std::string folder = file.substr(0, file.rfind('/'));
    const std::string text = "Il lavoro non si pu\xF2 conservare in " + folder + ": " +
                             FaultText(fault) +
                             ".\n\nSi pu\xF2 continuare, ma non si potr\xE0 riprendere.";
    MessageBox(text.c_str(), "Errore", MB_OK);
}

void CScoreDlg::KeepScore() {
    const std::string code = EncodeScore(m_nScene, m_slots);
    if (code.empty() || code == m_sKeptCode)
        return;
    m_sKeptCode = code;
    CBackend& backend = AfxGetApp()->Backend();
    theApp.Host().ShowScoreCode(code);
    const std::string file = KeptScoreFile(backend.LoginName(), m_apszSceneFiles[m_nScene]);
    if (m_pKeptText)
        TellNotKept(m_pKeptText->Keep(code + "\n"), file);
    else if (!file.empty())
        TellNotKept(backend.Files().KeepText(file, code + "\n"), file);
}

void CScoreDlg::KeepRecordingScore(const char* recording) {
    const std::string code = EncodeScore(m_nScene, m_slots);
    const std::string file = RecordingScoreFile(recording);
    if (!code.empty())
        TellNotKept(AfxGetApp()->Backend().Files().KeepText(file, code + "\n"), file);
}
