// SPDX-License-Identifier: GPL-3.0-or-later
// Window messages, command ids, key-state flags and key codes that the framework delivers.
#pragma once

#include <cstdint>
#include <string>

#include "framework/geometry.h"

enum : std::uint32_t {
    // The window system asks the window to close (a window manager's close, Alt+F4).
    WM_CLOSE = 0x0010,
    WM_PAINT = 0x000F,
    WM_ICONERASEBKGND = 0x0027,
    WM_QUERYDRAGICON = 0x0037,
    WM_KEYDOWN = 0x0100,
    // A key let go: CMessage::key and the modifiers as for WM_KEYDOWN.
    WM_KEYUP = 0x0101,
    WM_INITDIALOG = 0x0110,
    WM_COMMAND = 0x0111,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_RBUTTONDBLCLK = 0x0206,
    // A tap of several fingers at once on a touch screen; CMessage::key is the number of fingers.
    WM_TOUCHTAP = 0x0240,
    // A file dropped on a window, or chosen in the browser's picker; CMessage::text is its path.
    WM_DROPFILES = 0x0233,
    // The framework's own: the microphone has recorded more (see CCaptureDevice).
    WM_CAPTURE = 0x8001,
    // The framework's own: assistive technology asks for the action of the accessible item
    // whose id is CMessage::key, or moved the focus to it (0: out of every item); see
    // framework/accessible_items.h.
    WM_ACCESSIBLE_ACTION = 0x8002,
    WM_ACCESSIBLE_FOCUS = 0x8003,
    // The framework's own: the display is ready for the next frame, while the window asked for
    // frames (CDialog::RequestFrames).
    WM_FRAME = 0x8004,
    // The framework's own: the system's wish for more contrast changed; CMessage::key is 1 where
    // it asks for more, 0 where it no longer does.
    WM_CONTRAST_WISH = 0x8005,
};

// Key-state flags of a mouse message.
constexpr std::uint32_t MK_LBUTTON = 0x01;
constexpr std::uint32_t MK_RBUTTON = 0x02;
constexpr std::uint32_t MK_SHIFT = 0x04;
constexpr std::uint32_t MK_CONTROL = 0x08;
constexpr std::uint32_t MK_MBUTTON = 0x10;
// The framework's own flag: the press, move or release was made by a finger, not a mouse.
constexpr std::uint32_t MK_TOUCH = 0x8000;

// Commands.
constexpr std::uint16_t IDOK = 1;
constexpr std::uint16_t IDCANCEL = 2;
constexpr std::uint16_t ID_HELP = 0xE146;
constexpr std::uint16_t ID_EDIT_UNDO = 0xE12B;
constexpr std::uint16_t ID_EDIT_REDO = 0xE12C;
// F11: the picture over the whole screen, or back in its window.
constexpr std::uint16_t ID_VIEW_FULLSCREEN = 0xE150;

// Keys of a WM_KEYDOWN: letters and digits are their upper-case characters.
enum : std::uint32_t {
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_DELETE = 0x2E,
    VK_APPS = 0x5D,  // the Menu key
    // The keys that carry + and -, on the main row or the keypad, told by their place on the
    // keyboard (not by the character they type, which Shift and the layout change).
    VK_ADD = 0x6B,
    VK_SUBTRACT = 0x6D,
    VK_F1 = 0x70,
    VK_F10 = 0x79,
    VK_F11 = 0x7A,
};
// Flags of a key message: the modifiers held, and whether it is the key's automatic repeat.
constexpr std::uint32_t KEY_ALT = 0x1;
constexpr std::uint32_t KEY_CONTROL = 0x2;
constexpr std::uint32_t KEY_SHIFT = 0x4;
constexpr std::uint32_t KEY_REPEAT = 0x8;

struct CMessage {
    std::uint32_t message = 0;
    std::uint32_t keyFlags = 0;   // mouse: MK_ flags; key: KEY_ flags
    CPoint point;                 // mouse: client coordinates
    std::uint16_t commandId = 0;  // WM_COMMAND
    std::uint32_t key = 0;        // WM_KEYDOWN: the key; WM_TOUCHTAP: the fingers
    std::string text;             // WM_DROPFILES: the file's path
};
