// SPDX-License-Identifier: GPL-3.0-or-later
// A composition as a short text: the scene and the eight slots, for the page's address, the
// class's folder and a link sent to another pupil. A code is outside input, read strictly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "score/score_model.h"

// The longest code any version may write; a longer text is refused before it is read.
constexpr std::size_t SCORE_CODE_MAX_LENGTH = 64;

struct ScoreCode {
    std::int32_t nScene = 0;  // scene index 0..4
    ScoreSlots slots{};       // effects, x and widths, fractions by the fraction rule
};

// The code of a scene and score: a version mark, four characters per slot (of the URL-safe
// base64 alphabet) and the scene's digit last, "1" to "5", so that the command line's rule
// reads the scene from it. Empty when a slot lies where no drag can put it.
std::string EncodeScore(std::int32_t scene, const ScoreSlots& slots);

// The scene and score of a code; nothing when the code is damaged, of a version this program
// does not know, or describes a slot the editor could not have made (an effect out of the
// table, a slot outside its track or narrower than a drag leaves it). Never half a score.
std::optional<ScoreCode> DecodeScore(std::string_view code);
