// SPDX-License-Identifier: GPL-3.0-or-later
// The held buttons' rule that every backend keeps: a release only for a press delivered, and,
// when the window loses the pointer, each held button's release at the last known place.
#include <gtest/gtest.h>

#include "framework/held_buttons.h"

namespace {

const CMouseButton& LEFT = MOUSE_BUTTONS[0];
const CMouseButton& RIGHT = MOUSE_BUTTONS[1];

TEST(HeldButtons, AReleaseOnlyForAPressDelivered) {
    CHeldButtons buttons;
    EXPECT_FALSE(buttons.Released(LEFT, {5, 5}));  // pressed outside, or before the window
    buttons.Moved({7, 7});
    EXPECT_EQ(buttons.LastPoint(), (CPoint{7, 7}));  // a release that is not the dialog's
    buttons.Pressed(LEFT, {10, 20});
    EXPECT_EQ(buttons.Held(), MK_LBUTTON);
    EXPECT_FALSE(buttons.Released(RIGHT, {11, 21}));
    EXPECT_EQ(buttons.LastPoint(), (CPoint{10, 20}));  // does not move the last place
    EXPECT_TRUE(buttons.Released(LEFT, {-40, 700}));   // wherever it happens
    EXPECT_EQ(buttons.Held(), 0u);
    EXPECT_FALSE(buttons.Released(LEFT, {0, 0}));  // once
    EXPECT_TRUE(buttons.ReleaseAll(0).empty());
}

TEST(HeldButtons, LosingThePointerReleasesEachHeldButtonWhereItWasLastSeen) {
    CHeldButtons buttons;
    buttons.Pressed(LEFT, {10, 20});
    buttons.Pressed(RIGHT, {12, 22});
    buttons.Moved({300, -5});
    const std::vector<CMessage> releases = buttons.ReleaseAll(MK_SHIFT);
    ASSERT_EQ(releases.size(), 2u);
    EXPECT_EQ(releases[0].message, static_cast<std::uint32_t>(WM_LBUTTONUP));
    EXPECT_EQ(releases[0].keyFlags, MK_RBUTTON | MK_SHIFT);  // the right one still held
    EXPECT_EQ(releases[1].message, static_cast<std::uint32_t>(WM_RBUTTONUP));
    EXPECT_EQ(releases[1].keyFlags, MK_SHIFT);
    for (const CMessage& release : releases)
        EXPECT_EQ(release.point, (CPoint{300, -5}));
    EXPECT_EQ(buttons.Held(), 0u);
    // Their own releases, when they come after, are not delivered again.
    EXPECT_FALSE(buttons.Released(LEFT, {301, -5}));
    EXPECT_FALSE(buttons.Released(RIGHT, {301, -5}));
}

}  // namespace
