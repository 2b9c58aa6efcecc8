// SPDX-License-Identifier: GPL-3.0-or-later
// The fixed content of the program: the 25 sound effects and the 5 scenes, each tied to its
// WAV file, and the rule that picks the scene of a run from the command line.
#pragma once

#include <array>
#include <cstdint>

constexpr std::int32_t EFFECT_COUNT = 25;
constexpr std::int32_t SCENE_COUNT = 5;

// Bitmap ids of the scene pictures and labels.
constexpr std::uint16_t IDB_PICTURE_MARKET = 133;
constexpr std::uint16_t IDB_PICTURE_AIRPORT = 134;
constexpr std::uint16_t IDB_PICTURE_CITY = 135;
constexpr std::uint16_t IDB_PICTURE_COUNTRYSIDE = 136;
constexpr std::uint16_t IDB_PICTURE_SEA = 137;
constexpr std::uint16_t IDB_LABEL_SEA = 138;
constexpr std::uint16_t IDB_LABEL_MARKET = 148;
constexpr std::uint16_t IDB_LABEL_AIRPORT = 149;
constexpr std::uint16_t IDB_LABEL_COUNTRYSIDE = 150;
constexpr std::uint16_t IDB_LABEL_CITY = 151;

// Indexed by effect index, which is also the icon's place in the palette, row by row.
struct EffectTable {
    static const std::array<const char*, EFFECT_COUNT> displayNames;
    static const std::array<const char*, EFFECT_COUNT> fileNames;
};

// Indexed by scene index.
struct SceneTable {
    static const std::array<const char*, SCENE_COUNT> fileNames;
    // The window's title for panels, in the program's 8-bit text (0x96 is the dash).
    static const std::array<const char*, SCENE_COUNT> titles;
    static const std::array<std::uint16_t, SCENE_COUNT> pictures;
    static const std::array<std::uint16_t, SCENE_COUNT> labels;
};

// The WAV file of an effect or a scene: its base name followed by ".WAV", with no folder, so
// that it is looked up in the current directory.
struct WavFileName {
    explicit WavFileName(const char* baseName);
    char text[16];
};

// The scene chosen by the command line's last character: "1" to "5" give scenes 0 to 4,
// anything else (no character at all too) the seaside.
std::int32_t SceneFromCommandLine(const char* commandLine);
