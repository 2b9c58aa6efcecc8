// SPDX-License-Identifier: GPL-3.0-or-later
// Linking, replacing and restoring the sounds in the program's folder.
#include "class_folder/sound_folder.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "audio/wav_format.h"
#include "class_folder/kept_files.h"
#include "posix/folder_at.h"
#include "sound_import/sound_shaping.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

std::string Reason(int error) {
    return std::strerror(error);
}

// The temporary names are hidden and never end in .WAV, so the program never takes one.
fs::path TempName(const fs::path& folder, const SoundName& sound, const char* kind, int n) {
    return folder / ("." + std::string(sound.base) + ".WAV." + kind + "." +
                     std::to_string(getpid()) + "." + std::to_string(n));
}

// Where a folder cannot hold links (FAT, some shares), it gets copies of the installed sounds;
// each copy's digest is noted here, so that a copy of an earlier version still counts as the
// program's and is brought up to date.
constexpr const char* COPIES_FILE = ".quorvel-copie";

// No sound of the program's is longer: a file that is cannot be one, and is never read.
constexpr std::size_t LONGEST_SOUND = WAV_HEADER_BYTES + soundimport::MAX_AMBIENCE_SAMPLES;
constexpr std::size_t LONGEST_COPIES_FILE = 64 * 1024;

using Bytes = std::vector<std::uint8_t>;

// A sound's bytes, from a regular file no longer than any of the program's; never through a
// link where the file is the class folder's.
std::optional<Bytes> ReadSound(const fs::path& file, bool followLinks) {
    const UniqueFd folder(open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const SmallFile read =
        ReadSmallFile(folder.Get(), file.filename().string(), LONGEST_SOUND, followLinks);
    if (!folder.Valid() || read.fault != FileFault::None || read.cut)
        return std::nullopt;
    return Bytes(read.bytes.begin(), read.bytes.end());
}

// The size of a regular file (not through a link), -1 for anything else.
off_t SizeOf(const fs::path& file, bool followLinks) {
    struct stat info;
    const int got = followLinks ? stat(file.c_str(), &info) : lstat(file.c_str(), &info);
    return got == 0 && S_ISREG(info.st_mode) ? info.st_size : -1;
}

// The account that owns the file (not through a link); the caller's own for one not there.
bool IsMine(const fs::path& file) {
    struct stat info;
    return lstat(file.c_str(), &info) != 0 || info.st_uid == geteuid();
}

// FNV-1a over the bytes, as hexadecimal: enough to tell the program's copies from a teacher's
// file, which is no attack.
std::string Digest(std::span<const std::uint8_t> bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const std::uint8_t b : bytes)
        hash = (hash ^ b) * 0x100000001b3ull;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// The errors of a file system that cannot hold symbolic links.
bool NoLinksHere(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS;
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

// Two names of one file (or of one link).
bool SameFile(const fs::path& a, const fs::path& b) {
    struct stat first;
    struct stat second;
    return lstat(a.c_str(), &first) == 0 && lstat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The highest n of the folder's NAME.n.WAV files, 0 when there is none.
unsigned HighestAside(const fs::path& aside, const SoundName& sound) {
    const std::string prefix = std::string(sound.base) + ".";
    unsigned highest = 0;
    std::error_code ec;
    // The iterator's own increment would throw on a read error: this one stops there.
    for (fs::directory_iterator it(aside, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix) || !name.ends_with(".WAV"))
            continue;
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        if (digits.empty() || digits.size() > 9 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        highest = std::max(highest, static_cast<unsigned>(std::stoul(digits)));
    }
    return highest;
}

// "A.WAV", "A.WAV, B.WAV e C.WAV" for a few, "A.WAV e altri 29" for many.
std::string Listed(const std::vector<std::string>& names) {
    if (names.size() > 3)
        return names.front() + " e altri " + std::to_string(names.size() - 1);
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " e " : ", ") + names[i];
    return text;
}

// An advisory lock on the folder for one change to it: two imports or restores at once, from
// two launchers or the program, take their turns, so that each finds the other's file in place
// and moves it aside. A folder whose file system has no locks is changed as before, unguarded.
class FolderLock {
public:
    explicit FolderLock(const fs::path& folder)
        : m_fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (m_fd < 0) {
            m_error = errno;
            return;
        }
        int locked;
        do
            locked = flock(m_fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        if (locked != 0 && errno != ENOLCK && errno != EOPNOTSUPP)
            m_error = errno;
    }
    ~FolderLock() {
        if (m_fd >= 0)
            close(m_fd);  // lets the lock go
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // The reason the folder could not be locked, 0 when it is held (or cannot be had at all).
    int Error() const { return m_error; }

private:
    int m_fd;
    int m_error = 0;
};

}  // namespace

SoundFolder::SoundFolder(fs::path folder, fs::path installedSounds)
    : m_folder(std::move(folder)), m_installed(std::move(installedSounds)) {}

fs::path SoundFolder::FileOf(const SoundName& sound) const {
    return m_folder / (std::string(sound.base) + ".WAV");
}

fs::path SoundFolder::InstalledOf(const SoundName& sound) const {
    return m_installed / (std::string(sound.base) + ".WAV");
}

bool SoundFolder::Prepare(std::vector<std::string>& problems, bool makeParents) const {
    std::error_code ec;
    // A class folder on a server whose share is not there: nothing made on the local disk in
    // its place, and the likely reason said.
    const fs::path parent = m_folder.parent_path();
    struct stat above;
    if (!makeParents && lstat(parent.c_str(), &above) != 0 && errno == ENOENT) {
        problems.push_back("la cartella " + parent.string() +
                           " non c'è: la condivisione non è montata?");
        return false;
    }
    fs::create_directories(m_folder, ec);
    std::error_code statError;
    if (!fs::is_directory(m_folder, statError)) {
        const std::error_code& why = ec ? ec : statError;
        problems.push_back("non riesco a creare la cartella " + m_folder.string() +
                           (why ? ": " + why.message() : ": c'è un file con quel nome"));
        return false;
    }
    // A class folder that a group shares gets its shared folders from its owner's setup, so
    // that no pupil owns them (an owner could shut the others out).
    const UniqueFd classFolder(open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat shared;
    if (classFolder.Valid() && fstat(classFolder.Get(), &shared) == 0 &&
        shared.st_uid == geteuid() && (shared.st_mode & S_IWGRP))
        for (const char* name : {KEPT_SCORES_FOLDER.data(), ASIDE_FOLDER})
            OpenFolderAt(classFolder.Get(), name, true, FolderUse::Shared);
    // Under the folder's lock, as imports and restores change it: a sound found to be the
    // program's is still the program's when it is replaced.
    const FolderLock lock(m_folder);
    // One line for each kind of trouble, not one for each of the 30 sounds.
    std::vector<std::string> missing;
    std::vector<std::string> unplaced;
    std::vector<std::string> others;  // the program's, but another account's files
    std::string unplacedError;
    for (const SoundName& sound : AllSounds()) {
        const fs::path file = FileOf(sound);
        struct stat info;
        const bool present = lstat(file.c_str(), &info) == 0;
        // Anything but the program's own sound (of this or another install) stays as it is.
        if ((present && StateOf(sound) != SoundState::Installed) || IsCurrent(sound))
            continue;
        // Only the account that set the folder up brings its sounds up to date.
        if (!IsMine(file)) {
            others.push_back(file.filename().string());
            continue;
        }
        if (access(InstalledOf(sound).c_str(), R_OK) != 0) {
            missing.push_back(InstalledOf(sound).filename().string());
            continue;
        }
        fs::path temp;
        std::string error;
        // A link to nothing, to another install or an earlier copy holds none of this install's
        // sound: the fresh one takes its place in one rename; a name still free is never
        // replaced, so that a file put there meanwhile stays.
        bool placed = MakeInstalled(sound, temp, error);
        if (placed) {
            const int renamed =
                present ? (rename(temp.c_str(), file.c_str()) == 0 ? 0 : errno)
                        : RenameNoReplace(AT_FDCWD, temp.c_str(), AT_FDCWD, file.c_str());
            placed = renamed == 0 || renamed == EEXIST;
            error = placed ? "" : Reason(renamed);
        }
        if (!placed) {
            unplacedError = error;
            unplaced.push_back(file.filename().string());
        }
        if (!temp.empty())
            unlink(temp.c_str());
    }
    // Without any of the sounds the program would start silent, as if nothing were wrong.
    if (unplaced.size() + missing.size() == AllSounds().size()) {
        problems.push_back(
            "nessuno dei " + std::to_string(AllSounds().size()) + " suoni è in " +
            m_folder.string() + ": " +
            (unplaced.empty() ? "mancano in " + m_installed.string() : unplacedError));
        return false;
    }
    if (!missing.empty())
        problems.push_back(
            (missing.size() == 1 ? "manca il suono installato " : "mancano i suoni installati ") +
            Listed(missing) + " in " + m_installed.string());
    if (!unplaced.empty())
        problems.push_back("non riesco a mettere " + Listed(unplaced) + " in " + m_folder.string() +
                           ": " + unplacedError);
    if (!others.empty())
        problems.push_back("non aggiorno " + Listed(others) + " in " + m_folder.string() +
                           ": sono di un altro utente (li aggiorna chi ha preparato la cartella)");
    return true;
}

bool SoundFolder::IsInstallLink(const SoundName& sound) const {
    std::error_code ec;
    const fs::path target = fs::read_symlink(FileOf(sound), ec);
    const fs::path folder = target.parent_path();
    return !ec && target.filename() == InstalledOf(sound).filename() &&
           folder.filename() == m_installed.filename() &&
           folder.parent_path().filename() == m_installed.parent_path().filename();
}

std::optional<double> SoundFolder::SecondsOf(const SoundName& sound) const {
    struct stat info;
    if (stat(FileOf(sound).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    // The program plays every byte after the header as one sample.
    return std::max<off_t>(info.st_size - WAV_HEADER_BYTES, 0) / soundimport::PROGRAM_RATE;
}

SoundState SoundFolder::StateOf(const SoundName& sound) const {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(FileOf(sound), ec);
    if (!fs::exists(status))
        return SoundState::Missing;
    if (fs::is_symlink(status) ? IsInstallLink(sound)
                               : fs::is_regular_file(status) && IsProgramCopy(sound))
        return SoundState::Installed;
    return SoundState::Own;
}

bool SoundFolder::IsCurrent(const SoundName& sound) const {
    std::error_code ec;
    const fs::path file = FileOf(sound);
    if (fs::is_symlink(fs::symlink_status(file, ec)))
        return fs::read_symlink(file, ec) == InstalledOf(sound) && !ec && fs::exists(file, ec);
    // By size first: only a file as long as the installed sound is read.
    const off_t size = SizeOf(file, false);
    if (size < 0 || size != SizeOf(InstalledOf(sound), true))
        return false;
    const auto bytes = ReadSound(file, false);
    return bytes && bytes == ReadSound(InstalledOf(sound), true);
}

std::optional<std::string> SoundFolder::NotedCopies() const {
    const UniqueFd folder(open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const SmallFile noted = ReadSmallFile(folder.Get(), COPIES_FILE, LONGEST_COPIES_FILE, false);
    if (noted.fault != FileFault::None && !noted.missing)
        return std::nullopt;
    return noted.bytes;
}

namespace {

bool Holds(const std::string& lines, const std::string& line) {
    return ("\n" + lines).find("\n" + line) != std::string::npos;
}

}  // namespace

bool SoundFolder::IsProgramCopy(const SoundName& sound) const {
    if (IsCurrent(sound))
        return true;
    // A copy of an earlier version: no longer than any sound of the program's, and noted.
    const auto bytes = ReadSound(FileOf(sound), false);
    const auto noted = bytes ? NotedCopies() : std::nullopt;
    return noted && Holds(*noted, std::string(sound.base) + ".WAV " + Digest(*bytes) + "\n");
}

bool SoundFolder::NoteCopy(const std::string& line, std::string& error) const {
    // Written once: a line already there is not added again, and the list is replaced whole.
    const fs::path file = m_folder / COPIES_FILE;
    const std::optional<std::string> noted = NotedCopies();
    if (noted && Holds(*noted, line))
        return true;
    const std::string text = noted.value_or("") + line;
    const fs::path temp = file.string() + ".new." + std::to_string(getpid());
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    bool done = noted && fd >= 0 &&
                WriteAll(fd, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}) &&
                fsync(fd) == 0;
    int why = noted ? errno : EIO;
    if (fd >= 0 && close(fd) != 0 && done) {
        done = false;
        why = errno;
    }
    if (done && rename(temp.c_str(), file.c_str()) != 0) {
        done = false;
        why = errno;
    }
    if (!done) {
        if (fd >= 0)
            unlink(temp.c_str());
        error = "non riesco a scrivere " + file.string() + ": " + Reason(why);
    }
    return done;
}

bool SoundFolder::MakeInstalled(const SoundName& sound, fs::path& temp, std::string& error) const {
    for (int n = 0; n < 100; ++n) {
        temp = TempName(m_folder, sound, "link", n);
        if (symlink(InstalledOf(sound).c_str(), temp.c_str()) == 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    temp.clear();
    if (!NoLinksHere(errno)) {
        error = Reason(errno);
        return false;
    }
    const auto bytes = ReadSound(InstalledOf(sound), true);
    if (!bytes) {
        error = "non riesco a leggere " + InstalledOf(sound).string();
        return false;
    }
    if (!WriteTemp(sound, *bytes, temp, error))
        return false;
    if (!NoteCopy(std::string(sound.base) + ".WAV " + Digest(*bytes) + "\n", error)) {
        unlink(temp.c_str());
        temp.clear();
        return false;
    }
    return true;
}

bool SoundFolder::MoveAside(const SoundName& sound, fs::path& aside, std::string& error) const {
    const fs::path folder = m_folder / ASIDE_FOLDER;
    const UniqueFd classFolder(open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Shared by every account of the class, and never through a link a classmate put there.
    const OpenedFolder opened =
        OpenFolderAt(classFolder.Valid() ? classFolder.Get() : -1, ASIDE_FOLDER, true);
    if (!opened.fd.Valid()) {
        error = "non riesco a creare " + folder.string() + ": " +
                (opened.fault == FileFault::NotFolder ? "c'è un link o un file con quel nome"
                                                      : Reason(errno));
        return false;
    }
    const std::string name = FileOf(sound).filename().string();
    for (unsigned n = HighestAside(folder, sound) + 1; n != 0; ++n) {
        const std::string asideName = std::string(sound.base) + "." + std::to_string(n) + ".WAV";
        aside = folder / asideName;
        // A second name first, so that the file never leaves its place before the new one
        // takes it; a file system without hard links gets a rename that never replaces.
        if (linkat(classFolder.Get(), name.c_str(), opened.fd.Get(), asideName.c_str(), 0) == 0)
            return true;
        if (errno == EEXIST)
            continue;
        const int moved =
            RenameNoReplace(classFolder.Get(), name.c_str(), opened.fd.Get(), asideName.c_str());
        if (moved == 0)
            return true;
        if (moved == EEXIST)
            continue;
        error = "non riesco a mettere da parte " + FileOf(sound).string() + " in " +
                folder.string() + ": " + Reason(moved);
        return false;
    }
    error = "troppe copie in " + folder.string();
    return false;
}

bool SoundFolder::PutInPlace(const SoundName& sound, const fs::path& temp, fs::path& aside,
                             std::string& error) const {
    const fs::path file = FileOf(sound);
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(file, ec);
    aside.clear();
    if (!IsMine(file)) {
        error = file.string() + " è di un altro utente: lo lascio com'è";
        unlink(temp.c_str());
        return false;
    }
    if (StateOf(sound) == SoundState::Own) {
        if (!fs::is_regular_file(status) && !fs::is_symlink(status)) {
            error = file.string() + " non è un file: lo lascio com'è";
            unlink(temp.c_str());
            return false;
        }
        if (!MoveAside(sound, aside, error)) {
            unlink(temp.c_str());
            return false;
        }
    }
    if (rename(temp.c_str(), file.c_str()) != 0) {
        error = "non riesco a scrivere " + file.string() + ": " + Reason(errno);
        unlink(temp.c_str());
        // Undo the move aside: the second name goes only while the file still has its own;
        // a file that was moved comes back unless something has taken its name meanwhile, and
        // then it stays aside. Its last name is never removed.
        const auto back = [&] {
            return RenameNoReplace(AT_FDCWD, aside.c_str(), AT_FDCWD, file.c_str());
        };
        if (!aside.empty() && SameFile(aside, file))
            unlink(aside.c_str());
        else if (!aside.empty() && back() != 0)
            error += " (il suono di prima è in " + aside.string() + ")";
        aside.clear();
        return false;
    }
    return true;
}

bool SoundFolder::WriteTemp(const SoundName& sound, std::span<const std::uint8_t> bytes,
                            fs::path& temp, std::string& error) const {
    int fd = -1;
    for (int n = 0; n < 100 && fd < 0; ++n) {
        temp = TempName(m_folder, sound, "new", n);
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = "non riesco a scrivere in " + m_folder.string() + ": " + Reason(errno);
        temp.clear();
        return false;
    }
    const bool written = WriteAll(fd, bytes) && fsync(fd) == 0;
    const int writeError = errno;
    if (close(fd) != 0 || !written) {
        error = "non riesco a scrivere in " + m_folder.string() + ": " +
                Reason(written ? errno : writeError);
        unlink(temp.c_str());
        temp.clear();
        return false;
    }
    return true;
}

bool SoundFolder::WriteOwn(const SoundName& sound, std::span<const std::uint8_t> wav,
                           fs::path& aside, std::string& error) const {
    aside.clear();
    const FolderLock lock(m_folder);
    if (lock.Error() != 0) {
        error = "non riesco a scrivere in " + m_folder.string() + ": " + Reason(lock.Error());
        return false;
    }
    fs::path temp;
    if (!WriteTemp(sound, wav, temp, error))
        return false;
    return PutInPlace(sound, temp, aside, error);
}

bool SoundFolder::Restore(const SoundName& sound, fs::path& aside, std::string& error) const {
    aside.clear();
    const FolderLock lock(m_folder);
    if (lock.Error() != 0) {
        error = "non riesco a scrivere in " + m_folder.string() + ": " + Reason(lock.Error());
        return false;
    }
    if (IsCurrent(sound))
        return true;
    fs::path temp;
    if (!MakeInstalled(sound, temp, error)) {
        error = "non riesco a scrivere in " + m_folder.string() + ": " + error;
        return false;
    }
    return PutInPlace(sound, temp, aside, error);
}

}  // namespace launcher
