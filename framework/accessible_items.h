// SPDX-License-Identifier: GPL-3.0-or-later
// The window's parts as a screen reader meets them: items with a role, a name, a state, their
// bounds and an action, described once by the program (CDialog::DescribeItems and each open
// box) and translated by each backend (the page's DOM elements over the canvas, ATK on the
// desktop; the headless backend records them). Announcements are said beside them.
//
// The dialog asks for the description before each present and hands it to the backend
// (CBackend::SetAccessibleItems) only when it changed, then the announcements made since
// (CBackend::AnnounceText), so that what is said matches the items already there. Names and
// announcements are the program's 8-bit text; backends convert them to UTF-8.
//
// Assistive technology acts back through two messages of the framework's: WM_ACCESSIBLE_ACTION
// (an item's action, as a click on it) and WM_ACCESSIBLE_FOCUS (it moved the focus to an item),
// each with the item's id in CMessage::key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/geometry.h"

enum class AccessibleRole : std::uint8_t {
    Text,      // a static text: the scene's name, a hint, a box's message
    Grid,      // a grid of cells, its rows its children
    Row,       // a row of a grid, its cells its children
    GridCell,  // a cell, selectable
    Toolbar,   // a row of buttons
    Button,    // pressed by its action; with ACCESSIBLE_TOGGLE, pressed or not
    Dialog,    // a box over the window, modal while it is open
};

// State flags of an item.
constexpr std::uint32_t ACCESSIBLE_FOCUSABLE = 0x01;  // the keyboard's focus can be on it
constexpr std::uint32_t ACCESSIBLE_FOCUSED = 0x02;    // set by the dialog, from its focus
constexpr std::uint32_t ACCESSIBLE_SELECTED = 0x04;   // a cell's: the chosen one
constexpr std::uint32_t ACCESSIBLE_TOGGLE = 0x08;     // a button with an on and an off state
constexpr std::uint32_t ACCESSIBLE_PRESSED = 0x10;    // a toggle's: on
constexpr std::uint32_t ACCESSIBLE_DISABLED = 0x20;   // its action does nothing now

enum class AccessibleAction : std::uint8_t {
    None,
    Click,  // as a click (a palette icon's pick, a word's press, a box's button)
    Place,  // as a double click on a slot: the picked effect put in it
};

struct CAccessibleItem {
    std::uint32_t id = 0;      // the program's own, unique and stable for the run; 0 is none
    std::uint32_t parent = 0;  // the item it lies in; 0 for the window itself
    AccessibleRole role = AccessibleRole::Text;
    std::string name;  // the program's 8-bit text, the whole of what a screen reader says
    std::uint32_t state = 0;
    CRect bounds;  // in client coordinates
    AccessibleAction action = AccessibleAction::None;
    std::string shortcut;  // the keys of its action, as "Alt+A"; empty for none
    friend bool operator==(const CAccessibleItem&, const CAccessibleItem&) = default;
};

// A whole description, in tree order: each item after its parent, siblings in reading order.
using CAccessibleItems = std::vector<CAccessibleItem>;

// The item with the id, or null.
const CAccessibleItem* FindItem(const CAccessibleItems& items, std::uint32_t id);
