// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into the launcher, makes every file system behave as FAT does for links: symbolic
// and hard links are refused with EPERM, so the launcher's folder handling without links runs
// where no FAT file system can be mounted.
#include <cerrno>

extern "C" {

int symlink(const char*, const char*) {
    errno = EPERM;
    return -1;
}
int symlinkat(const char*, int, const char*) {
    errno = EPERM;
    return -1;
}
int link(const char*, const char*) {
    errno = EPERM;
    return -1;
}
int linkat(int, const char*, int, const char*, int) {
    errno = EPERM;
    return -1;
}
}
