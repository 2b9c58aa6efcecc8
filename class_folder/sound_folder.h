// SPDX-License-Identifier: GPL-3.0-or-later
// The folder the program runs in: its 30 sounds, each a link to the installed sound or the
// class's own file, and precedenti/, where an own file goes when something replaces it.
//
// Each change holds an advisory lock on the folder, so that changes at once run one after the
// other. No operation ever deletes or overwrites an own file: it is first linked (or moved) into
// precedenti/ under a new number, and a new file only takes its name by an atomic rename, so
// that a failure at any step leaves the folder as it was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "class_folder/sound_names.h"

namespace launcher {

constexpr const char* ASIDE_FOLDER = "precedenti";

enum class SoundState {
    Installed,  // the program's: a link to an install's sound, or a copy the launcher made
    Own,        // anything else of that name: the class's own sound
    Missing,
};

class SoundFolder {
public:
    SoundFolder(std::filesystem::path folder, std::filesystem::path installedSounds);

    const std::filesystem::path& Path() const { return m_folder; }

    // Creates the folder and links each installed sound that it lacks, or copies it where the
    // folder cannot hold links (a link to another install's sound, to one that has moved or gone,
    // and an earlier copy count as lacking it). Never touches anything else
    // already there, not even a link of the class's own to a drive that is not there now. Returns
    // false when the folder cannot be made or is not a folder; a link it could not make leaves the
    // rest done and a line in problems (one for the sounds missing from the install, one for
    // those it could not put in place, one for the program's sounds that another account's
    // files hold and only that account brings up to date); a false return (also: not one of
    // the sounds could be placed) has its reason as the last line.
    // makeParents: the folders above it may be made too (the user's own music folder); else a
    // folder above that is not there is named as a share that may not be mounted.
    bool Prepare(std::vector<std::string>& problems, bool makeParents = true) const;

    SoundState StateOf(const SoundName& sound) const;
    // How long the sound's file plays, for an own file; nothing when it cannot be read.
    std::optional<double> SecondsOf(const SoundName& sound) const;

    // Writes an 8-bit mono WAV file as the sound's own file, the earlier own file moved aside;
    // a file of another account's is left as it is.
    // aside: where the earlier own file went, empty when there was none.
    bool WriteOwn(const SoundName& sound, std::span<const std::uint8_t> wav,
                  std::filesystem::path& aside, std::string& error) const;

    // Puts the link to the installed sound back, the own file moved aside.
    bool Restore(const SoundName& sound, std::filesystem::path& aside, std::string& error) const;

private:
    std::filesystem::path FileOf(const SoundName& sound) const;
    std::filesystem::path InstalledOf(const SoundName& sound) const;
    // A link to the sound's file in a folder .../quorvel/sounds, as an install of ours makes
    // (this one or any other, also one that has since moved or gone).
    bool IsInstallLink(const SoundName& sound) const;
    // A file with the installed sound's bytes, or those of a copy the launcher noted making.
    bool IsProgramCopy(const SoundName& sound) const;
    // This install's sound: a link to it that works, or a copy with its bytes.
    bool IsCurrent(const SoundName& sound) const;
    // The lines of COPIES_FILE, each a sound's name and a copy's digest; nothing when it
    // cannot be read.
    std::optional<std::string> NotedCopies() const;
    // Adds the line to COPIES_FILE where it is not there yet. False with the reason in error.
    bool NoteCopy(const std::string& line, std::string& error) const;
    // This install's sound under a temporary name in the folder: a link, or where the folder
    // cannot hold links, a copy (noted as the program's). False with the reason in error.
    bool MakeInstalled(const SoundName& sound, std::filesystem::path& temp,
                       std::string& error) const;
    // The bytes under a new temporary name, written whole and synced; none left on failure.
    bool WriteTemp(const SoundName& sound, std::span<const std::uint8_t> bytes,
                   std::filesystem::path& temp, std::string& error) const;
    // Gives temp the sound's name, moving an own file of that name aside first. Removes temp
    // on failure.
    bool PutInPlace(const SoundName& sound, const std::filesystem::path& temp,
                    std::filesystem::path& aside, std::string& error) const;
    bool MoveAside(const SoundName& sound, std::filesystem::path& aside, std::string& error) const;

    std::filesystem::path m_folder;
    std::filesystem::path m_installed;
};

}  // namespace launcher
