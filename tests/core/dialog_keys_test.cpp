// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog's keyboard path in the framework: which key, with which modifiers, and which touch
// tap sends which command; which keys take their automatic repeats; F11's whole screen.
#include <gtest/gtest.h>

#include <vector>

#include "support/dialog_fixture.h"

namespace {

// A dialog on the program's template that notes every command it is sent, and every key or tap
// that reaches it as such.
class CCommandLog final : public CDialog {
public:
    // The null argument means that the dialog is created without a parent.
    CCommandLog() : CDialog(IDD_SCORE, nullptr) {}
    std::vector<std::uint16_t> commands;
    // Counts key presses and taps that arrive as plain messages. It is not reset between rows, so
    // the test compares it with a value taken before each post.
    int untranslated = 0;

protected:
    // Commands are noted and reported as handled at once, so IDOK and IDCANCEL are merely recorded
    // and the same dialog can serve the whole table.
    bool OnWndMsg(const CMessage& m, std::intptr_t&) override {
        if (m.message == WM_COMMAND) {
            commands.push_back(m.commandId);
            return true;
        }
        // The comparison adds 0 or 1. Returning false leaves the message unhandled, so counting it
        // does not swallow it.
        untranslated += m.message == WM_KEYDOWN || m.message == WM_TOUCHTAP;
        return false;
    }
};

// One posted message and the command expected from it. For WM_TOUCHTAP the key field carries the
// number of fingers, and flags holds modifier bits, the repeat bit or the touch flag.
struct KeyCase {
    const char* what;
    std::uint32_t message, key, flags;
    std::uint16_t command;  // 0: none
};

class DialogKeysTest : public DialogFixture {};

// Held keys differ by command: undo and redo are sent again on each automatic repeat, while Enter,
// Esc, F1 and F11 with KEY_REPEAT send nothing. Modifiers must match for the letter shortcuts, so
// Ctrl+Alt+Z is not undo, yet Ctrl+Enter still counts as Enter and Alt+Shift+A as the mnemonic
// Alt+A.
TEST_F(DialogKeysTest, ShortcutsMnemonicsAndTapsSendTheirCommands) {
    constexpr std::uint32_t CTRL = KEY_CONTROL, SHIFT = KEY_SHIFT, ALT = KEY_ALT;
    constexpr std::uint32_t REPEAT = KEY_REPEAT;
    const KeyCase cases[] = {
        {"Ctrl+Z", WM_KEYDOWN, 'Z', CTRL, ID_EDIT_UNDO},
        {"Ctrl+Z held", WM_KEYDOWN, 'Z', CTRL | REPEAT, ID_EDIT_UNDO},
        {"Ctrl+Y", WM_KEYDOWN, 'Y', CTRL, ID_EDIT_REDO},
        {"Ctrl+Y held", WM_KEYDOWN, 'Y', CTRL | REPEAT, ID_EDIT_REDO},
        {"Ctrl+Shift+Z", WM_KEYDOWN, 'Z', CTRL | SHIFT, ID_EDIT_REDO},
        {"Ctrl+Shift+Z held", WM_KEYDOWN, 'Z', CTRL | SHIFT | REPEAT, ID_EDIT_REDO},
        {"Z alone", WM_KEYDOWN, 'Z', 0, 0},
        {"Shift+Z", WM_KEYDOWN, 'Z', SHIFT, 0},
        {"Alt+Z", WM_KEYDOWN, 'Z', ALT, 0},
        {"Ctrl+Alt+Z", WM_KEYDOWN, 'Z', CTRL | ALT, 0},
        {"Ctrl+Shift+Y", WM_KEYDOWN, 'Y', CTRL | SHIFT, 0},
        {"Ctrl+X", WM_KEYDOWN, 'X', CTRL, 0},
        {"Ctrl+Alt+Q", WM_KEYDOWN, 'Q', CTRL | ALT, IDCANCEL},
        {"Ctrl+Q", WM_KEYDOWN, 'Q', CTRL, 0},
        {"Alt+Q", WM_KEYDOWN, 'Q', ALT, 0},
        {"Enter", WM_KEYDOWN, VK_RETURN, 0, IDOK},
        {"Ctrl+Enter", WM_KEYDOWN, VK_RETURN, CTRL, IDOK},
        {"Enter held", WM_KEYDOWN, VK_RETURN, REPEAT, 0},
        {"Esc", WM_KEYDOWN, VK_ESCAPE, 0, IDCANCEL},
        {"Esc held", WM_KEYDOWN, VK_ESCAPE, REPEAT, 0},
        {"F1", WM_KEYDOWN, VK_F1, 0, ID_HELP},
        {"F1 held", WM_KEYDOWN, VK_F1, REPEAT, 0},
        {"F11", WM_KEYDOWN, VK_F11, 0, ID_VIEW_FULLSCREEN},
        {"F11 held", WM_KEYDOWN, VK_F11, REPEAT, 0},
        {"Alt+F11", WM_KEYDOWN, VK_F11, ALT, 0},
        {"Alt+E", WM_KEYDOWN, 'E', ALT, IDC_EXIT},
        {"Ctrl+Alt+E", WM_KEYDOWN, 'E', CTRL | ALT, IDC_EXIT},
        {"Alt+R held", WM_KEYDOWN, 'R', ALT | REPEAT, 0},
        {"Alt+Shift+A", WM_KEYDOWN, 'A', ALT | SHIFT, IDC_LISTEN},
        {"two fingers", WM_TOUCHTAP, 2, 0, ID_EDIT_UNDO},
        {"two fingers, touch flag", WM_TOUCHTAP, 2, MK_TOUCH, ID_EDIT_UNDO},
        {"three fingers", WM_TOUCHTAP, 3, 0, ID_EDIT_REDO},
        {"one finger", WM_TOUCHTAP, 1, 0, 0},
        {"four fingers", WM_TOUCHTAP, 4, 0, 0},
    };
    CCommandLog dialog;
    // The dialog is a local object, so this global pointer must be cleared again before the test
    // returns; otherwise it would dangle into later tests.
    theApp.m_pMainWnd = &dialog;
    ASSERT_TRUE(dialog.Create());
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, a command from the previous row would be counted in the current one.
        dialog.commands.clear();
        const int untranslated = dialog.untranslated;
        backend.Post({.message = c.message, .keyFlags = c.flags, .key = c.key});
        // The queue is pumped until PumpMessage returns false, so the posted key and the command
        // it leads to have both been dispatched before the checks.
        while (dialog.PumpMessage(false)) {
        }
        // A key that becomes a command must send it exactly once and must not also arrive as a key
        // press; the counter therefore stays where it was.
        if (c.command != 0) {
            EXPECT_EQ(dialog.commands, std::vector<std::uint16_t>{c.command});
            EXPECT_EQ(dialog.untranslated, untranslated);
        } else {
            EXPECT_TRUE(dialog.commands.empty());
            EXPECT_EQ(dialog.untranslated, untranslated + 1);  // it reaches the dialog as it is
        }
    }
    dialog.DestroyWindow();
    theApp.m_pMainWnd = nullptr;
}

// F11 puts the picture over the whole screen and back; --fullscreen starts there; a kiosk keeps
// its screen as it was started, F11 or not.
struct FullscreenCase {
    // The whole command line, program path included, as the fixture's base class receives it.
    const char* commandLine;
    // The whole-screen state expected after the start, after one F11 and after a second F11.
    bool atStart, afterF11, afterF11Twice;
};

class FullscreenTest : public DialogFixture, public ::testing::WithParamInterface<FullscreenCase> {
protected:
    // GetParam() is static and gtest sets the parameter before it constructs the fixture, so it
    // can be read here although the WithParamInterface base is constructed after DialogFixture.
    FullscreenTest() : DialogFixture(GetParam().commandLine) {}
};

// F11 is pressed twice because one press cannot tell a toggle from a key that merely switches the
// whole screen on. The messages are pumped after each press, since the state is read straight from
// the backend.
TEST_P(FullscreenTest, F11TogglesTheWholeScreenUnlessInAKiosk) {
    const FullscreenCase& c = GetParam();
    Start();
    EXPECT_EQ(backend.IsFullscreen(), c.atStart);
    Key(VK_F11);
    while (dialog->PumpMessage(false)) {
    }
    EXPECT_EQ(backend.IsFullscreen(), c.afterF11);
    Key(VK_F11);
    while (dialog->PumpMessage(false)) {
    }
    EXPECT_EQ(backend.IsFullscreen(), c.afterF11Twice);
    // Neither press may close the dialog.
    EXPECT_FALSE(dialog->IsEnded());
}

// Of two opposed options the later wins, so --fullscreen --no-fullscreen starts in a window. With
// --kiosk the three states are equal: false throughout when started alone, true throughout when
// --fullscreen is given as well.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, FullscreenTest,
    ::testing::Values(FullscreenCase{"/usr/bin/quorvel 1", false, true, false},
                      FullscreenCase{"/usr/bin/quorvel --fullscreen 2", true, false, true},
                      FullscreenCase{"/usr/bin/quorvel --fullscreen --no-fullscreen 2", false, true,
                                     false},
                      FullscreenCase{"/usr/bin/quorvel --kiosk 1", false, false, false},
                      FullscreenCase{"/usr/bin/quorvel --kiosk --fullscreen 1", true, true, true}));

}  // namespace
