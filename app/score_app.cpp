// SPDX-License-Identifier: GPL-3.0-or-later
// The application object and the program's entry on a backend.
#include "app/score_app.h"

#include <utility>

#include "app/score_dlg.h"
#include "program/program_entry.h"
#include "resources/resource_script.h"

CScoreApp theApp;

CScoreApp::CScoreApp()
    : CWinApp("Quorvel"), m_programResources(RESOURCE_SCRIPT, DIALOG_TEMPLATES, EmbeddedFile) {}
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
    // A launcher that could not prepare the program's folder leaves its failure to be read,
    // and nothing to run.
    const CLauncherMessage message = m_host->LauncherMessage();
    if (message.failure) {
        AfxMessageBox(message.text.c_str());
        m_exitStatus = 1;
        return false;
    }
    m_launcherNotice = message;
    auto dialog = std::make_unique<CScoreDlg>(nullptr);
    m_pMainWnd = dialog.get();
    SetDialogBkColor(DIALOG_BK_COLOUR, DIALOG_TEXT_COLOUR);
    dialog->DoModal();
    m_pMainWnd = nullptr;
    return false;
}

void CScoreApp::ShowLauncherNotice(CWnd& owner) {
    const CLauncherMessage message = std::exchange(m_launcherNotice, {});
    if (!message.text.empty())
        owner.MessageBox(message.text.c_str(), "Quorvel", MB_OK);
}

void CScoreApp::Attach(CBackend& backend, CProgramHost& host, CResourceModule& resources) {
    m_host = &host;
    m_options = ParseProgramOptions(backend.CommandLine());
    m_exitStatus = 0;
    SetWindowOptions({.scale = m_options.scale,
                      .fullscreen = m_options.fullscreen.value_or(false),
                      .kiosk = m_options.kiosk.value_or(false)});
    CWinApp::Attach(backend, resources);
}

int RunProgram(CBackend& backend, CProgramHost& host) {
    theApp.Attach(backend, host, theApp.m_programResources);
    theApp.InitInstance();
    return theApp.ExitInstance();
}
