// Undo and redo from the page: a two-finger tap undoes and a three-finger tap redoes, as
// Control + Z and Control + Y (or Control + Shift + Z) do, matched by character.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert');
const s = require('./support');

const shared = s.browserAndSite();

const slot0 = async (page) => {
  const rgba = await s.canvasPixels(page);
  const row = [];
  for (let x = 346; x < 453; ++x)
    row.push(...s.pixelAt(rgba, x, 139));
  return row.join();
};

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
    const context = await shared.browser.newContext({viewport: {width: 1024, height: 768}, hasTouch: true});
    try {
      const page = await s.open(context, shared.site.origin, '?scene=4');
      const f = await s.finger(page);
      const empty = await slot0(page);
      await f.tap(62 + 33 + 16, 146 + 16);
      await s.settle(page);
      await f.tap(400, 140);
      await f.tap(400, 140);
      await s.settle(page);
      const assigned = await slot0(page);
      assert.notStrictEqual(assigned, empty);
      await c.undo(page, f);
      await s.settle(page);
      assert.strictEqual(await slot0(page), empty, 'undone');
      await c.redo(page, f);
      await s.settle(page);
      assert.strictEqual(await slot0(page), assigned, 'redone');
      assert.deepStrictEqual(page.errors, []);
    } finally {
      await context.close();
    }
  });
}
