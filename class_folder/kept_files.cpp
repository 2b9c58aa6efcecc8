// SPDX-License-Identifier: GPL-3.0-or-later
// The names of the kept compositions' files.
#include "class_folder/kept_files.h"

#include <cstdint>

namespace {

bool KeptAsItIs(char c, bool first) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return alnum || c == '_' || c == '-' || (c == '.' && !first);
}

// A name of the folder stays well within the 255 bytes a file system allows: past this, the
// first part of it and a digest of the whole login name, so that it stays the name's own.
constexpr std::size_t LONGEST_FOLDER_NAME = 96;
constexpr std::size_t KEPT_PART = 72;

std::string Digest(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a: names, not an attacker's choice
    for (const char c : text)
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    static constexpr char HEX[] = "0123456789abcdef";
    std::string digits;
    for (int shift = 60; shift >= 0; shift -= 4)
        digits += HEX[(hash >> shift) & 15];
    return digits;
}

}  // namespace

std::string UserFolderName(std::string_view login) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string folder;
    for (std::size_t i = 0; i < login.size(); ++i) {
        const char c = login[i];
        if (KeptAsItIs(c, i == 0)) {
            folder += c;
        } else {
            const unsigned byte = static_cast<unsigned char>(c);
            folder += {'%', HEX[byte >> 4], HEX[byte & 15]};
        }
    }
    if (folder.size() <= LONGEST_FOLDER_NAME)
        return folder;
    std::size_t cut = KEPT_PART;  // never inside a %XX
    while (cut > 0 && (folder[cut - 1] == '%' || (cut > 1 && folder[cut - 2] == '%')))
        --cut;
    return folder.substr(0, cut) + "~" + Digest(login);
}

std::string KeptScoreFile(std::string_view login, std::string_view sceneFile) {
    if (login.empty())
        return {};
    return std::string(KEPT_SCORES_FOLDER) + "/" + UserFolderName(login) + "/" +
           std::string(sceneFile) + ".txt";
}

std::string RecordingScoreFile(std::string_view recording) {
    const std::size_t dot = recording.rfind('.');
    return std::string(KEPT_SCORES_FOLDER) + "/" + std::string(recording.substr(0, dot)) + ".txt";
}
