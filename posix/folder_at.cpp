// SPDX-License-Identifier: GPL-3.0-or-later
// Walking a class folder without links, making its folders, renaming without replacing.
#include "posix/folder_at.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

// Gives each descriptor a single owner and builds a link-free folder walk and a bounded file read
// on that. OpenFolderAt goes down a path one name at a time, opening each folder relative to the
// one before; ReadSmallFile uses it to reach the file's folder unless links are to be followed.
// Both report system errors as a FileFault through FaultOf, while RenameNoReplace returns the
// errno value itself, or 0.
UniqueFd::~UniqueFd() {
    if (m_fd >= 0)
        ::close(m_fd);
}

// The old descriptor is closed before the new one is taken, so without the self check a self-move
// would close the descriptor it keeps. The source is left at -1 so that only one owner closes it.
UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

FileFault FaultOf(int error) {
    switch (error) {
        case 0:
            return FileFault::None;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return FileFault::Full;
        case EROFS:
            return FileFault::ReadOnly;
        case EACCES:
        case EPERM:
            return FileFault::Refused;
        case ELOOP:
        case ENOTDIR:
            return FileFault::NotFolder;
        case ENOENT:
            return FileFault::Missing;
        default:
            return FileFault::Other;
    }
}

// Keeps the slash, so that this and LastName together make up the whole name: "a/b/c" splits into
// "a/b/" and "c", and a bare "c" into nothing and "c".
std::string_view FolderPart(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash + 1);
}

std::string_view LastName(std::string_view name) {
    return name.substr(FolderPart(name).size());
}

namespace {

constexpr int FOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Makes the missing folder name in dir as use says. The umask is set aside for a shared folder
// only, and only around the one call: a chmod afterwards would drop a setgid bit the folder
// inherits, and the program's code has no other thread that could create a file meanwhile.
int MakeFolder(int dir, const std::string& name, FolderUse use) {
    if (use == FolderUse::Own)
        return ::mkdirat(dir, name.c_str(), 0755);
    struct stat parent {};
    if (::fstat(dir, &parent) != 0)
        return -1;
    // Group and others get what the parent grants them: a parent of 0775 gives 01775. The sticky
    // bit keeps users from removing each other's entries.
    const mode_t mode = S_IRWXU | (parent.st_mode & (S_IRWXG | S_IRWXO)) | S_ISVTX;
    const mode_t umask = ::umask(0);
    const int made = ::mkdirat(dir, name.c_str(), mode);
    const int error = errno;
    ::umask(umask);
    errno = error;
    return made;
}

}  // namespace

OpenedFolder OpenFolderAt(int dir, std::string_view path, bool make, FolderUse first) {
    OpenedFolder opened;
    // The error arrives by value, before closing the descriptor can change errno.
    const auto fail = [&opened](int error) {
        opened.fd = UniqueFd();
        opened.fault = FaultOf(error);
        return std::move(opened);
    };
    opened.fd = UniqueFd(::openat(dir, path.starts_with('/') ? "/" : ".", FOLDER_FLAGS));
    if (!opened.fd.Valid())
        return fail(errno);
    bool firstName = true;
    for (std::size_t at = 0; at < path.size();) {
        // For the last name find gives npos, which min brings down to the path's size; at then
        // passes the end and the loop stops.
        const std::size_t end = std::min(path.find('/', at), path.size());
        const std::string name(path.substr(at, end - at));
        at = end + 1;
        if (name.empty() || name == ".")
            continue;
        if (name == "..")  // never out of the folder walked
            return fail(EPERM);
        const FolderUse use = firstName ? first : FolderUse::Own;
        firstName = false;
        // An existing entry is fine here; the open below finds out whether it is a folder.
        if (make && MakeFolder(opened.fd.Get(), name, use) != 0 && errno != EEXIST)
            return fail(errno);
        // O_NOFOLLOW guards only the last component of a path, so opening name by name is what
        // refuses links at every depth.
        const int next = ::openat(opened.fd.Get(), name.c_str(), FOLDER_FLAGS);
        if (next < 0)
            return fail(errno);
        opened.fd = UniqueFd(next);
        struct stat info {};
        // Checked on the open descriptor, so the folder examined is the one used. Folders that
        // already existed are checked too.
        if (make && use == FolderUse::Own &&
            (::fstat(next, &info) != 0 || info.st_uid != ::geteuid())) {
            opened.fd = UniqueFd();
            opened.fault = FileFault::NotOwn;
            return opened;
        }
    }
    return opened;
}

int RenameNoReplace(int fromDir, const char* from, int toDir, const char* to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0)
        return 0;
    // These two mean that the kernel or the file system lacks the flag; any other error, EEXIST
    // included, is final.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
#endif
    // A hard link never replaces an existing name. If removing the old name then fails, the file
    // keeps both.
    if (::linkat(fromDir, from, toDir, to, 0) == 0)
        return ::unlinkat(fromDir, from, 0) == 0 ? 0 : errno;
    if (errno == EEXIST)
        return EEXIST;
    // No second names either (a FAT stick): a look first, which leaves a moment in which a file
    // put there would be replaced; only the folder's own writer puts one there.
    struct stat info {};
    if (::fstatat(toDir, to, &info, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    // Only ENOENT shows that the name is free.
    if (errno != ENOENT)
        return errno;
    return ::renameat(fromDir, from, toDir, to) == 0 ? 0 : errno;
}

SmallFile ReadSmallFile(int dir, std::string_view path, std::size_t limit, bool followLinks) {
    SmallFile file;
    const auto fail = [&file](int error) {
        file.missing = error == ENOENT || error == ENOTDIR;
        file.fault = FaultOf(error);
        file.error = error;
        return file;
    };
    UniqueFd fd;
    if (followLinks) {
        fd = UniqueFd(::openat(dir, std::string(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    } else {
        const OpenedFolder folder = OpenFolderAt(dir, FolderPart(path));
        if (!folder.fd.Valid()) {
            file.missing = folder.fault == FileFault::Missing;
            file.fault = folder.fault;
            file.error = errno;
            return file;
        }
        fd = UniqueFd(::openat(folder.fd.Get(), std::string(LastName(path)).c_str(),
                               O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    }
    if (!fd.Valid())
        return fail(errno);
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0)
        return fail(errno);
    if (!S_ISREG(info.st_mode)) {
        file.fault = FileFault::NotRegular;
        return file;
    }
    // One byte over the limit tells a full file from a cut one: with a limit of 100, a file of 100
    // bytes reads 100 and is whole, while one of 150 reads 101, is marked cut and is trimmed to
    // 100.
    file.bytes.resize(limit + 1);
    std::size_t done = 0;
    while (done < file.bytes.size()) {
        const ssize_t n = ::read(fd.Get(), file.bytes.data() + done, file.bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(errno);
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    file.cut = done > limit;
    file.bytes.resize(std::min(done, limit));
    return file;
}
