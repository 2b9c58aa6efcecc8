// SPDX-License-Identifier: GPL-3.0-or-later
// The class-sound box of Cane as the tests see it in the program's picture: where its parts are,
// whether it shows, its level bar and its buttons; and whether a click played a sound in the tap.
'use strict';

const s = require('./support');

const DOG_ICON = {x: 62 + 33 + 16, y: 146 + 16};
const BOX = {left: 180, top: 200};
const CAPTION = [BOX.left + 4, BOX.top + 4];
const CAPTION_BAND = [46, 84, 150];
const LEVEL = [BOX.left + 14, BOX.top + 98];
const LEVEL_COLOURS = [[60, 170, 80], [220, 120, 40]];
// The text inside two buttons' frames: black where enabled.
const FERMA = {left: BOX.left + 129, top: BOX.top + 137, right: BOX.left + 213, bottom: BOX.top + 153};
const USA = {left: BOX.left + 78, top: BOX.top + 168, right: BOX.left + 162, bottom: BOX.top + 184};
const DA_UN_FILE = {x: BOX.left + 370, y: BOX.top + 144};
const STATUS = {left: BOX.left + 12, top: BOX.top + 36, right: BOX.left + 428, bottom: BOX.top + 80};

const same = (a, b) => a[0] === b[0] && a[1] === b[1] && a[2] === b[2];
const boxOpen = (rgba) => same(s.pixelAt(rgba, ...CAPTION), CAPTION_BAND);
const levelShown = (rgba) => LEVEL_COLOURS.some((c) => same(s.pixelAt(rgba, ...LEVEL), c));
function region(rgba, r) {
  const out = [];
  for (let y = r.top; y < r.bottom; ++y)
    for (let x = r.left; x < r.right; ++x)
      out.push(s.pixelAt(rgba, x, y).join(','));
  return out;
}
const enabled = (rgba, r) => region(rgba, r).includes('0,0,0');

// Whether the tap, from some sample soon after the one clicked on, is the ambience with the sound
// mixed once from its first sample to its end (an earlier preview may have played before it).
function playsFrom(tap, ambience, sound, clicked) {
  const heard = Math.max(0, sound.findIndex((v) => v !== 128));  // tried first: most b fail there
  for (let b = clicked; b < clicked + 40 * 512; ++b) {
    if (b + heard < tap.length && tap[b + heard] !== s.mixed(ambience, sound, b, b + heard))
      continue;
    let i = b;
    while (i < tap.length && tap[i] === s.mixed(ambience, sound, b, i))
      ++i;
    if (i === tap.length)
      return true;
  }
  return false;
}

module.exports = {DOG_ICON, BOX, USA, FERMA, DA_UN_FILE, STATUS, boxOpen, levelShown, region, enabled,
                  playsFrom};
