// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into the launcher and the program, makes every file system refuse a rename that
// never replaces (EINVAL), as exFAT through FUSE, bindfs and some network shares do.
#include <fcntl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to,
                         unsigned int flags) {
    if (flags & RENAME_NOREPLACE) {
        errno = EINVAL;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_renameat2, fromDir, from, toDir, to, flags));
}
