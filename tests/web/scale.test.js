// SPDX-License-Identifier: GPL-3.0-or-later
// The page fills its viewport at any device ratio: the picture takes at least 95 % of the
// limiting dimension, the canvas and its border sit on whole device pixels with a backing store
// of the scaled picture's size, and a screenshot of it is that backing store with no seam;
// ?scale=1 keeps factor 1; a change of the device ratio (the browser's zoom) lays it out again;
// a finger takes an outline within 12 CSS pixels, whatever the scale.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert');
const s = require('./support');

const shared = s.browserAndSite();

const VIEWPORTS = [
  {what: '1920 x 970', viewport: {width: 1920, height: 970}, ratio: 1},
  {what: '1366 x 768 at 1.25', viewport: {width: 1366, height: 768}, ratio: 1.25},
  {what: '1366 x 768 at 1.5', viewport: {width: 1366, height: 768}, ratio: 1.5, shot: true},
  {what: '1280 x 800 at 2', viewport: {width: 1280, height: 800}, ratio: 2},
  {what: 'a phone, 390 x 844 at 3', viewport: {width: 390, height: 844}, ratio: 3, phone: true,
   shot: true},
];

const options = (c) => ({viewport: c.viewport, deviceScaleFactor: c.ratio,
                         isMobile: Boolean(c.phone), hasTouch: Boolean(c.phone)});

// Where the frame and the canvas are, in CSS pixels, and the canvas's backing store.
const placement = (page) => page.evaluate(() => {
  const rect = (e) => {
    const b = e.getBoundingClientRect();
    return {left: b.left, top: b.top, width: b.width, height: b.height};
  };
  const c = document.getElementById('quorvel');
  return {frame: rect(document.getElementById('frame')), canvas: rect(c), store: [c.width, c.height],
          ratio: devicePixelRatio, viewport: [innerWidth, innerHeight], scale: window.quorvelScale};
});

function onWholeDevicePixels(p) {
  for (const [name, value] of Object.entries({
    'frame left': p.frame.left, 'frame top': p.frame.top, 'frame width': p.frame.width,
    'canvas left': p.canvas.left, 'canvas top': p.canvas.top, 'canvas width': p.canvas.width,
    'canvas height': p.canvas.height})) {
    const device = value * p.ratio;
    assert.ok(Math.abs(device - Math.round(device)) < 0.05,
              `${name} is ${device} device pixels: ${JSON.stringify(p)}`);
  }
  assert.deepStrictEqual([Math.round(p.canvas.width * p.ratio), Math.round(p.canvas.height * p.ratio)],
                         p.store, 'the backing store is not the canvas\'s device pixels');
}

for (const c of VIEWPORTS) {
  test(`the picture fills ${c.what} on whole device pixels`, async () => {
    await s.withContext(shared.browser, options(c), async (context) => {
      const page = await s.open(context, shared.site.origin, '?scene=1');
      await s.settle(page);
      const p = await placement(page);
      const fill = Math.max(p.frame.width / p.viewport[0], p.frame.height / p.viewport[1]);
      assert.ok(fill >= 0.95, `the picture fills ${fill} of the viewport: ${JSON.stringify(p)}`);
      assert.ok(p.frame.left >= 0 && p.frame.top >= 0 &&
                p.frame.left + p.frame.width <= p.viewport[0] + 0.01 &&
                p.frame.top + p.frame.height <= p.viewport[1] + 0.01, JSON.stringify(p));
      onWholeDevicePixels(p);
      if (!c.shot)
        return;
      // The frame on the screen, device pixel for device pixel: the black border, as wide as
      // the layout put it, around the canvas's backing store, with no row or column doubled.
      const screen = s.decodePng(await page.screenshot({scale: 'device'}));
      const device = (v) => Math.round(v * p.ratio);
      const [x0, y0] = [device(p.frame.left), device(p.frame.top)];
      const border = device(p.canvas.left) - x0;
      const [width, height] = p.store;
      assert.strictEqual(device(p.canvas.top) - y0, border, 'the border is not as high as wide');
      const shown = {width: width + 2 * border, height: height + 2 * border,
                     at: (x, y) => screen.rgba.subarray(((y0 + y) * screen.width + x0 + x) * 4)};
      const store = await s.canvasPixels(page, {shown: true});
      let wrong = 0, first = null;
      for (let y = 0; y < shown.height; ++y)
        for (let x = 0; x < shown.width; ++x) {
          const inside = x >= border && x < border + width && y >= border && y < border + height;
          const j = ((y - border) * width + (x - border)) * 4;
          const want = inside ? [store[j], store[j + 1], store[j + 2]] : [0, 0, 0];
          const got = shown.at(x, y);
          if (want.some((v, k) => Math.abs(v - got[k]) > 2)) {
            ++wrong;
            first = first || {x, y, want, got: Array.from(got.subarray(0, 3))};
          }
        }
      assert.strictEqual(wrong, 0, `${wrong} device pixels differ, first ${JSON.stringify(first)}`);
      await s.shot(page, `scale-${c.what.replace(/[^0-9a-z]+/g, '-')}`);
    });
  });
}

test('?scale=1 keeps factor 1 and a change of the device ratio lays the page out again',
     async () => {
       await s.withContext(shared.browser, {viewport: {width: 1920, height: 970}}, async (context) => {
         const plain = await s.open(context, shared.site.origin, '?scene=1&scale=1');
         const p = await placement(plain);
         assert.deepStrictEqual([p.scale, ...p.store], [1, 800, 601]);
         // A bad value asks for nothing: the scale that fits.
         const bad = await s.open(context, shared.site.origin, '?scene=1&scale=due');
         assert.ok((await placement(bad)).scale > 1.5);

         // The browser's zoom to 150 %: the same window, another device ratio.
         const page = await s.open(context, shared.site.origin, '?scene=1');
         const before = await placement(page);
         const cdp = await context.newCDPSession(page);
         await cdp.send('Emulation.setDeviceMetricsOverride',
                        {width: 1280, height: 646, deviceScaleFactor: 1.5, mobile: false});
         await page.waitForFunction((old) => window.quorvelScale !== old, before.scale,
                                    {timeout: s.DEADLINE});
         const after = await placement(page);
         assert.ok(Math.abs(after.scale - 646 * 1.5 / 603) < 0.01, JSON.stringify(after));
         onWholeDevicePixels(after);
       });
     });

// Slot 2's right outline is client column 453 on row 0; a finger 12 CSS pixels inside it takes
// the outline and stretches the slot, one 20 CSS pixels inside takes the body and moves it.
test('a finger within 12 CSS pixels of an outline stretches, at 20 it moves', async () => {
  const c = {viewport: {width: 1366, height: 768}, ratio: 1.5, phone: true};
  for (const [inside, stretches] of [[12, true], [20, false]]) {
    await s.withContext(shared.browser, options(c), async (context) => {
      const page = await s.open(context, shared.site.origin, '?scene=1');
      await s.settle(page);
      const p = await placement(page);
      const perClient = p.canvas.width / s.CLIENT.width;
      const x = p.canvas.left + 453.5 * perClient - inside;
      const y = p.canvas.top + 140.5 * perClient;
      const cdp = await context.newCDPSession(page);
      const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', {type, touchPoints: points});
      // Sent together: awaited one by one, a busy machine could hold the finger still for the
      // page's half-second long press.
      const steps = [1, 2, 3, 4, 5, 6, 7, 8];
      await Promise.all([touch('touchStart', [{x, y}]),  // (sent in this order)
                         ...steps.map((step) => touch('touchMove', [{x: x + 5 * step, y}])),
                         touch('touchEnd', [])]);
      await s.settle(page);
      const rgba = await s.canvasPixels(page);
      const black = (px) => s.pixelAt(rgba, px, 148).every((v) => v === 0);
      // Stretched, the left outline stays and the body runs on past the old right outline;
      // moved, the left outline has gone on with it.
      assert.strictEqual(black(345) && !black(453), stretches,
                         `${inside} CSS pixels inside: left ${black(345)}, old right ${black(453)}`);
      assert.strictEqual(black(345), stretches, `${inside} CSS pixels inside`);
      assert.deepStrictEqual(page.errors, []);
    });
  }
});
