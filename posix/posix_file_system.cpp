// SPDX-License-Identifier: GPL-3.0-or-later
// The real file system, through POSIX calls.
//
// New files and kept texts are written under a temporary name in their own folder
// (.quorvel-rec-XXXXXX, .quorvel-txt-XXXXXX), locked while they are written, and only then
// given their name: a recording by a second name that never replaces (a hard link, or where the
// folder has none a rename that refuses to replace), a text by a rename over the old one. Every
// folder is walked without links and every change made relative to it (posix/folder_at.h). A
// program killed at any moment leaves the whole file or nothing under the name, and at most a
// temporary file, which the next start removes.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "framework/file_system.h"
#include "posix/folder_at.h"

namespace {

constexpr std::string_view TEMP_PREFIX = ".quorvel-";
constexpr std::string_view TEMP_KINDS[] = {"rec-", "txt-"};
constexpr std::size_t TEMP_RANDOM_CHARS = 6;

bool IsTempName(std::string_view name) {
    if (!name.starts_with(TEMP_PREFIX))
        return false;
    name.remove_prefix(TEMP_PREFIX.size());
    for (std::string_view kind : TEMP_KINDS)
        if (name.starts_with(kind) && name.size() == kind.size() + TEMP_RANDOM_CHARS)
            return true;
    return false;
}

// A file of its own, open for writing and locked, under a new temporary name in the folder;
// fd invalid when none could be made, with errno. The lock tells RemoveLeftovers that it is
// still being written.
struct TempFile {
    UniqueFd folder;
    UniqueFd fd;
    std::string name;
};

TempFile MakeTemp(UniqueFd folder, std::string_view kind) {
    static constexpr char CHARS[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    for (int tries = 0; tries < 100; ++tries) {
        std::string name = std::string(TEMP_PREFIX) + std::string(kind);
        for (std::size_t i = 0; i < TEMP_RANDOM_CHARS; ++i)
            name += CHARS[random() % (sizeof CHARS - 1)];
        UniqueFd fd(::openat(folder.Get(), name.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!fd.Valid() && errno == EEXIST)
            continue;
        if (!fd.Valid())
            return {};
        // Another program's start may have taken the file for a leftover before the lock: then
        // it is gone, and a fresh one is made.
        struct stat info {};
        if (::flock(fd.Get(), LOCK_EX) == 0 && ::fstat(fd.Get(), &info) == 0 && info.st_nlink > 0)
            return {std::move(folder), std::move(fd), std::move(name)};
    }
    return {};
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool Synced(int fd) {
    return ::fsync(fd) == 0 || errno == EINVAL;
}

class CPosixReadFile final : public CReadFile {
public:
    explicit CPosixReadFile(int fd) : m_fd(fd) {}
    ~CPosixReadFile() override { ::close(m_fd); }  // closing drops the lock
    std::int64_t Read(std::span<std::uint8_t> into) override {
        std::size_t done = 0;
        while (done < into.size()) {
            const ssize_t n = ::read(m_fd, into.data() + done, into.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return -1;
            if (n == 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        return static_cast<std::int64_t>(done);
    }

private:
    int m_fd;
};

class CPosixWriteFile final : public CWriteFile {
public:
    CPosixWriteFile(TempFile temp, std::string folder)
        : m_temp(std::move(temp)), m_folder(std::move(folder)) {}
    ~CPosixWriteFile() override {
        if (m_temp.fd.Valid())  // abandoned
            ::unlinkat(m_temp.folder.Get(), m_temp.name.c_str(), 0);
    }
    std::int64_t Write(std::span<const std::uint8_t> bytes) override {
        for (;;) {
            const ssize_t n = ::write(m_temp.fd.Get(), bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR)
                continue;
            return n;
        }
    }
    NameResult Close(const std::string& name) override {
        if (!m_temp.fd.Valid())
            return NameResult::Failed;
        // The name is taken while the lock is still held, so that no start takes the file for a
        // leftover in between; a name taken by another file leaves this one to try the next.
        m_synced = m_synced || Synced(m_temp.fd.Get());
        const int taken = FolderPart(name) != m_folder ? EXDEV
                          : m_synced                   ? TakeName(std::string(LastName(name)))
                                                       : EIO;
        if (taken == EEXIST)
            return NameResult::Taken;
        ::unlinkat(m_temp.folder.Get(), m_temp.name.c_str(), 0);
        const bool closed = ::close(m_temp.fd.Release()) == 0;  // the close's error counts
        return taken == 0 && closed ? NameResult::Named : NameResult::Failed;
    }

private:
    // A second name that never replaces (a hard link), or where the folder has none a rename
    // that refuses to: 0, or the errno.
    int TakeName(const std::string& name) {
        const int folder = m_temp.folder.Get();
        if (::linkat(folder, m_temp.name.c_str(), folder, name.c_str(), 0) == 0)
            return 0;
        if (errno == EEXIST)
            return EEXIST;
        return RenameNoReplace(folder, m_temp.name.c_str(), folder, name.c_str());
    }

    TempFile m_temp;
    std::string m_folder;
    bool m_synced = false;
};

// Writes the text under the temporary name and gives it the name, replacing the old text whole;
// the temporary name goes on failure. A rename never follows a link of that name: it replaces
// the link itself, or where the folder is shared and the link a classmate's, it is refused. The
// new text's descriptor, still locked, where it was kept.
struct Replaced {
    FileFault fault;
    UniqueFd fd;
};

Replaced Replace(TempFile temp, std::string_view name, std::string_view text) {
    if (!temp.fd.Valid())
        return {FaultOf(errno), UniqueFd()};
    const int dir = temp.folder.Get();
    const bool kept = WriteAll(temp.fd.Get(), text) && Synced(temp.fd.Get()) &&
                      ::renameat(dir, temp.name.c_str(), dir, std::string(name).c_str()) == 0;
    const int error = errno;
    if (!kept) {
        ::unlinkat(dir, temp.name.c_str(), 0);
        return {FaultOf(error), UniqueFd()};
    }
    return {FileFault::None, std::move(temp.fd)};
}

// The kept text, locked through every replacement: each new text is written under a temporary
// name that is locked from its creation, and the old one is let go only once the new one has
// the name.
class CPosixKeptText final : public CKeptText {
public:
    CPosixKeptText(UniqueFd folder, std::string name, UniqueFd held)
        : m_folder(std::move(folder)), m_name(std::move(name)), m_held(std::move(held)) {}
    FileFault Keep(std::string_view text) override {
        Replaced replaced =
            Replace(MakeTemp(UniqueFd(::dup(m_folder.Get())), TEMP_KINDS[1]), m_name, text);
        if (replaced.fault == FileFault::None)
            m_held = std::move(replaced.fd);
        return replaced.fault;
    }

private:
    UniqueFd m_folder;
    std::string m_name;
    UniqueFd m_held;
};

class CPosixFileSystem final : public CFileSystem {
public:
    std::unique_ptr<CReadFile> OpenForRead(const std::string& name) override {
        // Without waiting: a FIFO or a device named like a sound file must not hang the program.
        const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return nullptr;
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
            ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return nullptr;
        }
        return std::make_unique<CPosixReadFile>(fd);
    }
    CreateResult CreateNew(const std::string& name, std::unique_ptr<CWriteFile>& file) override {
        OpenedFolder folder = OpenFolderAt(AT_FDCWD, FolderPart(name));
        if (!folder.fd.Valid())
            return CreateResult::Failed;
        struct stat info {};
        if (::fstatat(folder.fd.Get(), std::string(LastName(name)).c_str(), &info,
                      AT_SYMLINK_NOFOLLOW) == 0)
            return CreateResult::Exists;
        if (errno != ENOENT)
            return CreateResult::Failed;
        TempFile temp = MakeTemp(std::move(folder.fd), TEMP_KINDS[0]);
        if (!temp.fd.Valid())
            return CreateResult::Failed;
        file = std::make_unique<CPosixWriteFile>(std::move(temp), std::string(FolderPart(name)));
        return CreateResult::Created;
    }
    bool Remove(const std::string& name) override { return ::unlink(name.c_str()) == 0; }
    FileFault KeepText(const std::string& name, std::string_view text) override {
        OpenedFolder folder = OpenFolderAt(AT_FDCWD, FolderPart(name), true);
        if (!folder.fd.Valid())
            return folder.fault;
        return Replace(MakeTemp(std::move(folder.fd), TEMP_KINDS[1]), LastName(name), text).fault;
    }
    std::unique_ptr<CKeptText> HoldText(const std::string& name, FileFault& fault) override {
        OpenedFolder folder = OpenFolderAt(AT_FDCWD, FolderPart(name), true);
        fault = folder.fault;
        if (!folder.fd.Valid())
            return nullptr;
        const std::string last(LastName(name));
        // The text held is the one under the name: one replaced between the open and the lock
        // is let go, and the new one opened.
        for (int tries = 0; tries < 10; ++tries) {
            UniqueFd fd(::openat(folder.fd.Get(), last.c_str(),
                                 O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
            struct stat opened {
            }, named{};
            if (!fd.Valid() || ::fstat(fd.Get(), &opened) != 0) {
                fault = errno == ELOOP ? FileFault::NotRegular : FaultOf(errno);
                return nullptr;
            }
            if (!S_ISREG(opened.st_mode)) {
                fault = FileFault::NotRegular;
                return nullptr;
            }
            if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0 && errno != ENOLCK &&
                errno != EOPNOTSUPP) {
                fault = errno == EWOULDBLOCK ? FileFault::InUse : FaultOf(errno);
                return nullptr;
            }
            if (::fstatat(folder.fd.Get(), last.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                named.st_ino == opened.st_ino && named.st_dev == opened.st_dev)
                return std::make_unique<CPosixKeptText>(std::move(folder.fd), last, std::move(fd));
        }
        fault = FileFault::InUse;
        return nullptr;
    }
    void RemoveLeftovers(const std::string& folder) override {
        OpenedFolder opened = OpenFolderAt(AT_FDCWD, folder);
        const int listed = opened.fd.Valid() ? ::dup(opened.fd.Get()) : -1;
        DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
        if (!dir) {
            if (listed >= 0)
                ::close(listed);
            return;
        }
        const int at = opened.fd.Get();
        while (const dirent* entry = ::readdir(dir)) {
            if (!IsTempName(entry->d_name))
                continue;
            const UniqueFd fd(
                ::openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            if (!fd.Valid())
                continue;
            // Unlocked: its writer has died. Still the same file under that name: remove it.
            struct stat opened {
            }, named{};
            if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0 && ::fstat(fd.Get(), &opened) == 0 &&
                S_ISREG(opened.st_mode) &&
                ::fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                named.st_ino == opened.st_ino && named.st_dev == opened.st_dev)
                ::unlinkat(at, entry->d_name, 0);
        }
        ::closedir(dir);
    }
};

}  // namespace

CFileSystem& PosixFileSystem() {
    static CPosixFileSystem files;  // stateless
    return files;
}
