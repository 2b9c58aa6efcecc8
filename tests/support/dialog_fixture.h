// A main dialog on the headless backend, created afresh for each test, with the program's own
// resources and a fresh region table.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/score_app.h"
#include "app/score_dlg.h"
#include "platform/headless/headless_backend.h"
#include "resources/resource_script.h"

class DialogFixture : public ::testing::Test {
protected:
    // Builds the backend and resources; call Start() (after any set-up of failures) to create
    // the dialog as the program does.
    explicit DialogFixture(std::string commandLine = "/usr/bin/quorvel")
        : backend(std::move(commandLine)),
          resources(RESOURCE_SCRIPT, DIALOG_TEMPLATES, EmbeddedFile) {
        RegionTable = InitialRegions();
        theApp.Attach(backend, resources);
        theApp.SetDialogBkColor(DIALOG_BK_COLOUR, DIALOG_TEXT_COLOUR);
    }

    ~DialogFixture() override {
        if (dialog)
            dialog->DestroyWindow();
        theApp.m_pMainWnd = nullptr;
    }

    CScoreDlg& Start() {
        dialog = std::make_unique<CScoreDlg>(nullptr);
        theApp.m_pMainWnd = dialog.get();
        EXPECT_TRUE(dialog->Create());
        return *dialog;
    }

    // Delivers the messages posted so far, then paints, as the modal loop does between them.
    void Pump() {
        while (dialog->PumpMessage(false))
            dialog->UpdateWindow();
        dialog->UpdateWindow();
    }

    void Post(std::uint32_t message, CPoint point, std::uint32_t flags = 0) {
        backend.Post({.message = message, .keyFlags = flags, .point = point});
    }
    void Key(std::uint32_t key, std::uint32_t flags = 0) {
        backend.Post({.message = WM_KEYDOWN, .keyFlags = flags, .key = key});
    }
    void Command(std::uint16_t id) { backend.Post({.message = WM_COMMAND, .commandId = id}); }

    ColourValue Screen(std::int32_t x, std::int32_t y) const {
        return dialog->Canvas()->Surface().At(x, y);
    }

    CHeadlessBackend backend;
    CResourceModule resources;
    std::unique_ptr<CScoreDlg> dialog;
};
