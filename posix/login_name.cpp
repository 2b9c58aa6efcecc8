// SPDX-License-Identifier: GPL-3.0-or-later
// The login name, from the system's account database.
#include "posix/login_name.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

std::string LoginName() {
    const uid_t uid = ::geteuid();
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name && *found->pw_name)
        return found->pw_name;
    return std::to_string(uid);
}
