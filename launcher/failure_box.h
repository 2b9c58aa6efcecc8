// SPDX-License-Identifier: GPL-3.0-or-later
// The launcher's failures shown where a user started from the menu sees them: in the program's
// own message box, since no terminal shows standard error there.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace launcher {

// The environment variables the program reads its launcher's message from: a notice shown over
// the program as it starts, or a failure shown alone, after which the program ends.
constexpr const char* NOTICE_VARIABLE = "QUORVEL_LAUNCHER_NOTICE";
constexpr const char* FAILURE_VARIABLE = "QUORVEL_LAUNCHER_FAILURE";

// True where standard error is not a terminal and there is a display to show a box on.
bool WantsBox();

// How many problems a notice names (and standard error), then how many more there are, so that
// the text always fits the environment it travels in and the box the screen.
constexpr std::size_t NAMED_PROBLEMS = 5;

// The problems as a box shows them, each after a blank line: the first NAMED_PROBLEMS, then
// "e altri N".
std::string ProblemsText(const std::vector<std::string>& problems);

// Runs the program to show text (UTF-8) as a failure and waits until the box is closed.
void ShowFailureBox(const std::filesystem::path& program, const std::string& text);

}  // namespace launcher
