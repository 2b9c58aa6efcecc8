// SPDX-License-Identifier: GPL-3.0-or-later
// The page's first picture equals the desktop program's start-up screen for each scene, also
// where the web font does not come, and lacks only the scene's picture where that does not;
// the scene's picture and ambience (the school's scene where the address names none) are
// fetched once each before the first frame, and what the class-sound store holds that the
// program would not keep (an ambience, an effect of another format) is refused, said once;
// ?scale=2 shows each client pixel as a 2 x 2 block, and a click lands where it was aimed;
// cursors follow the scale; a portrait tablet reduces it.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const s = require('./support');

const shared = s.browserAndSite();

// Every pixel outside the text's boxes, which the desktop's test font draws otherwise.
function differences(rgba, reference) {
  const inText = (x, y) => reference.boxes.some(
      (b) => x >= b.left && x < b.right && y >= b.top && y < b.bottom);
  const found = [];
  for (let y = 0; y < s.CLIENT.height; ++y)
    for (let x = 0; x < s.CLIENT.width; ++x) {
      if (inText(x, y))
        continue;
      const i = (y * s.CLIENT.width + x);
      const got = [rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2]];
      const want = [reference.rgb[i * 3], reference.rgb[i * 3 + 1], reference.rgb[i * 3 + 2]];
      if (got.some((v, k) => v !== want[k]))
        found.push({x, y, got, want});
    }
  return found;
}

// Each with the picture and the ambience its start reads, which the page fetches once each,
// beside the program's code.
const SCENES = [
  {what: 'seaside', query: '?scene=1', argument: '1', files: ['picture_sea.bmp', 'MARE.WAV']},
  {what: 'airport', query: '?scene=2', argument: '2',
   files: ['picture_airport.bmp', 'AIRPORT.WAV']},
  {what: 'city', query: '?scene=3', argument: '3', files: ['picture_city.bmp', 'CITTA.WAV']},
  {what: 'countryside', query: '?scene=4', argument: '4',
   files: ['picture_countryside.bmp', 'CAMPAGNA.WAV']},
  {what: 'market', query: '?scene=5', argument: '5',
   files: ['picture_market.bmp', 'MERCATO.WAV']},
  {what: 'a bad scene', query: '?scene=9', argument: '9', files: ['picture_sea.bmp', 'MARE.WAV']},
  {what: 'no scene', query: '', argument: '-', files: ['picture_sea.bmp', 'MARE.WAV']},
  // A scene is one word of one digit, as on the command line: anything else is passed over.
  {what: 'a scene of two digits', query: '?scene=12', argument: '-',
   files: ['picture_sea.bmp', 'MARE.WAV']},
  {what: 'a scene with a flag in it', query: '?scene=2%20--kiosk%202', argument: '-',
   files: ['picture_sea.bmp', 'MARE.WAV']},
  {what: 'scene after another parameter', query: '?tap=1&scene=3', argument: '3',
   files: ['picture_city.bmp', 'CITTA.WAV']},
];

// The pictures and sounds the page asked for before its first frame, by name, in order.
const fetchedBeforeFirstFrame = (page) => page.evaluate(() => performance.getEntriesByType('resource')
    .filter((e) => e.startTime < window.quorvelFirstFrame && /\.(bmp|WAV)$/.test(e.name))
    .map((e) => e.name.split('/').pop()));

for (const c of SCENES) {
  test(`start-up screen: ${c.what}`, async () => {
    await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
      const page = await s.open(context, shared.site.origin, c.query);
      const found = differences(await s.canvasPixels(page), s.referenceScreen(c.argument));
      assert.deepStrictEqual(found.slice(0, 5), [], `${found.length} pixels differ`);
      assert.deepStrictEqual((await fetchedBeforeFirstFrame(page)).sort(), [...c.files].sort());
      assert.deepStrictEqual(page.errors, []);
      if (c.argument === '3')
        await s.shot(page, 'factor-1');
    });
  });
}

test('the school\'s scene, where the address names none, is the one whose files come first',
     async () => {
       await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
         await context.route('**/settings.json', (route) => route.fulfill(
             {contentType: 'application/json', body: JSON.stringify({scene: 4})}));
         const page = await s.open(context, shared.site.origin, '');
         const found = differences(await s.canvasPixels(page), s.referenceScreen('4'));
         assert.deepStrictEqual(found.slice(0, 5), [], `${found.length} pixels differ`);
         assert.deepStrictEqual((await fetchedBeforeFirstFrame(page)).sort(),
                                ['CAMPAGNA.WAV', 'picture_countryside.bmp']);
         assert.deepStrictEqual(page.errors, []);
       });
     });

// A class's own sound under the scene's ambience's name, kept in the browser's storage, is
// what plays from the first sample, though the site's ambience is on its way at the start.
// Puts the sounds (file name -> bytes) into the page's store of the class's sounds.
const putClassSounds = (page, sounds) => page.evaluate(async (entries) => {
  const db = await new Promise((resolve, reject) => {
    const opening = indexedDB.open('quorvel', 2);
    opening.onsuccess = () => resolve(opening.result);
    opening.onerror = () => reject(opening.error);
  });
  await new Promise((resolve, reject) => {
    const t = db.transaction('sounds', 'readwrite');
    for (const [name, bytes] of entries)
      t.objectStore('sounds').put(Uint8Array.from(bytes), name);
    t.oncomplete = resolve;
    t.onerror = () => reject(t.error);
  });
  db.close();
}, Object.entries(sounds).map(([name, bytes]) => [name, [...bytes]]));

const classSoundNames = (page) => page.evaluate(() => new Promise((resolve, reject) => {
  const opening = indexedDB.open('quorvel');
  opening.onerror = () => reject(opening.error);
  opening.onsuccess = () => {
    const keys = opening.result.transaction('sounds').objectStore('sounds').getAllKeys();
    keys.onsuccess = () => resolve(keys.result);
  };
}));

test('what the class-sound store holds that the program would not keep is refused, said once: the site\'s ambience and effect play',
     async () => {
       await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
         const first = await s.open(context, shared.site.origin, '?scene=3');
         // An ambience (only effects go into the store, as another script of the site could
         // put one there) and an effect of another format: a WAV header of 16-bit stereo.
         const wrongFormat = Buffer.from(fs.readFileSync(path.join(s.SITE, 'sounds', 'CANE.WAV')));
         wrongFormat.writeUInt16LE(2, 22);
         wrongFormat.writeUInt16LE(16, 34);
         await putClassSounds(first, {'CITTA.WAV': fs.readFileSync(path.join(s.SITE, 'sounds', 'MARE.WAV')),
                                      'CANE.WAV': wrongFormat});
         await first.close();
         let page = await s.open(context, shared.site.origin, '?scene=3&tap=1');
         const ambience = s.wavSamples('CITTA.WAV'), dog = s.wavSamples('CANE.WAV');
         let tap = await s.waitForTap(page, 2 * 11025);
         assert.strictEqual(s.firstDifference(tap, ambience), -1, 'the site\'s ambience from its first sample');
         assert.ok(await page.isVisible('#refused'));
         assert.match(await page.textContent('#refused'), /^Alcuni suoni della classe .* non erano validi/);
         const before = tap.length;
         await s.mouse.click(page, 62 + 33 + 16, 146 + 16);
         tap = await s.waitForTap(page, before + dog.length + 11025);
         assert.ok(s.previewStart(tap, ambience, dog, before) >= 0, 'the site\'s dog');
         assert.ok(await page.isHidden('#refused'), 'the note goes at the first gesture');
         assert.deepStrictEqual(await classSoundNames(page), []);
         assert.deepStrictEqual(page.errors, []);
         // Said once: the next start has nothing to refuse.
         await page.close();
         page = await s.open(context, shared.site.origin, '?scene=3');
         await s.settle(page);
         assert.ok(await page.isHidden('#refused'));
         assert.deepStrictEqual(page.errors, []);
       });
     });

test('where the web font does not come the page starts in the browser\'s own', async () => {
  await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
    await context.route('**/DejaVuSans.woff2', (route) => route.abort());
    const page = await s.open(context, shared.site.origin, '?scene=3');
    assert.strictEqual(await page.evaluate(() => [...document.fonts].length), 0, 'no web font');
    const found = differences(await s.canvasPixels(page), s.referenceScreen('3'));
    assert.deepStrictEqual(found.slice(0, 5), [], `${found.length} pixels differ`);
    assert.ok(await page.isHidden('#note'));
    assert.deepStrictEqual(page.errors, []);
  });
});

test('where the program\'s code does not come the page says so in place of the loading sign',
     async () => {
       await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
         await context.route('**/quorvel.wasm', (route) => route.fulfill({status: 404, body: ''}));
         const page = await context.newPage();
         await page.goto(`${shared.site.origin}/?scene=3`);
         await page.waitForSelector('#note', {state: 'visible', timeout: s.DEADLINE});
         assert.strictEqual(await page.textContent('#note'), 'Quorvel non si è potuto avviare.');
         assert.ok(await page.isHidden('#loading'));
         assert.ok(await page.isHidden('#frame'));
       });
     });

// The scenes' pictures come from the site, not inside the program.
for (const [what, answer] of [['does not come', (route) => route.abort()],
                              ['comes damaged', (route) => route.fulfill({body: 'not a picture'})]]) {
  test(`where the scene's picture ${what} the page starts with the rest of its screen`, async () => {
    await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
      await context.route('**/bitmaps/picture_city.bmp', answer);
      const page = await s.open(context, shared.site.origin, '?scene=3');
      const found = differences(await s.canvasPixels(page), s.referenceScreen('3'));
      assert.ok(found.length > 0, 'the picture is missing');
      const span = (axis) => found.reduce((m, d) => Math.max(m, d[axis]), 0) -
                             found.reduce((m, d) => Math.min(m, d[axis]), Infinity) + 1;
      const width = span('x'), height = span('y');
      // The picture is 429 x 308, with its one-pixel border round it.
      assert.ok(width <= 431 && height <= 310, `only the picture's place differs: ${width} x ${height}`);
      assert.deepStrictEqual(page.errors, []);
    });
  });
}

test('at 1700 x 1300 ?scale=2 gives the factor 2, each client pixel 2 x 2, and a click picks its cell',
     async () => {
       await s.withContext(shared.browser, {viewport: {width: 1700, height: 1300}}, async (context) => {
         const page = await s.open(context, shared.site.origin, '?scene=3&tap=1&scale=2');
         assert.strictEqual(await page.evaluate(() => window.quorvelScale), 2);
         const rgba = await s.canvasPixels(page);
         const box = await page.evaluate(() => {
           const b = document.getElementById('quorvel').getBoundingClientRect();
           return {x: b.left, y: b.top, width: b.width, height: b.height};
         });
         assert.deepStrictEqual([box.width, box.height], [1600, 1202]);
         const shown = s.decodePng(await page.screenshot({clip: box}));
         let wrong = 0;
         for (let y = 0; y < shown.height; ++y)
           for (let x = 0; x < shown.width; ++x) {
             const want = s.pixelAt(rgba, x >> 1, y >> 1);
             const i = (y * shown.width + x) * 4;
             if (want.some((v, k) => v !== shown.rgba[i + k]))
               ++wrong;
           }
         assert.strictEqual(wrong, 0, 'device pixels that are not their client pixel');
         await s.shot(page, 'factor-2');

         // The cat, row 0 column 2: its preview mixes over the ambience.
         const ambience = s.wavSamples('CITTA.WAV'), cat = s.wavSamples('CATCRY.WAV');
         const before = (await s.soundTap(page)).length;
         await s.mouse.click(page, 62 + 33 * 2 + 16, 146 + 16);
         const tap = await s.waitForTap(page, before + 11025);
         assert.ok(s.previewStart(tap, ambience, cat, before) >= 0, 'the cat mixed in');
       });
     });

test('the cursors: the hand over the palette, the grab over a slot, the size over an outline, scaled with the canvas',
     async () => {
       for (const [viewport, k] of [[{width: 1024, height: 768}, 1], [{width: 1700, height: 1300}, 2]]) {
         await s.withContext(shared.browser, {viewport}, async (context) => {
           const page = await s.open(context, shared.site.origin, `?scene=3&scale=${k}`);
           const cursorAt = async (x, y) => {
             const p = await s.pagePoint(page, x, y);
             await page.mouse.move(p.x, p.y);
             await s.settle(page);
             return page.evaluate(() => document.getElementById('quorvel').style.cursor);
           };
           const hand = await cursorAt(62 + 16, 146 + 16);
           assert.match(hand, new RegExp(`^url\\("data:image/png;base64,[^)]+"\\) ${6 * k} 0, default$`));
           assert.match(await cursorAt(400, 140), new RegExp(`\\) ${31 * k} ${6 * k}, default$`));
           assert.strictEqual(await cursorAt(453, 140), 'ew-resize');
           assert.strictEqual(await cursorAt(300, 500), 'default');
         });
       }
     });

test('where even the factor 1 does not fit (a portrait tablet) the canvas is made smaller and clicks still land',
     async () => {
       await s.withContext(shared.browser, {viewport: {width: 600, height: 900}}, async (context) => {
         const page = await s.open(context, shared.site.origin, '?scene=3&tap=1');
         assert.ok(await page.evaluate(() => window.quorvelScale) < 1);
         const frame = await page.evaluate(() => {
           const b = document.getElementById('frame').getBoundingClientRect();
           return {left: b.left, right: b.right, top: b.top, bottom: b.bottom};
         });
         assert.ok(frame.left >= 0 && frame.right <= 600 && frame.top >= 0 && frame.bottom <= 900,
                   JSON.stringify(frame));
         const ambience = s.wavSamples('CITTA.WAV'), dog = s.wavSamples('CANE.WAV');
         const before = (await s.soundTap(page)).length;
         await s.mouse.click(page, 62 + 33 + 16, 146 + 16);
         const tap = await s.waitForTap(page, before + 11025);
         assert.ok(s.previewStart(tap, ambience, dog, before) >= 0, 'the dog picked');
         // Turned to landscape on a large screen: recomputed at once.
         await page.setViewportSize({width: 1700, height: 1300});
         await page.waitForFunction(() => window.quorvelScale > 2, null, {timeout: s.DEADLINE});
       });
     });

test('opened as a file the page says it must be served', async () => {
  await s.withContext(shared.browser, {}, async (context) => {
    const page = await context.newPage();
    await page.goto(`file://${require('node:path').resolve(s.SITE, 'index.html')}`);
    await page.waitForSelector('#note:not([hidden])', {timeout: s.DEADLINE});
    assert.match(await page.textContent('#note'), /http/);
    assert.ok(await page.isHidden('#frame'));
  });
});

test('the page names itself: the tab and the items over the canvas hold the scene, a live region says the picked effect, the favicon comes',
     async () => {
       await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
         const asked = [];
         context.on('request', (r) => asked.push(new URL(r.url()).pathname));
         const page = await s.open(context, shared.site.origin, '?scene=3');
         assert.strictEqual(await page.title(), 'Quorvel – In città');
         // The picture is hidden from the tree; the program's parts over it name the scene.
         assert.strictEqual(await page.getAttribute('#quorvel', 'aria-hidden'), 'true');
         await page.waitForFunction(() => document.getElementById('items').textContent
             .includes('Quorvel – In città'), null, {timeout: s.DEADLINE});
         assert.strictEqual(await page.getAttribute('#picked', 'aria-live'), 'polite');
         for (const [effect, name] of [[1, 'Cane'], [3, 'Leonessa'], [1, 'Cane']]) {
           await s.mouse.click(page, 62 + 33 * effect + 16, 146 + 16);
           await page.waitForFunction((n) => document.getElementById('picked').textContent === n,
                                      name, {timeout: s.DEADLINE});
         }
         const icon = await page.evaluate(async () => {
           const r = await fetch(document.querySelector('link[rel=icon]').href);
           return r.ok;
         });
         assert.ok(icon, 'the declared icon is there');
         assert.ok(!asked.includes('/favicon.ico'), 'no guess at /favicon.ico');
       });
     });
