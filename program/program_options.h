// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own options: the flags before the scene on its command line, as the launcher,
// a teacher or the web page's address give them. The scene itself is still the command line's
// last character.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CProgramOptions {
    std::optional<double> scale;       // --scale N: the picture's scale, as QUORVEL_SCALE asks
    std::optional<bool> fullscreen;    // --fullscreen, --no-fullscreen
    std::optional<bool> kiosk;         // --kiosk, --no-kiosk: the class cannot leave by accident
    std::optional<bool> classSounds;   // --suoni-classe, --no-suoni-classe: the class-sound box
    std::string score;                 // --partitura CODE: a composition to reopen
    std::vector<std::string> refused;  // what was not understood, as it was given
};

// Reads the options from the command line (argv joined by single blanks, argv[0] first). Any
// word that is not an option is left alone (the program's path, the scene); an option it does
// not know, or one with a bad value, is named in refused and otherwise ignored.
CProgramOptions ParseProgramOptions(std::string_view commandLine);

