// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program's store of a class's sounds, by the class folder's rules, as the launcher
// keeps them.
#include "class_folder/folder_class_sounds.h"

#include "class_folder/sound_folder.h"
#include "class_folder/sound_names.h"
#include "sound_import/sound_decoding.h"

namespace fs = std::filesystem;

// Changes one named sound at a time in the class's folder. Keep and Restore both go through
// Changeable, which looks the name up and then asks Refusal about the folder, before a SoundFolder
// built for that one call does the file work. Decode stands apart: it uses neither folder and only
// turns a file into samples. Failures come back as false, with an Italian sentence for the user in
// error.
CFolderClassSounds::CFolderClassSounds(fs::path folder, fs::path installed)
    : m_folder(std::move(folder)), m_installed(std::move(installed)) {}

// Resolves links in the program's own path first, so that a start through a symbolic link still
// searches beside the real file. The installed place wins over the build's; an empty path means
// neither was found, and Refusal reports a store built with it.
fs::path CFolderClassSounds::FindInstalledSounds() {
    std::error_code ec;
    const fs::path self = fs::canonical("/proc/self/exe", ec);
    if (ec)
        return {};
    const fs::path installed =
        (self.parent_path() / QUORVEL_SOUNDS_FROM_PROGRAM).lexically_normal();
    if (fs::is_directory(installed, ec))
        return installed;
    const fs::path built = self.parent_path() / "sounds";
    return fs::is_directory(built, ec) ? built : fs::path{};
}

std::string CFolderClassSounds::Refusal() const {
    std::error_code ec;
    if (m_installed.empty())
        return "Non trovo i suoni installati del programma: il suono non è cambiato.";
    // Run among the installed sounds themselves, a link back to them would point at itself.
    if (fs::equivalent(m_folder, m_installed, ec))
        return "Quorvel gira nella cartella dei suoni del programma (" + m_folder.string() +
               "): avvialo dal menu, che usa la cartella della classe. Il suono non è cambiato.";
    return {};
}

bool CFolderClassSounds::Decode(const std::string& path, std::vector<float>& samples, bool& longer,
                                std::string& error) {
    soundimport::DecodedSound decoded;
    if (!soundimport::DecodeSound(path, soundimport::SoundKind::Effect, decoded, error)) {
        // The right side is built before the assignment, so the decoder's own reason ends up
        // inside the sentence.
        error = "Non riesco a leggere " + fs::path(path).filename().string() + ": " + error + ".";
        return false;
    }
    samples = std::move(decoded.samples);
    longer = decoded.longer;
    return true;
}

std::optional<launcher::SoundName> CFolderClassSounds::Changeable(std::string_view base,
                                                                  std::string& error) const {
    const std::optional<launcher::SoundName> sound = launcher::FindSound(base);
    // An empty error doubles as permission: a known name takes Refusal's answer, an unknown one is
    // turned down without looking at the folders.
    error = sound ? Refusal() : "Questo suono non si può cambiare.";
    return error.empty() ? sound : std::nullopt;
}

bool CFolderClassSounds::Keep(std::string_view base, std::span<const std::uint8_t> wav,
                              std::string& notice, std::string& error) {
    // Cleared before any return, so an earlier call's notice can't be shown again.
    notice.clear();
    const std::optional<launcher::SoundName> sound = Changeable(base, error);
    fs::path aside;
    if (!sound)
        return false;
    if (!launcher::SoundFolder(m_folder, m_installed).WriteOwn(*sound, wav, aside, error)) {
        error = "Il suono non è stato salvato: " + error + ". Resta il suono di prima.";
        return false;
    }
    return true;
}

bool CFolderClassSounds::Restore(std::string_view base, std::string& error) {
    const std::optional<launcher::SoundName> sound = Changeable(base, error);
    fs::path aside;
    if (!sound)
        return false;
    if (!launcher::SoundFolder(m_folder, m_installed).Restore(*sound, aside, error)) {
        error = "Non riesco a rimettere il suono del programma: " + error + ".";
        return false;
    }
    return true;
}
