// SPDX-License-Identifier: GPL-3.0-or-later
// The real file system, through POSIX calls.
//
// New files and kept texts are written under a temporary name in their own folder
// (.quorvel-rec-XXXXXX, .quorvel-txt-XXXXXX), locked while they are written, and only then
// given their name: a recording by a second name that never replaces (a hard link, or where the
// folder has none a rename that refuses to replace), a text by a rename over the old one. A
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

namespace {

constexpr std::string_view TEMP_PREFIX = ".quorvel-";
constexpr std::string_view TEMP_KINDS[] = {"rec-", "txt-"};
constexpr std::size_t TEMP_RANDOM_CHARS = 6;

std::string FolderOf(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? std::string(".") : name.substr(0, slash + 1);
}

std::string Joined(const std::string& folder, std::string_view name) {
    return folder.ends_with('/') ? folder + std::string(name) : folder + "/" + std::string(name);
}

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
// fd -1 when none could be made. The lock tells RemoveLeftovers that it is still being written.
struct TempFile {
    int fd = -1;
    std::string path;
};

TempFile MakeTemp(const std::string& folder, std::string_view kind) {
    static constexpr char CHARS[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    for (int tries = 0; tries < 100; ++tries) {
        std::string name = std::string(TEMP_PREFIX) + std::string(kind);
        for (std::size_t i = 0; i < TEMP_RANDOM_CHARS; ++i)
            name += CHARS[random() % (sizeof CHARS - 1)];
        TempFile temp{-1, Joined(folder, name)};
        temp.fd = ::open(temp.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (temp.fd < 0 && errno == EEXIST)
            continue;
        if (temp.fd < 0)
            return {};
        // Another program's start may have taken the file for a leftover before the lock: then
        // it is gone, and a fresh one is made.
        struct stat info {};
        if (::flock(temp.fd, LOCK_EX) == 0 && ::fstat(temp.fd, &info) == 0 && info.st_nlink > 0)
            return temp;
        ::close(temp.fd);
    }
    return {};
}

// Where the folder has no hard links (a FAT stick, some shares, the browser's memory): a rename
// that refuses to replace, and where there is none of those either, a rename after a look,
// which only a folder that this program alone writes can afford.
bool RenameWithoutReplacing(const std::string& temp, const std::string& name) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;  // the name is taken, or the folder refuses
#endif
    struct stat info {};
    return ::lstat(name.c_str(), &info) != 0 && errno == ENOENT &&
           ::rename(temp.c_str(), name.c_str()) == 0;
}

// Gives the file at temp the name without ever replacing what the name holds; the temporary
// name goes either way.
bool TakeNewName(const std::string& temp, const std::string& name) {
    const bool linked = ::link(temp.c_str(), name.c_str()) == 0;
    if (!linked && errno != EEXIST && RenameWithoutReplacing(temp, name))
        return true;
    ::unlink(temp.c_str());
    return linked;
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

// Makes each missing folder of the path, as mkdir -p does.
bool MakeFolders(const std::string& folder) {
    for (std::size_t at = folder.find('/', 1); at != std::string::npos;
         at = folder.find('/', at + 1)) {
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return ::mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST;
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
    CPosixWriteFile(TempFile temp, std::string name) : m_temp(std::move(temp)), m_name(name) {}
    ~CPosixWriteFile() override {
        if (m_temp.fd >= 0) {  // abandoned
            ::unlink(m_temp.path.c_str());
            ::close(m_temp.fd);
        }
    }
    std::int64_t Write(std::span<const std::uint8_t> bytes) override {
        for (;;) {
            const ssize_t n = ::write(m_temp.fd, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR)
                continue;
            return n;
        }
    }
    bool Close() override {
        if (m_temp.fd < 0)
            return m_named;
        // The name is taken while the lock is still held, so that no start takes the file for a
        // leftover in between.
        if (Synced(m_temp.fd))
            m_named = TakeNewName(m_temp.path, m_name);
        else
            ::unlink(m_temp.path.c_str());
        const bool closed = ::close(m_temp.fd) == 0;
        m_temp.fd = -1;
        return m_named && closed;
    }

private:
    TempFile m_temp;
    std::string m_name;
    bool m_named = false;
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
        struct stat info {};
        if (::lstat(name.c_str(), &info) == 0)
            return CreateResult::Exists;
        if (errno != ENOENT)
            return CreateResult::Failed;
        TempFile temp = MakeTemp(FolderOf(name), TEMP_KINDS[0]);
        if (temp.fd < 0)
            return CreateResult::Failed;
        file = std::make_unique<CPosixWriteFile>(std::move(temp), name);
        return CreateResult::Created;
    }
    bool Remove(const std::string& name) override { return ::unlink(name.c_str()) == 0; }
    bool KeepText(const std::string& name, std::string_view text) override {
        const std::string folder = FolderOf(name);
        if (!MakeFolders(folder))
            return false;
        const TempFile temp = MakeTemp(folder, TEMP_KINDS[1]);
        if (temp.fd < 0)
            return false;
        const bool kept = WriteAll(temp.fd, text) && Synced(temp.fd) &&
                          ::rename(temp.path.c_str(), name.c_str()) == 0;
        if (!kept)
            ::unlink(temp.path.c_str());
        return ::close(temp.fd) == 0 && kept;
    }
    void RemoveLeftovers(const std::string& folder) override {
        DIR* dir = ::opendir(folder.c_str());
        if (!dir)
            return;
        while (const dirent* entry = ::readdir(dir)) {
            if (!IsTempName(entry->d_name))
                continue;
            const std::string path = Joined(folder, entry->d_name);
            const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                continue;
            // Unlocked: its writer has died. Still the same file under that name: remove it.
            struct stat opened {
            }, named{};
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
                S_ISREG(opened.st_mode) && ::lstat(path.c_str(), &named) == 0 &&
                named.st_ino == opened.st_ino && named.st_dev == opened.st_dev)
                ::unlink(path.c_str());
            ::close(fd);
        }
        ::closedir(dir);
    }
};

}  // namespace

CFileSystem& PosixFileSystem() {
    static CPosixFileSystem files;  // stateless
    return files;
}
