// SPDX-License-Identifier: GPL-3.0-or-later
// The score's short code: every score the editor can make reads back to the same score, and
// every kind of damage is refused whole.
#include <gtest/gtest.h>

#include <random>

#include "app/score_dlg.h"
#include "score/score_code.h"

namespace {

// A score as the editor leaves it: effects or none, each slot dragged anywhere a drag may put
// it (one pixel inside the score, at least MIN_SLOT_WIDTH wide), fractions by the fraction rule.
ScoreSlots RandomScore(std::mt19937& rng) {
    ScoreSlots slots{};
    // Both bounds can be drawn, so the extreme edges turn up too. The lambda holds rng by
    // reference, which makes successive draws and successive scores differ.
    auto between = [&](std::int32_t low, std::int32_t high) {
        return std::uniform_int_distribution<std::int32_t>(low, high)(rng);
    };
    for (std::int32_t s = 0; s < SLOT_COUNT; ++s) {
        // A copy, whose top and bottom stay those of the slot's own row; only the horizontal edges
        // are drawn anew.
        CRect rect = InitialRegions()[REGION_SLOT_FIRST + s];
        // Stopping MIN_SLOT_WIDTH short of 779 keeps the range for the right edge below from being
        // empty, which uniform_int_distribution does not allow.
        rect.left = between(345, 779 - MIN_SLOT_WIDTH);
        rect.right = between(rect.left + MIN_SLOT_WIDTH, 779);
        // -1 is an empty slot, so empty and filled slots are mixed in one score.
        slots[s].nEffect = between(-1, EFFECT_COUNT - 1);
        ComputeSlotGeometry(slots[s], rect, ScoreArea);
    }
    return slots;
}

ScoreSlots StartScore() {
    ScoreSlots slots{};
    for (std::int32_t s = 0; s < SLOT_COUNT; ++s) {
        // Needed because a value-initialised slot has effect 0, which is a real effect and not an
        // empty slot.
        slots[s].nEffect = -1;
        ComputeSlotGeometry(slots[s], InitialRegions()[REGION_SLOT_FIRST + s], ScoreArea);
    }
    return slots;
}

::testing::AssertionResult SameScore(const ScoreSlots& a, const ScoreSlots& b) {
    // Stops at the first slot that differs. The message leaves the fractions out, so a mismatch in
    // them alone prints the same three numbers on both sides.
    for (std::int32_t s = 0; s < SLOT_COUNT; ++s)
        if (!SameSlot(a[s], b[s]))
            return ::testing::AssertionFailure()
                   << "slot " << s << ": effect " << a[s].nEffect << " x " << a[s].nX << " width "
                   << a[s].nWidth << " against " << b[s].nEffect << " x " << b[s].nX << " width "
                   << b[s].nWidth;
    return ::testing::AssertionSuccess();
}

TEST(ScoreCodeTest, EveryEditorScoreReadsBackTheSame) {
    // The fixed seed gives the same sequence of scores on each run, so the score number in a
    // failure message can be found again.
    std::mt19937 rng(18);
    for (int n = 0; n < 10000; ++n) {
        const std::int32_t scene = static_cast<std::int32_t>(rng() % SCENE_COUNT);
        const ScoreSlots slots = RandomScore(rng);
        const std::string code = EncodeScore(scene, slots);
        // An empty string is how EncodeScore refuses a score, so it must not appear for one the
        // editor can make.
        ASSERT_FALSE(code.empty()) << "score " << n;
        ASSERT_LE(code.size(), SCORE_CODE_MAX_LENGTH);
        // Scenes count from 0 in the program but from 1 in the code: scene 2 ends the code with
        // '3'.
        ASSERT_EQ(code.back(), '1' + scene) << code;
        ASSERT_EQ(code.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                         "0123456789-_"),
                  std::string::npos)
            << code;
        const std::optional<ScoreCode> read = DecodeScore(code);
        ASSERT_TRUE(read) << code;
        EXPECT_EQ(read->nScene, scene);
        // The characters carry only effect, left edge and width, so DecodeScore has to work the
        // fractions out again and arrive at the same values.
        ASSERT_TRUE(SameScore(read->slots, slots)) << code;
    }
}

TEST(ScoreCodeTest, TheStartAndTheFarthestSlotsHaveCodes) {
    ScoreSlots slots = StartScore();
    const std::string start = EncodeScore(2, slots);
    ASSERT_TRUE(DecodeScore(start));
    EXPECT_TRUE(SameScore(DecodeScore(start)->slots, slots));
    EXPECT_EQ(start.back(), '3');

    // The narrowest slot at each end of the track, and the widest there is.
    const std::pair<std::int32_t, std::int32_t> edges[] = {
        {345, 345 + MIN_SLOT_WIDTH}, {779 - MIN_SLOT_WIDTH, 779}, {345, 779}};
    // With EFFECT_COUNT - 1 these reach the limits of the number in the last slot: left offset 0
    // or 431, extra width 0 or 431. Only slot 7 changes from round to round.
    for (const auto& [left, right] : edges) {
        CRect rect = InitialRegions()[REGION_SLOT_FIRST + 7];
        rect.left = left;
        rect.right = right;
        slots[7].nEffect = EFFECT_COUNT - 1;
        ComputeSlotGeometry(slots[7], rect, ScoreArea);
        const std::optional<ScoreCode> read = DecodeScore(EncodeScore(4, slots));
        ASSERT_TRUE(read) << left << ".." << right;
        EXPECT_TRUE(SameScore(read->slots, slots));
    }
}

TEST(ScoreCodeTest, AScoreNoDragCanMakeHasNoCode) {
    const std::pair<std::int32_t, std::int32_t> places[] = {
        {344, 400}, {345, 345 + MIN_SLOT_WIDTH - 1}, {700, 780}, {500, 499}};
    // In turn: left edge one pixel too early, one pixel too narrow, right edge one pixel too late,
    // and edges crossed. The slot stays empty of effect, so its geometry alone must make
    // EncodeScore refuse the whole score.
    for (const auto& [left, right] : places) {
        ScoreSlots slots = StartScore();
        CRect rect = InitialRegions()[REGION_SLOT_FIRST];
        rect.left = left;
        rect.right = right;
        ComputeSlotGeometry(slots[0], rect, ScoreArea);
        EXPECT_EQ(EncodeScore(0, slots), "") << left << ".." << right;
    }
    ScoreSlots slots = StartScore();
    // Effects run from 0 to EFFECT_COUNT - 1, so this is the first index past the table.
    slots[3].nEffect = EFFECT_COUNT;
    EXPECT_EQ(EncodeScore(0, slots), "");
    // Scenes run from 0 to 4; the score itself is a good one here.
    EXPECT_EQ(EncodeScore(5, StartScore()), "");
}

// Each slot's four characters as a number: effect + 1, then the left edge from 345, then the
// width beyond the narrowest, each of 432 places.
std::string SlotChars(std::uint32_t effectPlusOne, std::uint32_t offset, std::uint32_t extra) {
    static const char* alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    // The largest slot that fits the track stays far below the 24 bits four characters hold, so
    // many four-character texts stand for no slot. For example (1, 0, 0) gives 186624, written
    // "AtkA".
    std::uint32_t value = (effectPlusOne * 432 + offset) * 432 + extra;
    std::string chars(4, ' ');
    // Takes six bits at a time from the low end, hence the filling from the last character to the
    // first.
    for (int i = 3; i >= 0; --i, value >>= 6)
        chars[i] = alphabet[value & 63];
    return chars;
}

TEST(ScoreCodeTest, DamagedForeignAndImpossibleCodesAreRefusedWhole) {
    const std::string good = EncodeScore(0, StartScore());
    // One version mark, eight slots of four characters and one scene digit: 1 + 32 + 1.
    ASSERT_EQ(good.size(), 34u);
    const std::string body = good.substr(1, 32);
    // Slot s starts at 1 + 4 * s. The replacement must be four bytes long, so that the code keeps
    // its 34 and is refused for its content, not its length.
    auto withSlot = [&](std::size_t s, const std::string& chars) {
        std::string code = good;
        code.replace(1 + 4 * s, 4, chars);
        return code;
    };
    // Shows that SlotChars and withSlot build codes DecodeScore accepts; otherwise the refusals
    // below could come from a badly built code. Here left is 345 and right 779.
    ASSERT_TRUE(DecodeScore(withSlot(5, SlotChars(25, 0, 431))));  // the last that can be
    // In the two track cases each field is in range by itself and only their sum is too large:
    // offset 1 with extra 431, and offset 431 with extra 1, both put the right edge at 780.
    const struct {
        const char* damage;
        std::string code;
    } cases[] = {
        {"empty", ""},
        {"version mark only", "1"},
        {"a character lost", good.substr(0, 33)},
        {"a character more", good.substr(0, 33) + "A1"},
        {"another version", "2" + body + "1"},
        {"no version mark", body + "1"},
        {"scene 0", "1" + body + "0"},
        {"scene 6", "1" + body + "6"},
        {"no scene digit", "1" + body + "A"},
        {"a blank inside", withSlot(2, "AA A")},
        {"percent-escaped", withSlot(2, "%41A")},
        {"a plus of plain base64", withSlot(2, "AA+A")},
        {"a slash of plain base64", withSlot(2, "AA/A")},
        {"a letter outside ASCII", withSlot(2, "AA\xC3\xA0")},
        {"a nul inside", withSlot(2, std::string("AA\0A", 4))},
        {"an effect past the table", withSlot(0, SlotChars(26, 0, 0))},
        {"the largest number", withSlot(7, "____")},
        {"the right edge outside the track", withSlot(1, SlotChars(1, 1, 431))},
        {"the last left edge, one pixel too wide", withSlot(1, SlotChars(1, 431, 1))},
        {"far longer than any code", std::string(SCORE_CODE_MAX_LENGTH + 1, 'A')},
        {"the longest text, still wrong", "1" + std::string(SCORE_CODE_MAX_LENGTH - 2, 'A') + "1"},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(DecodeScore(c.code)) << c.damage << ": " << c.code;
}

}  // namespace
