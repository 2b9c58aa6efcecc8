// SPDX-License-Identifier: GPL-3.0-or-later
// The application object: sets the dialog colours and runs the main dialog modally.
#pragma once

#include "framework/wnd.h"
#include "program/program_host.h"
#include "program/program_options.h"

class CScoreApp : public CWinApp {
public:
    CScoreApp();
    ~CScoreApp() override;
    bool InitInstance() override;
    int ExitInstance() override { return m_exitStatus; }
    bool OnCmdMsg(std::uint16_t id) override;

    // The window system, the platform and the resources, with the flags read from the command
    // line: what RunProgram does before the program starts (tests, too).
    void Attach(CBackend& backend, CProgramHost& host, CResourceModule& resources);
    // The platform and the flags the program was started with.
    CProgramHost& Host() { return *m_host; }
    const CProgramOptions& Options() const { return m_options; }
    // Shows what the launcher left to read, once, in a box owned by the window.
    void ShowLauncherNotice(CWnd& owner);

    // The program's resources: the embedded files through the resource script.
    CResourceModule m_programResources;

private:
    CProgramHost* m_host = nullptr;
    CProgramOptions m_options;
    CLauncherMessage m_launcherNotice;
    int m_exitStatus = 0;
};

extern CScoreApp theApp;
