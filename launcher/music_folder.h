// SPDX-License-Identifier: GPL-3.0-or-later
// The folder the launcher works in unless told otherwise: Quorvel inside the user's music
// folder, as the XDG user-dirs file names it, or ~/Music/Quorvel.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace launcher {

// The value of XDG_MUSIC_DIR in the text of a user-dirs file, with $HOME replaced by home.
// Only the file's two forms count, "$HOME/..." and "/..." in double quotes (a backslash
// escapes the next character); the last valid line wins. Nothing when no line is valid.
std::optional<std::string> ParseUserDirsMusic(std::string_view text, std::string_view home);

// home: $HOME (or the password entry's folder); configHome: $XDG_CONFIG_HOME, or null or
// relative for none, which means home/.config.
std::filesystem::path DefaultFolder(const std::string& home, const char* configHome);

// $HOME, or the password entry's home folder when it is unset or empty.
std::string HomeFolder();

}  // namespace launcher
