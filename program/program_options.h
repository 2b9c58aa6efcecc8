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
    std::optional<double> scale;         // --scale N: the picture's scale, as QUORVEL_SCALE asks
    std::optional<bool> fullscreen;      // --fullscreen, --no-fullscreen
    std::optional<bool> kiosk;           // --kiosk, --no-kiosk: the class cannot leave by accident
    std::optional<bool> classSounds;     // --suoni-classe, --no-suoni-classe: the class-sound box
    std::optional<bool> ambience;        // --sfondo, --no-sfondo: the scene's ambience heard
    std::optional<bool> highContrast;    // --contrasto alto|normale
    std::optional<bool> announceSounds;  // --annunci suoni|nessuno: each slot's start said
    std::optional<bool> simpleTouch;     // --tocco semplice|normale: the mouse taps as a finger
    std::string score;                   // --partitura CODE: a composition to reopen
    std::vector<std::string> refused;    // what was not understood, as it was given
};

// The options that take a value: the picture's scale (a setting too) and a composition's code.
inline constexpr std::string_view SCALE_OPTION = "scale";
inline constexpr std::string_view SCORE_OPTION = "partitura";

// The settings that are on or off, named alike in the settings' files and as flags ("--kiosk",
// "--no-kiosk").
inline constexpr std::string_view FULLSCREEN_SWITCH = "fullscreen";
inline constexpr std::string_view KIOSK_SWITCH = "kiosk";
inline constexpr std::string_view CLASS_SOUNDS_SWITCH = "suoni-classe";
inline constexpr std::string_view AMBIENCE_SWITCH = "sfondo";
inline constexpr std::string_view SWITCH_NAMES[] = {FULLSCREEN_SWITCH, KIOSK_SWITCH,
                                                    CLASS_SOUNDS_SWITCH, AMBIENCE_SWITCH};

// The settings that take one of two words, named alike in the settings' files and as flags
// ("--contrasto alto"): the word that turns each on, then the one that turns it off.
struct CChoiceWords {
    std::string_view name;
    std::string_view on;
    std::string_view off;
};
inline constexpr CChoiceWords CONTRAST_WORDS{"contrasto", "alto", "normale"};
inline constexpr CChoiceWords ANNOUNCE_WORDS{"annunci", "suoni", "nessuno"};
inline constexpr CChoiceWords TOUCH_WORDS{"tocco", "semplice", "normale"};
inline constexpr const CChoiceWords* CHOICE_WORDS[] = {&CONTRAST_WORDS, &ANNOUNCE_WORDS,
                                                       &TOUCH_WORDS};

// Reads the options from the command line (argv joined by single blanks, argv[0] first). Any
// word that is not an option is left alone (the program's path, the scene); an option it does
// not know, or one with a bad value, is named in refused and otherwise ignored.
CProgramOptions ParseProgramOptions(std::string_view commandLine);
