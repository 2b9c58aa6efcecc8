// SPDX-License-Identifier: GPL-3.0-or-later
// Where the class's folder keeps compositions: partiture/USER/SCENE.txt holds each user's last
// composition of each scene and partiture/QUORVELn.txt the score of each recording, each as its
// code and a newline. Shared by the program, which writes them, and the launcher, which reads.
#pragma once

#include <string>
#include <string_view>

constexpr std::string_view KEPT_SCORES_FOLDER = "partiture";

// The login name as one folder name that cannot leave partiture/: letters, digits, '.', '_'
// and '-' as they are, every other byte (and a leading dot) as %XX, so that two names never
// share a folder; a name that makes more than 96 bytes so is shortened to its first part, '~'
// and a digest of the whole name. Empty for an empty name.
std::string UserFolderName(std::string_view login);

// partiture/USER/SCENE.txt for a scene's file base name (MARE); empty without a login name.
std::string KeptScoreFile(std::string_view login, std::string_view sceneFile);

// partiture/QUORVELn.txt for a recording's name QUORVELn.WAV.
std::string RecordingScoreFile(std::string_view recording);
