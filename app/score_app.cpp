// SPDX-License-Identifier: GPL-3.0-or-later
// The application object and the program's entry on a backend.
#include "app/score_app.h"

#include "app/score_dlg.h"
#include "program/program_entry.h"
#include "resources/resource_script.h"

CScoreApp theApp;

CScoreApp::CScoreApp()
    : CWinApp(nullptr), m_programResources(RESOURCE_SCRIPT, DIALOG_TEMPLATES, EmbeddedFile) {}
CScoreApp::~CScoreApp() = default;

bool CScoreApp::OnCmdMsg(std::uint16_t id) {
    // The message map's one line: the help command goes to the framework's help.
    if (id == ID_HELP) {
        CWinApp::OnHelp();
        return true;
    }
    return false;
}

bool CScoreApp::InitInstance() {
    auto dialog = std::make_unique<CScoreDlg>(nullptr);
    m_pMainWnd = dialog.get();
    SetDialogBkColor(DIALOG_BK_COLOUR, DIALOG_TEXT_COLOUR);
    dialog->DoModal();
    m_pMainWnd = nullptr;
    return false;
}

int RunProgram(CBackend& backend) {
    return AfxWinMain(backend, theApp.m_programResources);
}
