// SPDX-License-Identifier: GPL-3.0-or-later
// The roads of use by mouse and by keyboard that the page's tests walk, and the messages the
// desktop program gets for the same gestures, to record what the page must download.
'use strict';

const s = require('./support');

const cell = (effect) => ({x: 62 + 33 * (effect % 5) + 16, y: 146 + 33 * Math.floor(effect / 5) + 16});
const RECORD = {x: 140, y: 35};

// Picks the dog into slot 0, moves it 50 pixels right and stretches its right outline to 600;
// picks the lion into slot 3, then clears slot 3 again.
const MOUSE_ROAD = [
  ['click', cell(1)],
  ['doubleClick', {x: 400, y: 140}],
  ['drag', {x: 400, y: 140}, {x: 450, y: 140}],
  ['drag', {x: 503, y: 140}, {x: 600, y: 140}],
  ['click', cell(3)],
  ['doubleClick', {x: 600, y: 165}],
  ['rightClick', {x: 600, y: 165}],
];

// The framework's key codes and flags (framework/messages.h).
const VK = {tab: 0x09, space: 0x20, home: 0x24, left: 0x25, right: 0x27, down: 0x28, add: 0x6B,
            subtract: 0x6D};
const KEY_CONTROL = 0x2, KEY_SHIFT = 0x4;

// The road by keyboard alone: each step the page's key and the desktop's code and flags. It
// picks Cane, places it on track 2, moves and stretches it, takes a step back and goes to
// Registra.
const KEY_ROAD = [
  ['Tab', VK.tab, 0], ['ArrowDown', VK.down, 0], ['Home', VK.home, 0], ['ArrowRight', VK.right, 0],
  ['Space', VK.space, 0],                                       // pick Cane
  ['Tab', VK.tab, 0], ['ArrowDown', VK.down, 0], ['Space', VK.space, 0],  // into track 2
  ['Shift+ArrowRight', VK.right, KEY_SHIFT], ['Shift+ArrowRight', VK.right, KEY_SHIFT],
  ['Control+Shift+ArrowRight', VK.right, KEY_SHIFT | KEY_CONTROL],
  ['Equal', VK.add, 0], ['Shift+Equal', VK.add, KEY_SHIFT], ['Minus', VK.subtract, 0],
  ['Control+z', 'Z'.charCodeAt(0), KEY_CONTROL],                // takes the - back
  ['Tab', VK.tab, 0], ['ArrowRight', VK.right, 0], ['ArrowRight', VK.right, 0],
];

// The desktop's key messages for a road's keys, each pressed and released.
function desktopKeys(road) {
  return road.flatMap(([, code, flags]) => [`key ${code} 0 ${flags}`, `keyup ${code} 0 ${flags}`]);
}

// The messages the desktop program gets for a road, then for Record.
function desktopMessages(road, records) {
  const messages = [];
  for (const [gesture, a, b] of road) {
    if (gesture === 'rightClick')
      messages.push(`rdown ${a.x} ${a.y} 2`, `rup ${a.x} ${a.y} 0`);
    else
      messages.push(...s.desktop[gesture](gesture === 'drag' ? a : a.x, gesture === 'drag' ? b : a.y));
  }
  for (let i = 0; i < records; ++i)
    messages.push(...s.desktop.click(RECORD.x, RECORD.y));
  return messages;
}

module.exports = {cell, RECORD, MOUSE_ROAD, KEY_ROAD, VK, desktopMessages, desktopKeys};
