// SPDX-License-Identifier: GPL-3.0-or-later
// Moving the keyboard's focus among groups and inside one.
#include "framework/keyboard_focus.h"

namespace {

constexpr std::uint32_t MODIFIERS = KEY_ALT | KEY_CONTROL | KEY_SHIFT;

}  // namespace

void CKeyboardFocus::SetGroups(std::vector<CFocusGroup> groups) {
    m_groups = std::move(groups);
    // One remembered index for each group, in step with m_groups; the other methods index both
    // with the same number.
    m_at.assign(m_groups.size(), 0);
    m_group = -1;
    m_shown = false;
}

std::uint32_t CKeyboardFocus::Focused() const {
    if (m_group < 0)
        return 0;
    const CFocusGroup& g = m_groups[static_cast<std::size_t>(m_group)];
    // An empty group can hold the focus, and its index 0 would then point past the end, so it
    // reports no item.
    return g.items.empty() ? 0 : g.items[m_at[static_cast<std::size_t>(m_group)]];
}

bool CKeyboardFocus::Navigate(const CMessage& key) {
    if (key.message != WM_KEYDOWN || m_groups.empty())
        return false;
    const std::uint32_t modifiers = key.keyFlags & MODIFIERS;
    const int count = static_cast<int>(m_groups.size());
    if (key.key == VK_TAB && (modifiers == 0 || modifiers == KEY_SHIFT)) {
        // Round the groups; from outside them Tab enters the first, Shift+Tab the last.
        const int step = modifiers == KEY_SHIFT ? -1 : 1;
        // Adding count keeps the remainder from going negative: with 3 groups, Shift+Tab from
        // group 0 gives (0 - 1 + 3) % 3 = 2.
        m_group = m_group < 0 ? (step > 0 ? 0 : count - 1) : (m_group + step + count) % count;
        m_shown = true;
        return true;
    }
    if (m_group < 0 || modifiers != 0)
        return false;
    const CFocusGroup& g = m_groups[static_cast<std::size_t>(m_group)];
    // A reference, so the write after the switch is what the group remembers when the focus comes
    // back to it.
    std::size_t& at = m_at[static_cast<std::size_t>(m_group)];
    const auto size = static_cast<std::int32_t>(g.items.size());
    // At least 1, since the remainders below divide by it; in a single column Left and Right stay
    // put.
    const std::int32_t columns = g.columns > 0 ? g.columns : 1;
    const auto here = static_cast<std::int32_t>(at);
    std::int32_t to = here;
    switch (key.key) {
        case VK_ESCAPE:
            Leave();
            return true;
        case VK_LEFT:
            to = here % columns > 0 ? here - 1 : here;
            break;
        case VK_RIGHT:
            to = here % columns < columns - 1 && here + 1 < size ? here + 1 : here;
            break;
        case VK_UP:
            to = here - columns >= 0 ? here - columns : here;
            break;
        case VK_DOWN:
            // No move into a place the last row lacks: with 5 items in 3 columns, Down from index
            // 2 would reach 5, so it stays at 2.
            to = here + columns < size ? here + columns : here;
            break;
        case VK_HOME:
            to = 0;
            break;
        case VK_END:
            to = size - 1;
            break;
        default:
            return false;
    }
    // End in an empty group gives -1, which must not become a huge unsigned index.
    if (to >= 0)
        at = static_cast<std::size_t>(to);
    m_shown = true;  // a key moved it, or tried to: the ring shows where it is
    return true;
}

void CKeyboardFocus::FocusItem(std::uint32_t id) {
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        for (std::size_t i = 0; i < m_groups[g].items.size(); ++i) {
            // The first match wins if an id is listed in more than one group.
            if (m_groups[g].items[i] == id) {
                m_group = static_cast<int>(g);
                m_at[g] = i;
                m_shown = true;
                return;
            }
        }
    }
    Leave();
}
