// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the classroom settings' layers and turning them into the program's flags.
#include "settings/settings.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "catalogue/catalogue.h"
#include "framework/scale_setting.h"
#include "posix/folder_at.h"
#include "program/program_options.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

// The switches: their name in the files, which is also the program's flag without "--".
struct Switch {
    std::string_view name;
    // A pointer to member, so that reading a value, writing the flags and picking out the fixed
    // settings all run over this one table.
    std::optional<bool> Settings::*member;
};
// The names are compared with a name already in lower case, so an entry written with a capital
// would never match.
constexpr Switch SWITCHES[] = {
    {FULLSCREEN_SWITCH, &Settings::fullscreen},
    {KIOSK_SWITCH, &Settings::kiosk},
    {CLASS_SOUNDS_SWITCH, &Settings::classSounds},
    {AMBIENCE_SWITCH, &Settings::ambience},
};

// The settings of two words, named and spelt as the program's flags are.
struct Choice {
    const CChoiceWords& words;
    std::optional<bool> Settings::*member;
};
constexpr Choice CHOICES[] = {
    {CONTRAST_WORDS, &Settings::highContrast},
    {ANNOUNCE_WORDS, &Settings::announceSounds},
    {TOUCH_WORDS, &Settings::simpleTouch},
};

// Only the bytes A to Z change, by adding 32 ('K' 75 becomes 'k' 107); the bytes of accented UTF-8
// characters pass as they are.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return lower;
}

// Nothing when the value is in neither list, the empty value included, so that the caller can tell
// "no" from a word it does not know.
std::optional<bool> ParseSwitch(std::string_view value) {
    const std::string lower = Lower(value);
    for (std::string_view yes : SWITCH_ON_WORDS)
        if (lower == yes)
            return true;
    for (std::string_view no : SWITCH_OFF_WORDS)
        if (lower == no)
            return false;
    return std::nullopt;
}

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    // Text that is all blanks ends here; below, both searches are sure to find a character. The
    // '\r' goes too, so files with CRLF line ends read the same.
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

// Each refusal returns before anything is assigned, so a bad value leaves the setting as the
// earlier layer had it. The error is written only when the result is false.
bool ApplySetting(Settings& settings, std::string_view given, std::string_view value,
                  const std::string& home, std::string& error) {
    const auto refuse = [&](const char* why) {
        error = why;
        return false;
    };
    // Names as values: without regard to case.
    const std::string lowered = Lower(given);
    // A view into lowered, which therefore has to stay a named variable for as long as name is
    // used.
    const std::string_view name = lowered;
    // This holds within the system file as well: once a line under [obbligatorio] has set a name,
    // a second line for it is refused and the first value stays.
    if (IsFixed(settings, name))
        return refuse("la scuola l'ha fissata ([obbligatorio] nel file di sistema)");
    // The empty test comes first because front() needs a character. With home "/home/x", "~" gives
    // "/home/x" and "~/Musica" gives "/home/x/Musica"; "~name/..." is refused.
    if (name == "folder") {
        if (value.empty() || value.front() == '/')
            settings.folder = value;
        else if (value == "~" || value.starts_with("~/"))
            settings.folder = home + std::string(value.substr(1));
        else
            return refuse("la cartella va scritta per intero (/... o ~/...)");
        return true;
    }
    if (name == "scene") {
        // Empty takes back what an earlier layer chose, rather than being an error; "auto" and
        // empty do the same for the scale below.
        if (value.empty()) {
            settings.scene.reset();
        } else if (value.size() == 1 && value[0] >= '1' && value[0] < '1' + SCENE_COUNT) {
            settings.scene = std::string(value);
        } else {
            return refuse("la scena è un numero da 1 a 5");
        }
        return true;
    }
    // ParseScale only judges the value here; the text is kept as written, and that text later goes
    // into the flag and QUORVEL_SCALE.
    if (name == SCALE_OPTION) {
        if (value.empty() || value == "auto")
            settings.scale.reset();
        else if (ParseScale(value))
            settings.scale = std::string(value);
        else
            return refuse("la scala è un numero positivo col punto (1, 1.5, 2) o auto");
        return true;
    }
    for (const Switch& s : SWITCHES) {
        if (name != s.name)
            continue;
        const std::optional<bool> on = ParseSwitch(value);
        if (!on)
            return refuse("il valore è sì o no");
        settings.*s.member = on;
        return true;
    }
    for (const Choice& c : CHOICES) {
        if (name != c.words.name)
            continue;
        const std::string lower = Lower(value);
        if (lower != c.words.on && lower != c.words.off) {
            error = "il valore è " + std::string(c.words.on) + " o " + std::string(c.words.off);
            return false;
        }
        // The test above left only the two words, so whatever is not the "on" word is the "off"
        // one.
        settings.*c.member = lower == c.words.on;
        return true;
    }
    return refuse("impostazione sconosciuta");
}

bool IsFixed(const Settings& settings, std::string_view name) {
    // The names in fixed are stored in lower case, so lowering the one asked for is enough to
    // compare them.
    return std::find(settings.fixed.begin(), settings.fixed.end(), Lower(name)) !=
           settings.fixed.end();
}

namespace {

// A line as a problem names it: at most a few dozen characters of it, never cut inside one.
std::string Shown(std::string_view line) {
    constexpr std::size_t LONGEST = 48;
    if (line.size() <= LONGEST)
        return std::string(line);
    // line[cut] is the first byte left out. While it is a UTF-8 continuation byte (10xxxxxx) the
    // cut moves back: with a two-byte character at 47 and 48, it goes from 48 to 47 and the whole
    // character is dropped.
    std::size_t cut = LONGEST;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(line.substr(0, cut)) + "…";
}

// Where a byte that is no text (a NUL, another control character) lies in the line, or npos.
std::size_t NotText(std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Unsigned, because where char is signed the bytes of accented letters would be negative
        // and pass for control characters.
        const auto c = static_cast<unsigned char>(line[i]);
        if ((c < 0x20 && c != '\t' && c != '\r') || c == 0x7F)
            return i;
    }
    return std::string_view::npos;
}

}  // namespace

// Takes the text line by line. A line that is used, or is blank, continues the loop early; one
// that is not falls through to the bottom with its error set and becomes a problem there.
void ReadSettingsText(std::string_view text, const std::string& source, const std::string& home,
                      Settings& settings, std::vector<std::string>& problems, SettingsLayer layer) {
    if (text.starts_with("\xEF\xBB\xBF"))  // the mark some editors put before UTF-8
        text.remove_prefix(3);
    int number = 0;
    bool fixing = false;  // in the system file's [obbligatorio]
    while (!text.empty()) {
        // Counted before any line is skipped, so blank and comment lines count and the number
        // agrees with an editor's.
        ++number;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        std::string error;
        // Looked for before the comment is cut off, so such a byte after a '#' also makes the
        // whole line invalid.
        if (const std::size_t at = NotText(line); at != std::string_view::npos) {
            char code[8];
            std::snprintf(code, sizeof code, "%02X", static_cast<unsigned char>(line[at]));
            // The column in characters, as an editor shows it.
            const auto column = 1 + std::count_if(line.begin(), line.begin() + at, [](char c) {
                                    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
                                });
            error = "un carattere che non è testo (" + std::string(code) + ") alla colonna " +
                    std::to_string(column) + ": la riga non vale";
            // Only the part before the byte is kept, so the problem's text never carries the
            // control character itself.
            line = line.substr(0, at);
        }
        // A '#' anywhere begins the comment, so no value can contain one.
        line = Trimmed(line.substr(0, line.find('#')));
        // A line whose bad byte comes first is empty by now but still has its error, and must be
        // reported.
        if (line.empty() && error.empty())
            continue;
        // Nothing to parse: the error found above goes straight to the report.
        if (!error.empty()) {
        } else if (line.starts_with('[') && line.ends_with(']')) {
            const std::string section = Lower(Trimmed(line.substr(1, line.size() - 2)));
            if (section == "obbligatorio" && layer == SettingsLayer::System) {
                // Nothing sets this back to false, so the section runs to the end of the text,
                // even past a section line that is refused.
                fixing = true;
                continue;
            }
            error = section == "obbligatorio" ? "[obbligatorio] vale solo nel file di sistema"
                                              : "sezione sconosciuta (c'è solo [obbligatorio])";
        } else if (const std::size_t equals = line.find('='); equals == std::string_view::npos) {
            error = "manca \"= valore\"";
        } else {
            // The first '=' divides the line; any further one belongs to the value.
            const std::string_view name = Trimmed(line.substr(0, equals));
            if (ApplySetting(settings, name, Trimmed(line.substr(equals + 1)), home, error)) {
                // Only after the setting has been applied: with its name already in the list,
                // ApplySetting would refuse it.
                if (fixing)
                    settings.fixed.push_back(Lower(name));
                continue;
            }
        }
        problems.push_back(source + ", riga " + std::to_string(number) + " (" + Shown(line) +
                           "): " + error);
    }
}

void ReadSettingsFile(const fs::path& file, const std::string& home, Settings& settings,
                      std::vector<std::string>& problems, SettingsLayer layer) {
    // Linked on purpose by administrators, but never a FIFO waited on nor a device read whole.
    const SmallFile read = ReadSmallFile(AT_FDCWD, file.string(), SETTINGS_FILE_LIMIT, true);
    if (read.missing)
        return;
    if (read.fault == FileFault::NotRegular) {
        problems.push_back(file.string() + " non è un file: lo ignoro");
        return;
    }
    if (read.fault != FileFault::None) {
        problems.push_back("non riesco a leggere " + file.string() + ": " +
                           std::strerror(read.error));
        return;
    }
    // What was read is used even when the file was longer than the limit; the problem about the
    // rest follows those of its lines.
    ReadSettingsText(read.bytes, file.string(), home, settings, problems, layer);
    if (read.cut)
        problems.push_back(file.string() + " è più lungo di " +
                           std::to_string(SETTINGS_FILE_LIMIT / 1024) +
                           " KB: il resto non l'ho letto");
}

fs::path SystemSettingsFile(const fs::path& prefix) {
    const fs::path etc = prefix == "/usr" ? fs::path("/etc") : prefix / "etc";
    return etc / "quorvel" / "quorvel.conf";
}

fs::path UserSettingsFile(const std::string& home, const char* configHome) {
    // Null, empty and relative values all fall back to ~/.config; null is tested before the first
    // character is looked at.
    const fs::path config = configHome != nullptr && configHome[0] == '/'
                                ? fs::path(configHome)
                                : fs::path(home) / ".config";
    return config / "quorvel" / "quorvel.conf";
}

// A setting no layer has set gives no flag. The folder and the scene give none either.
std::vector<std::string> ProgramFlags(const Settings& settings) {
    std::vector<std::string> flags;
    if (settings.scale) {
        flags.push_back("--" + std::string(SCALE_OPTION));
        flags.push_back(*settings.scale);
    }
    // The condition asks whether the switch was set at all, and its value then picks the form:
    // kiosk set to no gives "--no-kiosk", kiosk unset gives nothing.
    for (const Switch& s : SWITCHES)
        if (const std::optional<bool>& on = settings.*s.member)
            flags.push_back((*on ? "--" : "--no-") + std::string(s.name));
    for (const Choice& c : CHOICES) {
        if (const std::optional<bool>& on = settings.*c.member) {
            flags.push_back("--" + std::string(c.words.name));
            flags.emplace_back(*on ? c.words.on : c.words.off);
        }
    }
    return flags;
}

std::vector<std::string> WithFixedSettings(const Settings& settings,
                                           const std::vector<std::string>& words) {
    if (settings.fixed.empty())
        return words;
    // A fixed setting without a value, such as a scale of "auto", adds no flag, but the loop below
    // still removes the words that would set it.
    Settings fixed;  // the fixed settings alone, as flags
    if (IsFixed(settings, SCALE_OPTION))
        fixed.scale = settings.scale;
    for (const Switch& s : SWITCHES)
        if (IsFixed(settings, s.name))
            fixed.*s.member = settings.*s.member;
    for (const Choice& c : CHOICES)
        if (IsFixed(settings, c.words.name))
            fixed.*c.member = settings.*c.member;
    // These flags are two words, as ProgramFlags writes them; a switch is one.
    const auto takesValue = [](std::string_view name) {
        return name == SCALE_OPTION ||
               std::any_of(std::begin(CHOICES), std::end(CHOICES),
                           [&](const Choice& c) { return c.words.name == name; });
    };
    // First, so that the scene stays the last word; no later word sets them again.
    std::vector<std::string> result = ProgramFlags(fixed);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view word = words[i];
        // "--no-" is tried first because such a word also starts with "--". A word without dashes,
        // like the scene, gets an empty name and is kept.
        const std::string_view name = word.starts_with("--no-") ? word.substr(5)
                                      : word.starts_with("--")  ? word.substr(2)
                                                                : std::string_view();
        if (!name.empty() && IsFixed(settings, name)) {
            // Adds one when the flag has a value, so the next word goes with it: "--scale 2" loses
            // both words, "--kiosk" only itself. If the value is missing at the end, the loop
            // simply stops.
            i += takesValue(name) && !word.starts_with("--no-");
            continue;
        }
        result.push_back(words[i]);
    }
    return result;
}

std::vector<std::string> ProgramArgumentsAsFixed(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    std::error_code ec;
    const fs::path self = fs::canonical("/proc/self/exe", ec);
    // Without its own path the program cannot find the install's file, so the words go on
    // unchanged.
    if (ec)
        return words;
    Settings settings;
    std::vector<std::string> problems;  // the launcher's to name
    const fs::path prefix = (self.parent_path() / QUORVEL_PREFIX_FROM_PROGRAM).lexically_normal();
    // The home is empty because only the folder uses it, and nothing below reads the folder.
    ReadSettingsFile(SystemSettingsFile(prefix), "", settings, problems, SettingsLayer::System);
    // The scale also as the backend reads it from the environment.
    if (IsFixed(settings, SCALE_OPTION)) {
        // A scale fixed as "auto" has no value, so the variable is removed; otherwise one
        // inherited from the environment would still decide the scale.
        if (settings.scale)
            setenv("QUORVEL_SCALE", settings.scale->c_str(), 1);
        else
            unsetenv("QUORVEL_SCALE");
    }
    return WithFixedSettings(settings, words);
}

}  // namespace launcher
