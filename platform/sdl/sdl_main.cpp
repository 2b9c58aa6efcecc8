// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry point on the real backend: without a display it says so in one line and
// fails; otherwise it runs the program.
#include <cstdio>

#include "platform/program_entry.h"
#include "platform/sdl/sdl_backend.h"

int main(int argc, char** argv) {
    CSdlBackend backend(argc, argv);
    if (!backend.HasDisplay()) {
        std::fputs("quorvel: nessuno schermo su cui aprire la finestra\n", stderr);
        return 1;
    }
    return RunProgram(backend);
}
