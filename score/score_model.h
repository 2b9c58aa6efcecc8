// SPDX-License-Identifier: GPL-3.0-or-later
// The score the user composes: eight slots on four tracks, their rectangles on the screen and
// their place and length as fractions of the score's width.
#pragma once

#include <array>
#include <cstdint>

#include "framework/geometry.h"

struct ScoreSlot {
    std::int32_t nEffect;  // effect index, or -1 when empty
    std::int32_t nX;       // left edge as of the last commit
    std::int32_t nWidth;   // right minus left as of the last commit
    double dStartFraction;
    double dLengthFraction;
};

constexpr std::int32_t SLOT_COUNT = 8;
constexpr std::int32_t TRACK_COUNT = 4;
constexpr std::int32_t REGION_COUNT = 10;
constexpr std::int32_t REGION_PALETTE = 0;
constexpr std::int32_t REGION_TRANSPORT = 1;
constexpr std::int32_t REGION_SLOT_FIRST = 2;
constexpr std::int32_t ROW_HEIGHT = 27;
// The narrowest a drag may leave a slot: two outlines and a body between them.
constexpr std::int32_t MIN_SLOT_WIDTH = 3;

// The whole score: a small value, copied to keep a state of it.
using ScoreSlots = std::array<ScoreSlot, SLOT_COUNT>;

// True when the two records are the same to the bit, the fractions included.
bool SameSlot(const ScoreSlot& a, const ScoreSlot& b);

// The live rectangles that react to the mouse: the palette, the transport strip and the eight
// slots, whose left and right edges move while the user drags them.
extern std::array<CRect, REGION_COUNT> RegionTable;
// The score rectangle; its width stands for one loop of the ambience.
extern const CRect ScoreArea;

// The rectangles as the program starts, for tests that need a fresh score.
const std::array<CRect, REGION_COUNT>& InitialRegions();

// A slot's x, width and fractions from its rectangle: the fraction rule.
void ComputeSlotGeometry(ScoreSlot& slot, const CRect& rect, const CRect& scoreArea);
