// SPDX-License-Identifier: GPL-3.0-or-later
// The names a teacher may give one of the program's 30 sounds: its file base name (CANE), or
// the Italian name of its effect or scene (Cane, In città), in any case.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "catalogue/catalogue.h"

namespace launcher {

struct SoundName {
    const char* base;     // the file is base + ".WAV"
    const char* italian;  // the effect's display name, or the scene's name
    bool ambience;        // a scene's ambience rather than an effect
};

// The scenes' names as the desktop menu shows them, by scene index.
extern const std::array<const char*, SCENE_COUNT> SCENE_NAMES;

// The 25 effects in palette order, then the 5 scenes.
std::span<const SoundName> AllSounds();

// The sound a NAME stands for; a trailing ".wav" is allowed. Nothing else is ever matched, so
// a NAME can never choose a path.
std::optional<SoundName> FindSound(std::string_view name);

// "1 Al mare, 2 All'aeroporto, ..." for messages.
std::string SceneList();

// Lower case for ASCII and for the accented capitals of Latin-1 in UTF-8 (À to Þ), with a
// typographic apostrophe read as a plain one, so that "IN CITTÀ" and "All’aeroporto" match.
std::string FoldName(std::string_view text);

// The number of characters of UTF-8 text, for lining up columns.
std::size_t DisplayWidth(std::string_view text);

}  // namespace launcher
