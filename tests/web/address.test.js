// SPDX-License-Identifier: GPL-3.0-or-later
// The address keeps the composition: after every step (undo and redo too) its scene and
// partitura values hold the score, every other value as it was; a reload and the address
// opened afresh in another browser context show the same picture; a damaged partitura starts
// the plain score with the box; the desktop's launcher reads the same link.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert');
const s = require('./support');

const shared = s.browserAndSite();

const cell = (effect) => ({x: 62 + 33 * (effect % 5) + 16, y: 146 + 33 * Math.floor(effect / 5) + 16});

const box = (page) => page.evaluate(() => {
  const b = document.getElementById('box');
  return b.open ? {caption: b.querySelector('.caption').textContent,
                   text: b.querySelector('.text').textContent} : null;
});

// The canvas once the program has painted, the effect's name under the palette left out (a
// code does not hold which effect was picked last).
async function picture(page) {
  await s.settle(page);
  const rgba = Buffer.from(await s.canvasPixels(page));
  for (let y = 320; y < 335; ++y)
    rgba.fill(0, (y * s.CLIENT.width + 61) * 4, (y * s.CLIENT.width + 192) * 4);
  return rgba;
}

const values = (page) => [...new URL(page.url()).searchParams];

test('every step keeps the scene and the score in the address, and other values stay', async () => {
  await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
    const page = await s.open(context, shared.site.origin, '?tap=1&scene=3&kiosk=1');
    const history = await page.evaluate(() => history.length);
    assert.deepStrictEqual(values(page), [['tap', '1'], ['scene', '3'], ['kiosk', '1']]);
    const codes = [];
    for (const [effect, slot] of [[4, [400, 140]], [17, [600, 194]], [9, [400, 220]]]) {
      await s.mouse.click(page, cell(effect).x, cell(effect).y);
      await s.mouse.doubleClick(page, ...slot);
      await s.settle(page);
      const now = values(page);
      assert.deepStrictEqual(now.map(([name]) => name), ['tap', 'scene', 'kiosk', 'partitura']);
      assert.deepStrictEqual(now.slice(0, 3), [['tap', '1'], ['scene', '3'], ['kiosk', '1']]);
      codes.push(now[3][1]);
    }
    await s.mouse.drag(page, {x: 420, y: 140}, {x: 470, y: 140});  // slot 0 moved
    await s.settle(page);
    const moved = new URL(page.url()).searchParams.get('partitura');
    assert.notStrictEqual(moved, codes[2]);
    assert.match(moved, /^[A-Za-z0-9_-]{1,63}3$/);
    await page.keyboard.press('Control+z');
    await s.settle(page);
    assert.strictEqual(new URL(page.url()).searchParams.get('partitura'), codes[2], 'undone');
    await page.keyboard.press('Control+y');
    await s.settle(page);
    assert.strictEqual(new URL(page.url()).searchParams.get('partitura'), moved, 'redone');
    assert.strictEqual(await page.evaluate(() => history.length), history, 'no new entries');
    const composed = await picture(page);
    const address = page.url();

    // A reload, and the link opened in a browser of its own, show the same score.
    await page.reload();
    await page.waitForFunction(() => window.quorvelFirstFrame !== undefined, null,
                               {timeout: s.DEADLINE});
    assert.ok((await picture(page)).equals(composed), 'the reload shows another score');
    await s.shot(page, 'address-reloaded');
    await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (other) => {
      const sent = await other.newPage();
      await sent.goto(address);
      await sent.waitForFunction(() => window.quorvelFirstFrame !== undefined, null,
                                 {timeout: s.DEADLINE});
      assert.ok((await picture(sent)).equals(composed), 'the link shows another score');
      assert.strictEqual(await box(sent), null);
    });
    assert.deepStrictEqual(page.errors, []);
  });
});

test('a damaged partitura starts the plain score with one box', async () => {
  await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
    const plain = await picture(await s.open(context, shared.site.origin, '?scene=2'));
    const page = await s.open(context, shared.site.origin,
                              '?scene=2&partitura=1AABqBbIAAAB%21AXBKAABqAXBKAABqAXBK2');
    await page.waitForSelector('#box', {state: 'visible', timeout: s.DEADLINE});
    assert.deepStrictEqual(await box(page),
                           {caption: 'Errore', text: 'Questa partitura non si può aprire.'});
    await s.shot(page, 'address-refused');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#box', {state: 'hidden', timeout: s.DEADLINE});
    assert.ok((await picture(page)).equals(plain), 'not the plain start');
    assert.deepStrictEqual(page.errors, []);
  });
});
