// SPDX-License-Identifier: GPL-3.0-or-later
// The table of the 30 sounds' names and the matching of a NAME against it.
#include "class_folder/sound_names.h"

#include <vector>

namespace launcher {

// Joins the catalogue's effects and scenes into one ordered list and finds an entry by its folded
// spelling. FindSound passes the typed name and both names of each entry through FoldName, so the
// two sides follow the same rules. SCENE_NAMES is paired with SceneTable by index, so their orders
// must agree.
const std::array<const char*, SCENE_COUNT> SCENE_NAMES = {"Al mare", "All'aeroporto", "In città",
                                                          "In campagna", "Al Mercato"};

std::span<const SoundName> AllSounds() {
    // Built on the first call and kept until exit, so the returned span stays valid.
    static const std::vector<SoundName> sounds = [] {
        std::vector<SoundName> all;
        for (std::int32_t i = 0; i < EFFECT_COUNT; ++i)
            all.push_back({EffectTable::fileNames[i], EffectTable::displayNames[i], false});
        for (std::int32_t j = 0; j < SCENE_COUNT; ++j)
            all.push_back({SceneTable::fileNames[j], SCENE_NAMES[j], true});
        return all;
    }();
    return sounds;
}

std::string FoldName(std::string_view text) {
    std::string folded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (c >= 'A' && c <= 'Z') {
            // À is C3 80 and becomes C3 A0; C3 97 is the sign ×, which has no lower case. A C3
            // that ends the text gets next = 0 and passes unchanged.
            folded += static_cast<char>(c + 32);
        } else if (c == 0xC3 && next >= 0x80 && next <= 0x9E && next != 0x97) {
            folded += static_cast<char>(c);
            folded += static_cast<char>(next + 0x20);  // U+00C0..U+00DE to U+00E0..U+00FE
            ++i;
        } else if (text.substr(i, 3) == "\xE2\x80\x99") {
            folded += '\'';
            i += 2;
        } else {
            folded += static_cast<char>(c);
        }
    }
    return folded;
}

std::optional<SoundName> FindSound(std::string_view name) {
    std::string wanted = FoldName(name);
    // Folding came first, so ".WAV" matches too; a bare ".wav" is not cut to nothing.
    if (wanted.size() > 4 && wanted.ends_with(".wav"))
        wanted.resize(wanted.size() - 4);
    for (const SoundName& sound : AllSounds()) {
        if (wanted == FoldName(sound.base) || wanted == FoldName(sound.italian))
            return sound;
    }
    return std::nullopt;
}

std::string SceneList() {
    std::string list;
    for (std::int32_t j = 0; j < SCENE_COUNT; ++j) {
        if (j > 0)
            list += ", ";
        list += std::to_string(j + 1) + " " + SCENE_NAMES[j];
    }
    return list;
}

std::size_t DisplayWidth(std::string_view text) {
    // Counts every byte except UTF-8 continuation bytes (10xxxxxx): "città" has 6 bytes and gives
    // 5.
    std::size_t width = 0;
    for (char c : text)
        width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return width;
}

}  // namespace launcher
