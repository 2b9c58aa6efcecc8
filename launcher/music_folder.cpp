// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the user's music folder from the XDG user-dirs file.
#include "launcher/music_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "posix/folder_at.h"
#include "settings/settings.h"

namespace launcher {

namespace {

constexpr std::string_view kKey = "XDG_MUSIC_DIR";
constexpr const char* kSubfolder = "Quorvel";

// Moves the caller's cursor in place and may leave it at the line's end, so each caller checks the
// bound before reading a character.
void SkipBlanks(std::string_view line, std::size_t& at) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
}

// One cursor walks the line through key, equals sign and opening quote, and any mismatch rejects
// it. With home /home/u, XDG_MUSIC_DIR="$HOME/Musica" gives /home/u/Musica; text after the closing
// quote is ignored.
std::optional<std::string> ParseLine(std::string_view line, std::string_view home) {
    std::size_t at = 0;
    SkipBlanks(line, at);
    // The cursor is at most the line's length, so substr cannot throw; a short line or a # comment
    // simply fails to match.
    if (line.substr(at, kKey.size()) != kKey)
        return std::nullopt;
    at += kKey.size();
    SkipBlanks(line, at);
    if (at >= line.size() || line[at] != '=')
        return std::nullopt;
    ++at;
    SkipBlanks(line, at);
    if (at >= line.size() || line[at] != '"')
        return std::nullopt;
    ++at;
    std::string value;
    // $HOME must be the whole first component: "$HOMEX/a" falls to the next branch, where its $ is
    // not a slash, and is refused.
    if (line.substr(at, 5) == "$HOME" &&
        (at + 5 == line.size() || line[at + 5] == '/' || line[at + 5] == '"')) {
        value = home;
        at += 5;
    } else if (at >= line.size() || line[at] != '/') {
        return std::nullopt;
    }
    for (; at < line.size(); ++at) {
        if (line[at] == '"')
            return value;
        // Stepping over the backslash first lets an escaped quote join the value instead of ending
        // it.
        if (line[at] == '\\' && at + 1 < line.size())
            ++at;
        value += line[at];
    }
    return std::nullopt;  // no closing quote
}

}  // namespace

std::optional<std::string> ParseUserDirsMusic(std::string_view text, std::string_view home) {
    std::optional<std::string> found;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // An invalid line leaves an earlier valid value standing.
        if (auto value = ParseLine(text.substr(0, end), home))
            found = std::move(value);
        // After a last line without a newline the view becomes empty, which ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return found;
}

std::filesystem::path DefaultFolder(const std::string& home, const char* configHome) {
    std::filesystem::path config = configHome != nullptr && configHome[0] == '/'
                                       ? std::filesystem::path(configHome)
                                       : std::filesystem::path(home) / ".config";
    // A file that dotfile tools link on purpose, but never a FIFO waited on nor a device read.
    const SmallFile file =
        ReadSmallFile(AT_FDCWD, (config / "user-dirs.dirs").string(), SETTINGS_FILE_LIMIT, true);
    std::optional<std::string> music = ParseUserDirsMusic(file.bytes, home);
    // The value is empty when the line holds just "$HOME" and home itself is empty.
    if (!music || music->empty())
        return std::filesystem::path(home) / "Music" / kSubfolder;
    return std::filesystem::path(*music) / kSubfolder;
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return home;
    // The entry belongs to the C library, so its folder is copied into the returned string.
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "/";
}

}  // namespace launcher
