// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry point in the browser: the page has filled the folder and loaded the font
// before it starts this; when the program ends, the page says so.
#include <emscripten.h>

#include "platform/program_entry.h"
#include "platform/web/web_backend.h"

// clang-format off
EM_JS(void, web_program_ended, (), { Module.page.programEnded(); });
// clang-format on

int main(int argc, char** argv) {
    int status = 0;
    {
        CWebBackend backend(argc, argv);
        status = RunProgram(backend);
    }  // the sound stops with the backend
    web_program_ended();
    return status;
}
