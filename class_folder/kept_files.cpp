// SPDX-License-Identifier: GPL-3.0-or-later
// The names of the kept compositions' files.
#include "class_folder/kept_files.h"

namespace {

bool KeptAsItIs(char c, bool first) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return alnum || c == '_' || c == '-' || (c == '.' && !first);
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
    return folder;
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
