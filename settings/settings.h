// SPDX-License-Identifier: GPL-3.0-or-later
// The classroom settings, in layers as school software keeps them: the system's file (the
// school's IT), the user's file (the teacher), QUORVEL_SCALE, then the command line. A later
// layer's value wins, and every value has an opposite, so a later layer can undo an earlier one,
// except the settings of the system file's section [obbligatorio], which no later layer changes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

// No settings file (nor user-dirs) is read further: past this, one problem names the rest.
constexpr std::size_t SETTINGS_FILE_LIMIT = 64 * 1024;

// The words a switch takes in the settings' files (and in the page's settings.json), in any
// case: those that turn it on, then those that turn it off.
inline constexpr std::string_view SWITCH_ON_WORDS[] = {"sì", "si", "yes", "true", "1", "on"};
inline constexpr std::string_view SWITCH_OFF_WORDS[] = {"no", "false", "0", "off"};

struct Settings {
    std::string folder;                // empty: Quorvel in the music folder
    std::optional<std::string> scene;  // "1" to "5": the scene a plain start opens
    std::optional<std::string> scale;  // a decimal with '.'; none: the largest that fits
    std::optional<bool> fullscreen;
    std::optional<bool> kiosk;           // Enter, Esc and Esci do not end the program
    std::optional<bool> classSounds;     // whether the class-sound box opens
    std::optional<bool> ambience;        // whether the scene's ambience is heard
    std::optional<bool> highContrast;    // contrasto = alto | normale
    std::optional<bool> announceSounds;  // annunci = suoni | nessuno
    std::optional<bool> simpleTouch;     // tocco = semplice | normale
    std::vector<std::string> fixed;      // the names set in [obbligatorio], which stay as set
};

// Which layer a settings text is: only the system's may fix settings for everyone.
enum class SettingsLayer { System, Other };

// Sets one setting by its name in the files ("folder", "scene", "scale", "fullscreen", "kiosk",
// "suoni-classe", "sfondo", "contrasto", "annunci", "tocco"). Values: a folder (absolute, or
// ~/...; empty for the music folder), a scene digit (empty for the seaside), a scale ("auto" or
// empty for the largest that fits), for the switches sì/si/yes/true/1/on or no/false/0/off, and
// for the choices their two words (alto/normale, suoni/nessuno, semplice/normale). Names, as
// values, without regard to case. False, with the reason in error, for anything else, and for a
// setting that [obbligatorio] has fixed.
bool ApplySetting(Settings& settings, std::string_view name, std::string_view value,
                  const std::string& home, std::string& error);

// Whether [obbligatorio] fixed the setting of that name (without regard to case).
bool IsFixed(const Settings& settings, std::string_view name);

// Reads "name = value" lines ('#' begins a comment) into settings; each line it cannot use is
// named in problems with the source, the line's number and its first few dozen characters, and
// otherwise ignored (also a line with a byte that is no text, such as a NUL). A UTF-8 byte-order
// mark first is skipped. In the system's layer, the lines after "[obbligatorio]" are fixed.
void ReadSettingsText(std::string_view text, const std::string& source, const std::string& home,
                      Settings& settings, std::vector<std::string>& problems,
                      SettingsLayer layer = SettingsLayer::Other);

// The same for a file; a file that is not there is no problem, one that cannot be read is.
void ReadSettingsFile(const std::filesystem::path& file, const std::string& home,
                      Settings& settings, std::vector<std::string>& problems,
                      SettingsLayer layer = SettingsLayer::Other);

// The system's file for an install under prefix: /etc/quorvel/quorvel.conf for /usr, as Debian
// keeps it, PREFIX/etc/quorvel/quorvel.conf for any other prefix.
std::filesystem::path SystemSettingsFile(const std::filesystem::path& prefix);

// The user's file: quorvel/quorvel.conf in $XDG_CONFIG_HOME (when absolute) or ~/.config.
std::filesystem::path UserSettingsFile(const std::string& home, const char* configHome);

// The program's own flags for the settings, which go before the scene on its command line.
std::vector<std::string> ProgramFlags(const Settings& settings);

// The program's words (its arguments after its path) with what [obbligatorio] fixed in force,
// for the program started without the launcher: each word that sets a fixed setting goes (with
// its value), and the fixed settings' flags come first, so that the scene stays the last word.
std::vector<std::string> WithFixedSettings(const Settings& settings,
                                           const std::vector<std::string>& words);

// The program's own arguments (argv after its path) as the install's system file fixes them,
// that file found from the program's own place (PREFIX/lib/quorvel/quorvel); a fixed scale is
// set in QUORVEL_SCALE too.
std::vector<std::string> ProgramArgumentsAsFixed(int argc, char** argv);

}  // namespace launcher
