// SPDX-License-Identifier: GPL-3.0-or-later
// What the program asks of the platform it runs on beyond the framework's window: what the
// launcher left for the user to read, where a composition's code is shown, and the class's own
// sounds. Each platform's entry point gives the program one, beside the framework's backend.
#pragma once

#include <string>
#include <string_view>

#include "program/class_sounds.h"

// What the program's launcher left for the user to read, for a start from the menu where no
// terminal shows its words: a notice shown over the program as it starts, or a failure shown
// alone before the program ends. The text is the program's 8-bit text; empty for none.
struct CLauncherMessage {
    std::string text;
    bool failure = false;
};

class CProgramHost {
public:
    virtual ~CProgramHost() = default;

    virtual CLauncherMessage LauncherMessage() const { return {}; }
    // Keeps the composition's code where this platform reopens it from (the browser's address);
    // nothing where the program's folder keeps it instead.
    virtual void ShowScoreCode(std::string_view code) { (void)code; }
    // Keeps a setting the user changed, as the flag's name and the address's value ("sfondo",
    // "0"), for the rest of the session where this platform keeps them (the browser's address);
    // nothing where the flags the run started with are all there is.
    virtual void KeepSessionSetting(std::string_view name, std::string_view value) {
        (void)name;
        (void)value;
    }
    // Offers the platform's file picker for a sound; its choice comes as WM_DROPFILES. False
    // where there is none (the desktop takes a dropped file instead).
    virtual bool ChooseSoundFile() { return false; }
    // Null where a class's sounds cannot be kept.
    virtual CClassSoundStore* ClassSounds() { return nullptr; }
};
