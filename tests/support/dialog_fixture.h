// SPDX-License-Identifier: GPL-3.0-or-later
// A main dialog on the headless backend, created afresh for each test, with the program's own
// resources and a fresh region table.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/headless_program.h"

class DialogFixture : public ::testing::Test, protected CHeadlessProgram {
protected:
    // Builds the backend and resources; call Start() (after any set-up of failures) to create
    // the dialog as the program does.
    explicit DialogFixture(std::string commandLine = "/usr/bin/quorvel")
        : CHeadlessProgram(std::move(commandLine)) {}

    CScoreDlg& Start() {
        EXPECT_TRUE(Create());
        return *dialog;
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
};
