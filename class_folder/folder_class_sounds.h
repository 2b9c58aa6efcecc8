// SPDX-License-Identifier: GPL-3.0-or-later
// The class's own sounds kept in the program's folder on the desktop, exactly as the launcher's
// --import and --restore keep them: a new file takes the sound's name by an atomic rename under
// the folder's lock, the class's earlier file goes into precedenti/, and the program's own sound
// comes back as the link to the installed file.
#pragma once

#include <filesystem>
#include <optional>

#include "class_folder/sound_names.h"
#include "program/class_sounds.h"

class CFolderClassSounds final : public CClassSoundStore {
public:
    // folder: where the program runs; installed: the installed sounds that its links point to.
    CFolderClassSounds(std::filesystem::path folder, std::filesystem::path installed);

    bool Decode(const std::string& path, std::vector<float>& samples, bool& longer,
                std::string& error) override;
    bool Keep(std::string_view base, std::span<const std::uint8_t> wav, std::string& notice,
              std::string& error) override;
    bool Restore(std::string_view base, std::string& error) override;

    // The installed sounds as seen from the program's own path: share/quorvel/sounds of its
    // install, or the build's sounds/ beside a program run from the build.
    static std::filesystem::path FindInstalledSounds();

private:
    // Why the folder's sounds cannot be changed here, or empty.
    std::string Refusal() const;
    // The sound of base, when it may be changed here; otherwise nothing and the reason.
    std::optional<launcher::SoundName> Changeable(std::string_view base, std::string& error) const;

    std::filesystem::path m_folder;
    std::filesystem::path m_installed;
};
