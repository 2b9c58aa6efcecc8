// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard's focus among a dialog's accessible items: groups that Tab and Shift+Tab move
// among (each remembers its last item), arrows inside a group laid out as a grid, Home and End to
// its first and last item, Esc out of the groups. The focus starts nowhere; the ring shows only
// once a key (or assistive technology) has moved the focus, and nothing of the pointer's moves it.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/geometry.h"
#include "framework/messages.h"

// A group's items (accessible item ids) in reading order, in rows of `columns`.
struct CFocusGroup {
    std::vector<std::uint32_t> items;
    std::int32_t columns = 1;
};

class CKeyboardFocus {
public:
    void SetGroups(std::vector<CFocusGroup> groups);

    // The focused item, 0 for none.
    std::uint32_t Focused() const;
    bool InGroup() const { return m_group >= 0; }
    // Whether the ring shows: the focus is on an item and a key moved it there.
    bool RingShown() const { return InGroup() && m_shown; }

    // Takes a key that moves the focus: Tab and Shift+Tab always (where there are groups);
    // inside a group the plain arrows, Home, End and Esc. False for every other key.
    bool Navigate(const CMessage& key);
    // Puts the focus on the item (assistive technology moved it); 0, or an item of no group,
    // takes it out.
    void FocusItem(std::uint32_t id);
    // Out of the groups; each keeps its item for the next time.
    void Leave() { m_group = -1; }

private:
    std::vector<CFocusGroup> m_groups;
    std::vector<std::size_t> m_at;  // each group's item
    int m_group = -1;               // the group holding the focus, -1 for none
    bool m_shown = false;
};

// The ring around the focused item: a dark and a light line side by side, each this wide, the
// dark one next to the item, so that one of them stands out on whatever lies beside it.
constexpr ColourValue FOCUS_RING_DARK = 0x000000;
constexpr ColourValue FOCUS_RING_LIGHT = 0xFFFFFF;
constexpr std::int32_t FOCUS_RING_LINE = 2;
