// SPDX-License-Identifier: GPL-3.0-or-later
// What a platform's entry point runs: the program, on that platform's backend and host.
#pragma once

class CBackend;
class CProgramHost;

// Runs the application object to its end; returns the process's exit status.
int RunProgram(CBackend& backend, CProgramHost& host);
