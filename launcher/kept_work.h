// SPDX-License-Identifier: GPL-3.0-or-later
// Work that is kept, from the launcher's side: --resume opens a scene with the user's last
// composition of it, --open a composition's code or a link from the browser, and --list names
// the code each recording was made from.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace launcher {

struct KeptWork {
    bool resume = false;              // --resume [SCENE]
    std::optional<std::string> open;  // --open CODE-or-link
};

// Takes --resume or --open CODE at argv[i] (moving i past a value); false for any other word.
bool ParseKeptWorkFlag(const std::string& arg, int& i, int argc, char** argv, KeptWork& work);

// The program's words for the kept work, to go before the scene ("--partitura CODE"), and the
// scene they open; false with the line in error for a text that is no code or a code of
// another scene than the one asked for. Problems (a kept file that is damaged) are named and
// passed over: the run starts plain.
bool KeptWorkWords(const KeptWork& work, const std::filesystem::path& folder,
                   std::optional<std::string>& scene, std::vector<std::string>& words,
                   std::vector<std::string>& problems, std::string& error);

// What text that is a code or a page's address holding one (?...&partitura=CODE...) opens: the
// code (nothing when there is none of a code's shape) and the scene the address names. Read as
// the page reads its address (tests/link_cases.txt): the first of each name, each value
// percent-decoded once, the code trimmed of white space around it, the scene only as one word,
// a digit 1 to 5.
struct LinkReading {
    std::optional<std::string> code;
    std::optional<std::string> scene;
};
LinkReading ReadLink(const std::string& text);

// The code alone.
std::optional<std::string> CodeInText(const std::string& text);

// Prints each recording of the folder with the code of the score it was made from.
int ListRecordingScores(const std::filesystem::path& folder);

}  // namespace launcher
