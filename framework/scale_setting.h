// SPDX-License-Identifier: GPL-3.0-or-later
// The picture's scale as text: the rule of a scale's value, which the program's flags, the
// QUORVEL_SCALE setting and the launcher's settings share. Plain text handling, no window.
#pragma once

#include <optional>
#include <string_view>

// A positive decimal number written with a '.', whatever the locale; nothing for anything else.
std::optional<double> ParseScale(std::string_view text);

// The scale that the program is asked for: its --scale option, or else the setting's text (the
// value of QUORVEL_SCALE, or null). A setting that is not a positive decimal number asks for
// nothing and is reported as bad.
struct CScaleRequest {
    std::optional<double> scale;
    bool badSetting = false;
};
CScaleRequest RequestedScale(std::optional<double> option, const char* setting);
