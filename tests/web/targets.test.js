// SPDX-License-Identifier: GPL-3.0-or-later
// Targets a finger can hit (WCAG 2.5.8) and a page that can be zoomed: every accessible element
// over the picture and every button of the page at least 24 x 24 CSS pixels at the scales the
// program uses, factor 1 included; at 200 % zoom all of the picture stays in view; a phone held
// upright is told to turn; and the playhead steps once a second where less motion is asked for.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert');
const s = require('./support');

const shared = s.browserAndSite();

// The boxes of every element a pointer or a screen reader targets, in CSS pixels.
const targetBoxes = (page) => page.evaluate(() => {
  const boxes = [];
  for (const el of document.querySelectorAll('#items [role]:not([role=grid]):not([role=row]):not([role=toolbar]), #tools button')) {
    const r = el.getBoundingClientRect();
    boxes.push({what: el.getAttribute('aria-label') || el.textContent, width: r.width,
                height: r.height});
  }
  return boxes;
});

test('every target is at least 24 x 24 CSS pixels at every scale the program uses', async () => {
  const cases = [
    {viewport: {width: 1024, height: 768}, ratio: 1, query: '&scale=1'},
    {viewport: {width: 1024, height: 768}, ratio: 2, query: ''},
    {viewport: {width: 1366, height: 768}, ratio: 1.25, query: ''},
    {viewport: {width: 1920, height: 970}, ratio: 1, query: ''},
  ];
  for (const c of cases) {
    await s.withContext(shared.browser, {viewport: c.viewport, deviceScaleFactor: c.ratio},
                        async (context) => {
      const page = await s.open(context, shared.site.origin, `?scene=1${c.query}`);
      await s.settle(page);
      await page.waitForFunction(() => document.querySelectorAll('#items [role=gridcell]').length >= 33);
      const boxes = await targetBoxes(page);
      assert.ok(boxes.length >= 33 + 4 + 3, `${boxes.length} targets`);
      const what = `${c.viewport.width} x ${c.viewport.height} at ${c.ratio}${c.query}`;
      for (const b of boxes)
        assert.ok(b.width >= 24 - 0.01 && b.height >= 24 - 0.01,
                  `${what}: ${b.what} is ${b.width} x ${b.height}`);
      assert.strictEqual(await page.evaluate(() => getComputedStyle(document.getElementById('turn')).display),
                         'none', what);
    });
  }
});

test('a phone held upright is told to turn; zoomed to 200 % the picture stays in view',
     async () => {
       await s.withContext(shared.browser, {viewport: {width: 390, height: 844}, deviceScaleFactor: 3,
                                            isMobile: true, hasTouch: true}, async (context) => {
         const page = await s.open(context, shared.site.origin, '?scene=1');
         const turn = await page.evaluate(() => {
           const el = document.getElementById('turn');
           return {shown: getComputedStyle(el).display !== 'none', text: el.textContent};
         });
         assert.ok(turn.shown);
         assert.match(turn.text, /^Gira il dispositivo/);
       });
       await s.withContext(shared.browser, {viewport: {width: 1366, height: 768}}, async (context) => {
         const page = await s.open(context, shared.site.origin, '?scene=1');
         assert.strictEqual(await page.evaluate(() => document.querySelector('meta[name=viewport]').content),
                            'width=device-width, initial-scale=1', 'no user-scalable=no');
         // The browser's zoom to 200 %: half the CSS pixels, twice the device ratio.
         const cdp = await context.newCDPSession(page);
         const before = await page.evaluate(() => window.quorvelScale);
         await cdp.send('Emulation.setDeviceMetricsOverride',
                        {width: 683, height: 384, deviceScaleFactor: 2, mobile: false});
         await page.waitForFunction((old) => window.quorvelScale !== old, before);
         const view = await page.evaluate(() => {
           const r = document.getElementById('quorvel').getBoundingClientRect();
           const t = document.getElementById('tools').getBoundingClientRect();
           return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: innerWidth,
                   height: innerHeight, toolsBottom: t.bottom, toolsRight: t.right};
         });
         assert.ok(view.left >= 0 && view.top >= 0 && view.right <= view.width + 0.5 &&
                   view.bottom <= view.height + 0.5, JSON.stringify(view));
         // The page's buttons lie beside the picture, not over it.
         assert.ok(view.toolsBottom <= view.top + 0.5 || view.toolsRight <= view.left + 0.5,
                   JSON.stringify(view));
       });
     });

test('where less motion is asked for, the playhead steps once a second', async () => {
  await s.withContext(shared.browser, {viewport: {width: 1024, height: 768},
                                       reducedMotion: 'reduce'}, async (context) => {
    const page = await s.open(context, shared.site.origin, '?scene=1&tap=1');
    const read = await s.reader(page);
    await s.mouse.click(page, 30, 35);  // Ascolta
    await s.settle(page);
    const count = 'window.quorvelSoundTap.reduce((n, b) => n + b.length, 0)';
    const lineAt = async () => {
      const rgba = await s.canvasPixels(page);
      for (let x = 344; x < 780; ++x) {
        const [r, g, b] = s.pixelAt(rgba, x, 128);
        if (r === 204 && g === 0 && b === 0)
          return x;
      }
      return -1;
    };
    // Over three seconds of sound, the line shows at no more than four places, where a glide
    // would show it at every frame's.
    const places = new Set();
    const start = await read(count);
    for (;;) {
      places.add(await lineAt());
      const now = await read(count);
      if (now - start >= 3 * 11025)
        break;
      await read.until('more sound', `${count} > ${now + 400}`);
    }
    places.delete(-1);
    assert.ok(places.size >= 2 && places.size <= 5, `${[...places]}`);
    assert.deepStrictEqual(page.errors, []);
  });
});
