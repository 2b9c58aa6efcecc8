// SPDX-License-Identifier: GPL-3.0-or-later
// Showing the launcher's failures in the program's message box.
#include "launcher/failure_box.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "framework/program_text.h"

// Starts the program again as a child whose environment carries the failure text, then blocks
// until that child ends; the display test and the problem list are separate helpers that start
// nothing.
extern char** environ;

namespace launcher {

namespace {

// A variable set to an empty value counts as unset.
bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

}  // namespace

bool WantsBox() {
    return !isatty(STDERR_FILENO) && (Set("DISPLAY") || Set("WAYLAND_DISPLAY"));
}

// Seven problems give the first five and then "e altri 2"; an empty list gives an empty string.
std::string ProblemsText(const std::vector<std::string>& problems) {
    std::string text;
    for (std::size_t i = 0; i < problems.size() && i < NAMED_PROBLEMS; ++i)
        text += "\n\n" + problems[i];
    if (problems.size() > NAMED_PROBLEMS)
        text += "\n\ne altri " + std::to_string(problems.size() - NAMED_PROBLEMS);
    return text;
}

void ShowFailureBox(const std::filesystem::path& program, const std::string& text) {
    std::vector<std::string> variables;
    for (char** v = environ; *v != nullptr; ++v) {
        const std::string_view variable = *v;
        // Inherited values of both variables are dropped, so the child finds just the one added
        // below; the "=" spares longer names with the same beginning.
        if (!variable.starts_with(std::string(NOTICE_VARIABLE) + "=") &&
            !variable.starts_with(std::string(FAILURE_VARIABLE) + "="))
            variables.emplace_back(variable);
    }
    variables.push_back(std::string(FAILURE_VARIABLE) + "=" + ProgramTextFromUtf8(text));
    // Pointers are taken only once variables is complete, since a later push_back could move the
    // strings and leave them dangling.
    std::vector<char*> envp;
    for (std::string& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return;
    int status = 0;
    // A signal can interrupt the wait, so EINTR tries again; any other error ends it.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace launcher
