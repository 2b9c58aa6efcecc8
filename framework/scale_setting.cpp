// SPDX-License-Identifier: GPL-3.0-or-later
// The picture's scale as text.
#include "framework/scale_setting.h"

#include <charconv>
#include <cmath>

// Parses a scale strictly and lets the option win over the setting, whose text is then not parsed,
// so a bad one goes unreported.
std::optional<double> ParseScale(std::string_view text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    // from_chars stops quietly at a stray character, as in "1.5x", and accepts "inf" and "nan".
    if (text.empty() || error != std::errc{} || stop != end || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

CScaleRequest RequestedScale(std::optional<double> option, const char* setting) {
    if (option)
        return {option, false};
    if (!setting || !*setting)
        return {};
    const std::optional<double> scale = ParseScale(setting);
    return {scale, !scale};
}
