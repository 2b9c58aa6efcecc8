// SPDX-License-Identifier: GPL-3.0-or-later
// A class folder walked one name at a time from an open folder, never through a link, with
// every change made relative to that folder: what a classmate plants there cannot redirect a write.
#pragma once

#include <string>
#include <string_view>

#include "framework/file_system.h"

// A descriptor that closes itself.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd();
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    // Gives the descriptor up, for a close whose error counts.
    int Release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd = -1;
};

// What went wrong, from the errno of a failed call.
FileFault FaultOf(int error);

// How a folder is made where it is missing. A shared one (partiture/, precedenti/: every account
// of the class makes its files there) gets the group and other bits of the folder it is made in
// and the sticky bit, whatever the umask, so that nobody removes a classmate's file; an own one
// (partiture/USER/) gets 0755 less the umask, and one found there must be the caller's.
enum class FolderUse { Shared, Own };

struct OpenedFolder {
    UniqueFd fd;
    FileFault fault = FileFault::None;
};

// The folder named by path (names joined by '/', relative to dir or from the root) opened without
// following a link at any step; where make, each missing folder is made, the first one in dir as
// `first` says and the later ones as own folders.
OpenedFolder OpenFolderAt(int dir, std::string_view path, bool make = false,
                          FolderUse first = FolderUse::Shared);

// The folder part of a name ("partiture/maria/" of "partiture/maria/MARE.txt", "" for a bare
// name) and its last name.
std::string_view FolderPart(std::string_view name);
std::string_view LastName(std::string_view name);

// Gives the file from in fromDir the name to in toDir without ever replacing what to names: a
// rename that refuses to replace, and where the file system has none (FUSE, some shares: EINVAL,
// ENOSYS) a second name and the first one removed, and where it has no second names either a
// rename after a look. Returns 0, or the errno (EEXIST: the name is taken).
int RenameNoReplace(int fromDir, const char* from, int toDir, const char* to);

struct SmallFile {
    std::string bytes;
    bool cut = false;  // the file went on past the limit
    FileFault fault = FileFault::None;
    bool missing = false;  // not there (also a folder on the way)
    int error = 0;         // the errno of a fault, where one said it
};

// Up to limit bytes of a regular file, never waiting on a FIFO or a device (which are refused as
// not regular files). Through links where followLinks (a settings file that administrators link
// on purpose), else the path walked without links as OpenFolderAt does.
SmallFile ReadSmallFile(int dir, std::string_view path, std::size_t limit, bool followLinks);
