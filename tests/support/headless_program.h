// SPDX-License-Identifier: GPL-3.0-or-later
// The program on the headless backend, set up as its entry point sets it up: the application
// object attached to a fresh backend and the program's own resources, a fresh region table, and
// the main dialog created on demand and driven message by message.
#pragma once

#include <memory>
#include <string>

#include "app/score_app.h"
#include "app/score_dlg.h"
#include "backends/headless/headless_backend.h"
#include "resources/resource_script.h"

struct CHeadlessProgram {
    explicit CHeadlessProgram(std::string commandLine)
        : backend(std::move(commandLine)),
          resources(RESOURCE_SCRIPT, DIALOG_TEMPLATES, EmbeddedFile) {
        RegionTable = InitialRegions();
        theApp.Attach(backend, backend, resources);
        theApp.SetDialogBkColor(DIALOG_BK_COLOUR, DIALOG_TEXT_COLOUR);
    }
    ~CHeadlessProgram() {
        if (dialog)
            dialog->DestroyWindow();
        theApp.m_pMainWnd = nullptr;
    }
    CHeadlessProgram(const CHeadlessProgram&) = delete;
    CHeadlessProgram& operator=(const CHeadlessProgram&) = delete;

    // Creates the main dialog as the program does (call it after any set-up of failures).
    bool Create() {
        dialog = std::make_unique<CScoreDlg>(nullptr);
        theApp.m_pMainWnd = dialog.get();
        return dialog->Create();
    }

    // Delivers the messages posted so far, then paints, as the modal loop does between them.
    void Pump() {
        while (dialog->PumpMessage(false))
            dialog->UpdateWindow();
        dialog->UpdateWindow();
    }

    CHeadlessBackend backend;
    CResourceModule resources;
    std::unique_ptr<CScoreDlg> dialog;
};
