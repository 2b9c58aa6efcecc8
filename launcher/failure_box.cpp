// SPDX-License-Identifier: GPL-3.0-or-later
// Showing the launcher's failures in the program's message box.
#include "launcher/failure_box.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

// Shows a launcher failure by running the program with the message in its environment and waiting
// for it to end. WantsBox tells whether that is worthwhile; ShowFailureBox builds the environment,
// passing the text through ProgramText because the program reads 8-bit text.
extern char** environ;

namespace launcher {

namespace {

// A variable that is present but empty counts as not set.
bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// The characters of the Western code page above Latin-1's that the launcher's words use.
struct Extra {
    char32_t code;
    char byte;
};
constexpr Extra EXTRAS[] = {{U'\u2013', '\x96'}, {U'\u2014', '\x97'}, {U'\u2018', '\x91'},
                            {U'\u2019', '\x92'}, {U'\u201c', '\x93'}, {U'\u201d', '\x94'},
                            {U'\u2026', '\x85'}, {U'\u20ac', '\x80'}};

}  // namespace

bool WantsBox() {
    return !isatty(STDERR_FILENO) && (Set("DISPLAY") || Set("WAYLAND_DISPLAY"));
}

std::string ProgramText(std::string_view utf8) {
    std::string text;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // Keeps the lead byte's payload bits. For the euro sign, E2 82 AC, the length is 3 and E2
        // leaves 2; the next bytes make 0x82, then 0x20AC, which EXTRAS turns into 0x80.
        char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
        // Leads below 0xC2 are stray continuation bytes or overlong forms. The length test keeps
        // the loop inside the text.
        bool valid = (length == 1 || lead >= 0xC2) && i + length <= utf8.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        // A bad byte costs one '?' and reading resumes right after it, so E2 41 becomes "?A".
        i += valid ? length : 1;
        char byte = '?';
        if (valid && (code < 0x80 || (code >= 0xA0 && code <= 0xFF)))
            byte = static_cast<char>(code);
        for (const Extra& extra : EXTRAS)
            if (valid && extra.code == code)
                byte = extra.byte;
        text += byte;
    }
    return text;
}

void ShowFailureBox(const std::filesystem::path& program, const std::string& text) {
    // Inherited copies of both variables are dropped, so the child sees just this failure.
    std::vector<std::string> variables;
    for (char** v = environ; *v != nullptr; ++v) {
        const std::string_view variable = *v;
        if (!variable.starts_with(std::string(NOTICE_VARIABLE) + "=") &&
            !variable.starts_with(std::string(FAILURE_VARIABLE) + "="))
            variables.emplace_back(variable);
    }
    variables.push_back(std::string(FAILURE_VARIABLE) + "=" + ProgramText(text));
    // These pointers lead into the strings of variables, which must not grow or change from here
    // on.
    std::vector<char*> envp;
    for (std::string& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return;
    int status = 0;
    // A signal can interrupt the wait; any other error ends it.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace launcher
