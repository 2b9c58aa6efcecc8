// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own options, read from its command line.
#include "program/program_options.h"

#include "framework/scale_setting.h"

namespace {

// Splits the command line at blanks and sorts its words into options, matching each "--" word
// against two tables in turn: first those that take one of two words, then, after the scale and
// the score, the plain switches. The words are views into the caller's line, so they serve only
// during the parse, and what the result keeps as text is copied into its own strings. A later
// option overrides an earlier one of the same name.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    while (!line.empty()) {
        const std::size_t blank = line.find(' ');
        // A blank at the very front gives no word, so a run of blanks never yields an empty one.
        if (blank != 0)
            words.push_back(line.substr(0, blank));
        // Must come before the removal: npos + 1 wraps to 0, which would remove nothing and loop
        // forever.
        if (blank == std::string_view::npos)
            break;
        line.remove_prefix(blank + 1);
    }
    return words;
}

struct SwitchOption {
    std::string_view name;  // without the leading "--" and without "no-"
    // Stays empty unless the flag was given, which tells "not given" from "off".
    std::optional<bool> CProgramOptions::*member;
};

constexpr SwitchOption SWITCHES[] = {
    {FULLSCREEN_SWITCH, &CProgramOptions::fullscreen},
    {KIOSK_SWITCH, &CProgramOptions::kiosk},
    {CLASS_SOUNDS_SWITCH, &CProgramOptions::classSounds},
    {AMBIENCE_SWITCH, &CProgramOptions::ambience},
};

struct ChoiceOption {
    const CChoiceWords& words;
    std::optional<bool> CProgramOptions::*member;
};

constexpr ChoiceOption CHOICES[] = {
    {CONTRAST_WORDS, &CProgramOptions::highContrast},
    {ANNOUNCE_WORDS, &CProgramOptions::announceSounds},
    {TOUCH_WORDS, &CProgramOptions::simpleTouch},
};

const ChoiceOption* FindChoice(std::string_view name) {
    for (const ChoiceOption& choice : CHOICES)
        if (choice.words.name == name)
            return &choice;
    return nullptr;
}

}  // namespace

CProgramOptions ParseProgramOptions(std::string_view commandLine) {
    CProgramOptions options;
    const std::vector<std::string_view> words = Words(commandLine);
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string_view word = words[i];
        if (!word.starts_with("--"))
            continue;
        const std::string_view name = word.substr(2);
        const bool hasValue = i + 1 < words.size();
        if (const ChoiceOption* choice = FindChoice(name)) {
            const std::string_view value = hasValue ? words[i + 1] : std::string_view();
            // The next word is consumed only when it fits: "--contrasto --kiosk" refuses
            // "--contrasto" and still reads "--kiosk" as a switch.
            if (value == choice->words.on || value == choice->words.off) {
                options.*choice->member = value == choice->words.on;
                ++i;
            } else {
                options.refused.emplace_back(word);
            }
            continue;
        }
        if (name == SCALE_OPTION || name == SCORE_OPTION) {
            if (!hasValue) {
                options.refused.emplace_back(word);
                continue;
            }
            const std::string_view value = words[++i];
            if (name == SCORE_OPTION) {
                options.score = value;
            } else if (const std::optional<double> scale = ParseScale(value)) {
                options.scale = scale;
            } else {
                options.refused.push_back(std::string(word) + " " + std::string(value));
            }
            continue;
        }
        // "--no-kiosk" gives the base "kiosk" and stores false; "--kiosk" stores true.
        const bool negated = name.starts_with("no-");
        const std::string_view base = negated ? name.substr(3) : name;
        bool known = false;
        for (const SwitchOption& option : SWITCHES) {
            if (option.name == base) {
                options.*option.member = !negated;
                known = true;
            }
        }
        if (!known)
            options.refused.emplace_back(word);
    }
    return options;
}
