// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry point in the browser: the page has filled the folder and loaded the font
// before it starts this; when the program ends, the page says so.
#include "backends/web/web_backend.h"
#include "program/program_entry.h"

int main(int argc, char** argv) {
    int status = 0;
    {
        CWebBackend backend(argc, argv);
        status = RunProgram(backend, backend);
    }  // the sound stops with the backend
    TellPageProgramEnded();
    return status;
}
