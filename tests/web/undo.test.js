// SPDX-License-Identifier: GPL-3.0-or-later
// Undo and redo from the page: a two-finger tap undoes and a three-finger tap redoes, as
// Control + Z and Control + Y (or Control + Shift + Z) do, matched by character.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert');
const s = require('./support');

const shared = s.browserAndSite();


const CASES = [
  {what: 'two- and three-finger taps',
   undo: (page, f) => f.tapFingers([[500, 400], [560, 400]]),
   redo: (page, f) => f.tapFingers([[500, 400], [560, 400], [620, 400]])},
  {what: 'Control + Z and Control + Y', undo: (page) => page.keyboard.press('Control+z'),
   redo: (page) => page.keyboard.press('Control+y')},
  {what: 'Control + Z and Control + Shift + Z', undo: (page) => page.keyboard.press('Control+z'),
   redo: (page) => page.keyboard.press('Control+Shift+Z')},
];

for (const c of CASES) {
  test(`undo and redo by ${c.what}`, async () => {
    await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}, hasTouch: true}, async (context) => {
      const page = await s.open(context, shared.site.origin, '?scene=4');
      const f = await s.finger(page);
      const empty = await s.slot0Pixels(page);
      await f.tap(62 + 33 + 16, 146 + 16);
      await s.settle(page);
      await f.doubleTap(400, 140);
      await s.settle(page);
      const assigned = await s.slot0Pixels(page);
      assert.notStrictEqual(assigned, empty);
      await c.undo(page, f);
      await s.settle(page);
      assert.strictEqual(await s.slot0Pixels(page), empty, 'undone');
      await c.redo(page, f);
      await s.settle(page);
      assert.strictEqual(await s.slot0Pixels(page), assigned, 'redone');
      assert.deepStrictEqual(page.errors, []);
    });
  });
}
