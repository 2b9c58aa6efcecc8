// SPDX-License-Identifier: GPL-3.0-or-later
// The road of use by mouse that the page's tests walk in every browser, and the messages the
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

module.exports = {cell, RECORD, MOUSE_ROAD, desktopMessages};
