// SPDX-License-Identifier: GPL-3.0-or-later
// What a backend's entry point runs: the program, on that backend.
#pragma once

class CBackend;

// Runs the application object to its end; returns the process's exit status.
int RunProgram(CBackend& backend);
