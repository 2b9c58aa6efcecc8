// Linking, replacing and restoring the sounds in the program's folder.
#include "launcher/sound_folder.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "audio/wav_format.h"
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

bool SoundFolder::Prepare(std::vector<std::string>& problems) const {
    std::error_code ec;
    fs::create_directories(m_folder, ec);
    std::error_code statError;
    if (!fs::is_directory(m_folder, statError)) {
        const std::error_code& why = ec ? ec : statError;
        problems.push_back("non riesco a creare la cartella " + m_folder.string() +
                           (why ? ": " + why.message() : ": c'è un file con quel nome"));
        return false;
    }
    // One line for each kind of trouble, not one for each of the 30 sounds.
    std::vector<std::string> missing;
    std::vector<std::string> unplaced;
    int unplacedError = 0;
    for (const SoundName& sound : AllSounds()) {
        const fs::path file = FileOf(sound);
        const fs::path target = InstalledOf(sound);
        struct stat info;
        const bool present = lstat(file.c_str(), &info) == 0;
        const bool dangling = present && S_ISLNK(info.st_mode) && stat(file.c_str(), &info) != 0;
        if (present && !(dangling && IsInstallLink(sound)))
            continue;
        if (access(target.c_str(), R_OK) != 0) {
            missing.push_back(target.filename().string());
            continue;
        }
        bool linked = false;
        if (!present) {
            linked = symlink(target.c_str(), file.c_str()) == 0 || errno == EEXIST;
        } else {
            // A link to nothing holds nothing: a fresh link takes its place in one rename.
            const fs::path temp = TempName(m_folder, sound, "link", 0);
            unlink(temp.c_str());
            linked = symlink(target.c_str(), temp.c_str()) == 0 &&
                     rename(temp.c_str(), file.c_str()) == 0;
        }
        if (!linked) {
            unplacedError = errno;
            unplaced.push_back(file.filename().string());
            unlink(TempName(m_folder, sound, "link", 0).c_str());
        }
    }
    if (!missing.empty())
        problems.push_back(
            (missing.size() == 1 ? "manca il suono installato " : "mancano i suoni installati ") +
            Listed(missing) + " in " + m_installed.string());
    if (!unplaced.empty())
        problems.push_back("non riesco a mettere " + Listed(unplaced) + " in " + m_folder.string() +
                           ": " + Reason(unplacedError));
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
    const fs::path file = FileOf(sound);
    const fs::file_status status = fs::symlink_status(file, ec);
    if (!fs::exists(status))
        return SoundState::Missing;
    if (fs::is_symlink(status) && fs::read_symlink(file, ec) == InstalledOf(sound) && !ec)
        return SoundState::Installed;
    return SoundState::Own;
}

bool SoundFolder::MoveAside(const SoundName& sound, fs::path& aside, std::string& error) const {
    const fs::path folder = m_folder / ASIDE_FOLDER;
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        error = "non riesco a creare " + folder.string() + ": " + Reason(errno);
        return false;
    }
    const fs::path file = FileOf(sound);
    for (unsigned n = HighestAside(folder, sound) + 1; n != 0; ++n) {
        aside = folder / (std::string(sound.base) + "." + std::to_string(n) + ".WAV");
        // A second name first, so that the file never leaves its place before the new one
        // takes it; a file system without hard links gets a rename that never replaces.
        if (link(file.c_str(), aside.c_str()) == 0)
            return true;
        if (errno == EEXIST)
            continue;
        if (renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno == EEXIST)
            continue;
        error = "non riesco a mettere da parte " + file.string() + " in " + folder.string() + ": " +
                Reason(errno);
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
            return renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE);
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

bool SoundFolder::WriteOwn(const SoundName& sound, std::span<const std::uint8_t> wav,
                           fs::path& aside, std::string& error) const {
    aside.clear();
    const FolderLock lock(m_folder);
    if (lock.Error() != 0) {
        error = "non riesco a scrivere in " + m_folder.string() + ": " + Reason(lock.Error());
        return false;
    }
    fs::path temp;
    int fd = -1;
    for (int n = 0; n < 100 && fd < 0; ++n) {
        temp = TempName(m_folder, sound, "new", n);
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = "non riesco a scrivere in " + m_folder.string() + ": " + Reason(errno);
        return false;
    }
    const bool written = WriteAll(fd, wav) && fsync(fd) == 0;
    const int writeError = errno;
    if (close(fd) != 0 || !written) {
        error = "non riesco a scrivere in " + m_folder.string() + ": " +
                Reason(written ? errno : writeError);
        unlink(temp.c_str());
        return false;
    }
    return PutInPlace(sound, temp, aside, error);
}

bool SoundFolder::Restore(const SoundName& sound, fs::path& aside, std::string& error) const {
    aside.clear();
    const FolderLock lock(m_folder);
    if (lock.Error() != 0) {
        error = "non riesco a scrivere in " + m_folder.string() + ": " + Reason(lock.Error());
        return false;
    }
    if (StateOf(sound) == SoundState::Installed)
        return true;
    fs::path temp;
    bool made = false;
    for (int n = 0; n < 100 && !made; ++n) {
        temp = TempName(m_folder, sound, "link", n);
        made = symlink(InstalledOf(sound).c_str(), temp.c_str()) == 0;
        if (!made && errno != EEXIST)
            break;
    }
    if (!made) {
        error = "non riesco a scrivere in " + m_folder.string() + ": " + Reason(errno);
        return false;
    }
    return PutInPlace(sound, temp, aside, error);
}

}  // namespace launcher
