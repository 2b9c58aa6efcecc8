// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the score's code, which arrives in links that anyone may send: a code
// is either refused or read to a score the editor could have made, whose own code is the input
// itself (one score, one code), and the sanitizer catches any read outside.
#include <cstdint>
#include <string_view>

#include "catalogue/catalogue.h"
#include "fuzz_check.h"
#include "score/score_code.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view code(reinterpret_cast<const char*>(data), size);
    const std::optional<ScoreCode> read = DecodeScore(code);
    if (!read)
        return 0;
    Check(size <= SCORE_CODE_MAX_LENGTH);
    Check(read->nScene >= 0 && read->nScene < SCENE_COUNT);
    for (const ScoreSlot& slot : read->slots) {
        Check(slot.nEffect >= -1 && slot.nEffect < EFFECT_COUNT);
        Check(slot.nX > ScoreArea.left && slot.nX + slot.nWidth < ScoreArea.right);
        Check(slot.nWidth >= MIN_SLOT_WIDTH);
    }
    Check(EncodeScore(read->nScene, read->slots) == code);
    return 0;
}
