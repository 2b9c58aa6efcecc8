// SPDX-License-Identifier: GPL-3.0-or-later
// The framework's text is 8-bit (Latin-1), as the program's own strings are; messages that come
// from elsewhere in UTF-8 (the system's, the folder code's) are brought to it for showing.
#pragma once

#include <string>
#include <string_view>

// A character outside Latin-1 becomes '?'; bytes that are not UTF-8 are kept as they are.
std::string Latin1FromUtf8(std::string_view text);
