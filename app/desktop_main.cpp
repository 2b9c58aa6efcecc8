// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry point on the real backend: without a display it says so in one line and
// fails; otherwise it runs the program.
#include <cstdio>
#include <filesystem>
#include <memory>

#include "program/program_entry.h"
#include "backends/sdl/sdl_backend.h"
#include "sound_import/folder_class_sounds.h"

int main(int argc, char** argv) {
    CSdlBackend backend(argc, argv);
    if (!backend.HasDisplay()) {
        std::fputs("quorvel: nessuno schermo su cui aprire la finestra\n", stderr);
        return 1;
    }
    // The class's own sounds are kept in the folder the program runs in, as the launcher keeps
    // them.
    std::error_code ec;
    backend.SetClassSounds(std::make_unique<CFolderClassSounds>(
        std::filesystem::current_path(ec), CFolderClassSounds::FindInstalledSounds()));
    return RunProgram(backend);
}
