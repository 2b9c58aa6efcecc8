// SPDX-License-Identifier: GPL-3.0-or-later
// The score's short code: each slot's effect, left edge and width packed into a 24-bit number
// written as four base64url characters.
#include "score/score_code.h"

#include "catalogue/catalogue.h"

namespace {

constexpr char VERSION_MARK = '1';
constexpr std::size_t CHARS_PER_SLOT = 4;
constexpr std::size_t CODE_LENGTH = 1 + CHARS_PER_SLOT * SLOT_COUNT + 1;
constexpr std::string_view ALPHABET =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
static_assert(CODE_LENGTH <= SCORE_CODE_MAX_LENGTH);

// Where a drag can put a slot: its left edge from one pixel inside the score's left edge, its
// right edge up to one pixel inside the right one, and at least MIN_SLOT_WIDTH wide.
struct SlotLimits {
    std::int32_t firstLeft;
    std::int32_t lastRight;
    std::int32_t Places() const { return lastRight - firstLeft - MIN_SLOT_WIDTH + 1; }
};

SlotLimits Limits() {
    return {ScoreArea.left + 1, ScoreArea.right - 1};
}

int CharValue(char c) {
    const std::size_t at = ALPHABET.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

}  // namespace

std::string EncodeScore(std::int32_t scene, const ScoreSlots& slots) {
    if (scene < 0 || scene >= SCENE_COUNT)
        return {};
    const SlotLimits limits = Limits();
    const std::int32_t places = limits.Places();
    std::string code(1, VERSION_MARK);
    for (const ScoreSlot& slot : slots) {
        const std::int32_t effect = slot.nEffect < 0 ? -1 : slot.nEffect;
        const std::int32_t offset = slot.nX - limits.firstLeft;
        const std::int32_t extra = slot.nWidth - MIN_SLOT_WIDTH;
        if (effect >= EFFECT_COUNT || offset < 0 || extra < 0 ||
            slot.nX + slot.nWidth > limits.lastRight)
            return {};
        std::uint32_t value =
            static_cast<std::uint32_t>(((effect + 1) * places + offset) * places + extra);
        char chars[CHARS_PER_SLOT];
        for (std::size_t i = CHARS_PER_SLOT; i-- > 0; value >>= 6)
            chars[i] = ALPHABET[value & 63];
        code.append(chars, CHARS_PER_SLOT);
    }
    code += static_cast<char>('1' + scene);
    return code;
}

std::optional<ScoreCode> DecodeScore(std::string_view code) {
    if (code.size() != CODE_LENGTH || code.front() != VERSION_MARK)
        return std::nullopt;  // damaged, or of another version
    const char sceneDigit = code.back();
    if (sceneDigit < '1' || sceneDigit >= '1' + SCENE_COUNT)
        return std::nullopt;
    ScoreCode score;
    score.nScene = sceneDigit - '1';
    const SlotLimits limits = Limits();
    const std::uint32_t places = static_cast<std::uint32_t>(limits.Places());
    for (std::int32_t s = 0; s < SLOT_COUNT; ++s) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < CHARS_PER_SLOT; ++i) {
            const int digit = CharValue(code[1 + s * CHARS_PER_SLOT + i]);
            if (digit < 0)
                return std::nullopt;
            value = value << 6 | static_cast<std::uint32_t>(digit);
        }
        const std::uint32_t extra = value % places;
        const std::uint32_t offset = value / places % places;
        const std::uint32_t effect = value / places / places;  // one more than the index
        if (effect > EFFECT_COUNT)
            return std::nullopt;
        CRect rect = RegionTable[REGION_SLOT_FIRST + s];
        rect.left = limits.firstLeft + static_cast<std::int32_t>(offset);
        rect.right = rect.left + MIN_SLOT_WIDTH + static_cast<std::int32_t>(extra);
        if (rect.right > limits.lastRight)
            return std::nullopt;
        ScoreSlot& slot = score.slots[s];
        slot.nEffect = static_cast<std::int32_t>(effect) - 1;
        ComputeSlotGeometry(slot, rect, ScoreArea);
    }
    return score;
}
