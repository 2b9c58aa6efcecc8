// SPDX-License-Identifier: GPL-3.0-or-later
// The pointer is the canvas's from press to release: a drag ends with a release outside the
// canvas, and with the page's loss of the focus while the button is held; either way no drag
// goes on afterwards.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert');
const s = require('./support');

const shared = s.browserAndSite();

const ENDS = [
  {what: 'a release outside the canvas', end: async (page) => {
    // Straight down, below the canvas: the moves on the way keep the slot's place.
    const below = await s.pagePoint(page, 460, 660);
    await page.mouse.move(below.x, below.y, {steps: 4});
    await page.mouse.up();
  }},
  {what: 'the page losing the focus', end: async (page) => {
    await page.evaluate(() => window.dispatchEvent(new Event('blur')));
  }},
];

for (const c of ENDS) {
  test(`a drag ends with ${c.what}`, async () => {
    await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
      const page = await s.open(context, shared.site.origin, '?scene=5');
      const from = await s.pagePoint(page, 400, 140), to = await s.pagePoint(page, 460, 140);
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      await page.mouse.move(to.x, to.y, {steps: 6});
      await s.settle(page);
      await c.end(page);
      await s.settle(page);
      // Slot 0 went from 345..453 to 405..513 and stays there.
      const outline = (rgba) => [s.pixelAt(rgba, 405, 140), s.pixelAt(rgba, 513, 140),
                                 s.pixelAt(rgba, 345, 140)];
      const black = [0, 0, 0];
      assert.deepStrictEqual(outline(await s.canvasPixels(page)).slice(0, 2), [black, black]);
      const later = await s.pagePoint(page, 600, 140);
      await page.mouse.move(later.x, later.y, {steps: 4});
      await s.settle(page);
      const after = outline(await s.canvasPixels(page));
      assert.deepStrictEqual(after.slice(0, 2), [black, black], 'no drag after its end');
      assert.notDeepStrictEqual(after[2], black, 'the old place is empty');
      await page.mouse.up();
    });
  });
}
