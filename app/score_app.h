// SPDX-License-Identifier: GPL-3.0-or-later
// The application object: sets the dialog colours and runs the main dialog modally.
#pragma once

#include "framework/wnd.h"

class CScoreApp : public CWinApp {
public:
    CScoreApp();
    ~CScoreApp() override;
    bool InitInstance() override;
    bool OnCmdMsg(std::uint16_t id) override;

    // The program's resources: the embedded files through the resource script.
    CResourceModule m_programResources;
};

extern CScoreApp theApp;
