// SPDX-License-Identifier: GPL-3.0-or-later
// The login name of the user the process runs as, which keeps each user's work apart in a class
// folder that several share.
#pragma once

#include <string>

// The system's account name for the process's user id, or that id in decimal where the system
// has no name for it.
std::string LoginName();
