// SPDX-License-Identifier: GPL-3.0-or-later
// The road of use in the page, by mouse and by finger: pick, assign, move, stretch, clear,
// Record. Each recording downloads at once and equals, byte for byte, the desktop program's
// recording for the same gestures; numbering goes on after a reload and past what another tab
// kept, only recordings' names count, and a browser that refuses storage still gets its
// download.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert');
const s = require('./support');

const shared = s.browserAndSite();

const {cell, RECORD, MOUSE_ROAD, desktopMessages} = require('./road_of_use');

async function walkByMouse(page, road) {
  for (const [gesture, a, b] of road) {
    if (gesture === 'drag')
      await s.mouse.drag(page, a, b);
    else if (gesture === 'rightClick')
      await s.mouse.click(page, a.x, a.y, {button: 'right'});
    else
      await s.mouse[gesture](page, a.x, a.y);
    await s.settle(page);
  }
}

const record = (page) => s.download(page, () => s.mouse.click(page, RECORD.x, RECORD.y));

test('by mouse: each Record downloads the desktop\'s recording, numbering goes on after a reload',
     async () => {
       const expected = s.referenceRecordings('3', desktopMessages(MOUSE_ROAD, 2));
       await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
         const page = await s.open(context, shared.site.origin, '?scene=3');
         assert.strictEqual(await page.evaluate(() => window.quorvelStorage), true);
         await walkByMouse(page, MOUSE_ROAD);
         const first = await record(page);
         assert.strictEqual(first.name, 'QUORVEL0.WAV');
         assert.ok(first.bytes.equals(expected['QUORVEL0.WAV']), 'QUORVEL0.WAV as on the desktop');
         await s.settle(page);
         const second = await record(page);
         assert.strictEqual(second.name, 'QUORVEL1.WAV');
         assert.ok(second.bytes.equals(expected['QUORVEL1.WAV']), 'QUORVEL1.WAV as on the desktop');

         await page.reload();
         await page.waitForFunction(() => window.quorvelFirstFrame !== undefined, null,
                                    {timeout: s.DEADLINE});
         // The address holds the score, so the reload reopens it as it was: the same recording.
         const third = await record(page);
         assert.strictEqual(third.name, 'QUORVEL2.WAV');
         assert.ok(third.bytes.equals(expected['QUORVEL0.WAV']), 'the same recording, numbered on');
         assert.deepStrictEqual(page.errors, []);
       });
     });

test('two tabs of the page: the one started first takes the next number and replaces nothing',
     async () => {
       await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
         // Both start with nothing kept.
         const first = await s.open(context, shared.site.origin, '?scene=3');
         const second = await s.open(context, shared.site.origin, '?scene=3');
         await walkByMouse(second, MOUSE_ROAD.slice(0, 2));
         const dog = await record(second);
         assert.strictEqual(dog.name, 'QUORVEL0.WAV');

         await walkByMouse(first, [['click', cell(3)], ['doubleClick', {x: 400, y: 140}]]);
         const lion = await record(first);
         assert.strictEqual(lion.name, 'QUORVEL1.WAV');
         assert.ok(!lion.bytes.equals(dog.bytes));
         // Storage keeps the names, never the bytes.
         assert.deepStrictEqual(await s.storedRecordings(first),
                                {'QUORVEL0.WAV': 'QUORVEL0.WAV', 'QUORVEL1.WAV': 'QUORVEL1.WAV'});
         assert.deepStrictEqual([...first.errors, ...second.errors], []);
       });
     });

test('only recordings\' names from storage reach the folder: others are passed over', async () => {
  await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
    const page = await s.open(context, shared.site.origin, '?scene=3');
    // As another page of the origin, or damage, might leave them.
    await page.evaluate(() => new Promise((resolve, reject) => {
      const r = indexedDB.open('quorvel');
      r.onerror = () => reject(r.error);
      r.onsuccess = () => {
        const t = r.result.transaction('recordings', 'readwrite');
        const store = t.objectStore('recordings');
        for (const key of ['QUORVEL0.WAV', '../QUORVEL1.WAV', 'QUORVEL2.WAV/x', 'quorvel3.wav', 7])
          store.put(new Uint8Array(4), key);
        t.oncomplete = () => {
          r.result.close();
          resolve();
        };
        t.onerror = () => reject(t.error);
      };
    }));
    await page.reload();
    await page.waitForFunction(() => window.quorvelFirstFrame !== undefined, null,
                               {timeout: s.DEADLINE});
    await walkByMouse(page, MOUSE_ROAD.slice(0, 2));
    assert.strictEqual((await record(page)).name, 'QUORVEL1.WAV');
    assert.deepStrictEqual(page.errors, []);
  });
});

test('with storage refused the program runs and Record still downloads', async () => {
  const expected = s.referenceRecordings('3', desktopMessages(MOUSE_ROAD, 1));
  await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
    // As a locked-down browser does: any use of the storage throws.
    await context.addInitScript(() => {
      Object.defineProperty(window, 'indexedDB', {
        get() {
          throw new DOMException('The user denied permission to access the database.',
                                 'SecurityError');
        },
      });
    });
    const page = await s.open(context, shared.site.origin, '?scene=3');
    assert.strictEqual(await page.evaluate(() => window.quorvelStorage), false);
    await walkByMouse(page, MOUSE_ROAD);
    const first = await record(page);
    assert.strictEqual(first.name, 'QUORVEL0.WAV');
    assert.ok(first.bytes.equals(expected['QUORVEL0.WAV']));
  });
});

test('by finger: tap, double tap, drag, a stretch near the outline, a long press that clears',
     async () => {
       // The finger presses 3 pixels inside the right outline (503) and ends 3 pixels short of
       // 600: the same slot as the mouse's.
       const expected = s.referenceRecordings('3', desktopMessages(MOUSE_ROAD, 1));
       await s.withContext(shared.browser, {viewport: {width: 1024, height: 768},
                                                 hasTouch: true}, async (context) => {
         const page = await s.open(context, shared.site.origin, '?scene=3');
         const f = await s.finger(page);
         const slot3 = (rgba) => {
           const pixels = [];
           for (let y = 154; y < 178; ++y)
             for (let x = 564; x < 671; ++x)
               pixels.push(...s.pixelAt(rgba, x, y));
           return pixels.join();
         };
         const emptySlot3 = slot3(await s.canvasPixels(page));

         await f.tap(cell(1).x, cell(1).y);
         await s.settle(page);
         await f.doubleTap(400, 140);
         await s.settle(page);
         await f.drag({x: 400, y: 140}, {x: 450, y: 140});
         await s.settle(page);
         await f.drag({x: 500, y: 140}, {x: 597, y: 140});
         await s.settle(page);
         await f.tap(cell(3).x, cell(3).y);
         await s.settle(page);
         await f.doubleTap(600, 165);
         await s.settle(page);
         assert.notStrictEqual(slot3(await s.canvasPixels(page)), emptySlot3, 'slot 3 assigned');
         await f.hold(600, 165, () => s.waitForCanvas(page, 'the long press to clear slot 3',
                                                        (rgba) => slot3(rgba) === emptySlot3));
         await s.settle(page);
         await s.shot(page, 'touch-road');

         const [d] = await Promise.all([page.waitForEvent('download', {timeout: s.DEADLINE}),
                                        f.tap(RECORD.x, RECORD.y)]);
         const bytes = require('node:fs').readFileSync(await d.path());
         assert.strictEqual(d.suggestedFilename(), 'QUORVEL0.WAV');
         assert.ok(bytes.equals(expected['QUORVEL0.WAV']), 'QUORVEL0.WAV as on the desktop');
         assert.deepStrictEqual(page.errors, []);
       });
     });

test('Alt with the underlined letter: Alt+R records', async () => {
  const expected = s.referenceRecordings('3', desktopMessages(MOUSE_ROAD.slice(0, 2), 1));
  await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
    const page = await s.open(context, shared.site.origin, '?scene=3');
    await walkByMouse(page, MOUSE_ROAD.slice(0, 2));
    const d = await s.download(page, () => page.keyboard.press('Alt+r'));
    assert.strictEqual(d.name, 'QUORVEL0.WAV');
    assert.ok(d.bytes.equals(expected['QUORVEL0.WAV']));
  });
});
