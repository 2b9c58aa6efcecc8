// SPDX-License-Identifier: GPL-3.0-or-later
// The page's share of the accessibility settings, as a child meets them: the Sfondo button first
// in the focus order silences the ambience in the sound tap and brings it back where its loop
// stands, kept in the address; the high-contrast look by the address and by the browser's wish,
// its contrast measured on the canvas at factors 1 and 2; and, by single taps on a touch screen,
// the playhead crossing a score of four tracks where the audio clock says, each slot lit while it
// sounds, and the picture after Ferma the one before Ascolta.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert');
const s = require('./support');
const {watchPresentsHeard, presentAndClock} = require('./playhead_clock');

const shared = s.browserAndSite();

const cell = (effect) => ({x: 62 + 33 * (effect % 5) + 16, y: 146 + 33 * Math.floor(effect / 5) + 16});
const LISTEN = {x: 30, y: 35};
const STOP = {x: 85, y: 35};
const LIGHT_FILL = [102, 221, 238];  // a lit slot's, in the screen's look
const HIGH_FILL = [204, 238, 255];   // a slot's, in the high-contrast look

function luminance([r, g, b]) {
  const l = (v) => {
    const c = v / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * l(r) + 0.7152 * l(g) + 0.0722 * l(b);
}
const contrast = (a, b) => {
  const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
};

test('Sfondo comes first, silences the ambience and brings it back, kept in the address',
     async () => {
       await s.withContext(shared.browser, {}, async (context) => {
         const page = await s.open(context, shared.site.origin, '?scene=1&tap=1');
         const read = await s.reader(page);
         await page.keyboard.press('Tab');
         assert.strictEqual(await read('document.activeElement.id'), 'ambience');
         assert.strictEqual(await read('document.activeElement.textContent'), 'Sfondo: acceso');
         const ambience = s.wavSamples('MARE.WAV');
         await s.waitForTap(page, 4096);
         await page.keyboard.press('Enter');  // the button's own key
         await read.until('the switch off', `document.getElementById('ambience').textContent === 'Sfondo: spento'`);
         assert.match(await read('location.search'), /sfondo=0/);
         assert.strictEqual(await read(`document.getElementById('ambience').getAttribute('aria-pressed')`), 'false');
         // From a whole block after the switch, the output is silence.
         const off = (await s.soundTap(page)).length + 512;
         const silent = await s.waitForTap(page, off + 11025);
         assert.ok(silent.subarray(off, off + 11025).every((v) => v === 128), 'silent');
         await page.locator('#ambience').click();
         await read.until('the switch on', `document.getElementById('ambience').textContent === 'Sfondo: acceso'`);
         const on = (await s.soundTap(page)).length + 512;
         const back = await s.waitForTap(page, on + 4096);
         // The ambience again, from where its loop stands: each sample the loop's at that place.
         const at = (on + ambience.length) % ambience.length;
         for (let i = 0; i < 4096; ++i)
           assert.strictEqual(back[on + i], ambience[(at + i) % ambience.length], `sample ${i}`);
         assert.match(await read('location.search'), /sfondo=1/);
         assert.deepStrictEqual(page.errors, []);
       });
     });

// The label's strongest pixel against the slot's fill, on the canvas as shown.
async function labelContrast(page, fill) {
  const shown = await s.canvasPixels(page, {shown: true});
  const size = await page.evaluate(() => [document.getElementById('quorvel').width,
                                          document.getElementById('quorvel').height]);
  const k = size[0] / s.CLIENT.width;
  let best = 1;
  for (let y = Math.round(127 * k); y < Math.round(151 * k); ++y) {
    for (let x = Math.round(347 * k); x < Math.round(452 * k); ++x) {
      const i = (y * size[0] + x) * 4;
      best = Math.max(best, contrast([shown[i], shown[i + 1], shown[i + 2]], fill));
    }
  }
  return best;
}

test('the high-contrast look by the address and by the browser\'s wish, at factors 1 and 2, ' +
     'and as the wish changes during the run', async () => {
  const PLAIN_FILL = [153, 204, 204];
  const forced = [{name: 'forced-colors', value: 'active'}];
  // then: the wish as it changes during the run, and the slot's fill that follows.
  const cases = [
    {query: '?scene=1&contrasto=alto', media: [], scale: 1, fill: HIGH_FILL},
    {query: '?scene=1', media: [{name: 'prefers-contrast', value: 'more'}], scale: 2,
     fill: HIGH_FILL, then: {media: [], fill: PLAIN_FILL}},
    {query: '?scene=1', media: forced, scale: 1, fill: HIGH_FILL},
    {query: '?scene=1', media: [], scale: 1, fill: PLAIN_FILL, then: {media: forced, fill: HIGH_FILL}},
    {query: '?scene=1&contrasto=normale', media: [{name: 'prefers-contrast', value: 'more'}],
     scale: 1, fill: PLAIN_FILL, then: {media: forced, fill: PLAIN_FILL}},
  ];
  for (const c of cases) {
    await s.withContext(shared.browser, {viewport: {width: 1000, height: 800},
                                         deviceScaleFactor: c.scale}, async (context) => {
      const page = await context.newPage();
      const cdp = await context.newCDPSession(page);
      await cdp.send('Emulation.setEmulatedMedia', {features: c.media});
      await page.goto(`${shared.site.origin}/${c.query}`);
      await page.waitForFunction(() => window.quorvelFirstFrame !== undefined);
      await s.mouse.click(page, cell(1).x, cell(1).y);
      await s.mouse.doubleClick(page, 400, 140);
      await s.settle(page);
      const what = `${c.query} ${JSON.stringify(c.media)}`;
      const check = async (fill, when) => {
        assert.deepStrictEqual(s.pixelAt(await s.canvasPixels(page), 350, 130), fill, when);
        if (fill === HIGH_FILL)
          assert.ok(await labelContrast(page, fill) >= 4.5, when);
      };
      await check(c.fill, what);
      if (!c.then)
        return;
      await cdp.send('Emulation.setEmulatedMedia', {features: c.then.media});
      const changed = `${what}, then ${JSON.stringify(c.then.media)}`;
      if (c.then.fill !== c.fill) {
        await s.waitForCanvas(page, changed, (rgba) => {
          const [r, g, b] = s.pixelAt(rgba, 350, 130);
          return r === c.then.fill[0] && g === c.then.fill[1] && b === c.then.fill[2];
        });
      }
      await s.settle(page);
      await check(c.then.fill, changed);
    });
  }
});

test('by single taps, the playhead crosses four tracks with the audio clock, lit slots and all',
     async () => {
       await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}, hasTouch: true,
                                            isMobile: true, deviceScaleFactor: 2},
                           async (context) => {
         await context.addInitScript(watchPresentsHeard);
         const page = await s.open(context, shared.site.origin, '?scene=1&tap=1&contrasto=alto');
         const read = await s.reader(page);
         const touch = await s.finger(page);
         // One effect into each track's first slot, by taps: pick, then a double tap.
         const effects = [1, 3, 7, 12];
         for (let t = 0; t < 4; ++t) {
           await touch.tap(cell(effects[t]).x, cell(effects[t]).y);
           await s.settle(page);
           const y = 139 + 27 * t;
           await touch.doubleTap(400, y);
           await s.settle(page);
         }
         // A tap beside the score leaves the slot the double taps selected.
         await touch.tap(300, 450);
         await s.settle(page);
         const before = await s.canvasPixels(page);
         // The ink of slot 0's label: how far each pixel's green lies from the fill's toward the
         // label's black, but for the playhead's columns.
         const ink = (rgba, fill, skip = -10) => {
           let sum = 0;
           for (let y = 127; y < 152; ++y)
             for (let x = 346; x < 453; ++x)
               if (x !== skip && x !== skip + 1)
                 sum += (fill[1] - s.pixelAt(rgba, x, y)[1]) / fill[1];
           return sum;
         };
         const plainInk = ink(before, HIGH_FILL);
         assert.ok(plainInk > 20, `${plainInk}`);
         await s.shot(page, 'wcag-before-listen');
         const count = 'window.quorvelSoundTap.reduce((n, b) => n + b.length, 0)';
         const c0 = await read(count);
         await touch.tap(LISTEN.x, LISTEN.y);
         await s.settle(page);
         const c1 = await read(count);
         const ambience = s.wavSamples('MARE.WAV');
         const L = ambience.length;
         const xOf = (sample) => 344 + Math.floor((((sample % L) + L) % L) * 436 / L);
         // Frames while it plays, each read between two counts of the samples given to the
         // output: the line lies where they put it, counted from the tracks' start (between the
         // counts around the tap on Ascolta).
         const seen = new Set();
         for (let frame = 0; frame < 5; ++frame) {
           const given = await read(count);
           await read.until('more sound', `${count} >= ${given + 2048}`);
           const from = await read(count);
           const rgba = await s.canvasPixels(page);
           const to = await read(count);
           if (frame === 2)
             await s.shot(page, 'wcag-playhead');
           const columns = [];
           for (let x = 344; x < 780; ++x) {
             const [r, g, b] = s.pixelAt(rgba, x, 128);
             if (r === 192 && g === 0 && b === 0)
               columns.push(x);
           }
           assert.strictEqual(columns.length, 2, `frame ${frame}: ${columns}`);
           // A period of the output and a frame either side.
           const lo = xOf(from - c1 - 2048), hi = xOf(to - c0 + 2048);
           const within = lo <= hi ? columns[0] >= lo && columns[0] <= hi
                                   : columns[0] >= lo || columns[0] <= hi;
           assert.ok(within, `frame ${frame}: line at ${columns[0]}, clock between ${lo} and ${hi}`);
           // The line as presented, with the tap's clock: how near the sample heard it stands
           // (within 40 ms) is the benchmark's to measure, as a busy machine moves it.
           const shown = await page.evaluate(presentAndClock, [192, 0, 0]);
           assert.strictEqual(shown.columns.length, 2, `frame ${frame}: ${shown.columns}`);
           assert.notStrictEqual(shown.tracksFrom, null, 'the engine stamped the tracks\' start');
           seen.add(columns[0]);
           // The slots of the first column light while the line crosses them.
           const lit = s.pixelAt(rgba, 350, 139);
           if (columns[0] > 352 && columns[0] < 452) {
             assert.deepStrictEqual(lit, [255, 221, 0], `frame ${frame}`);
             const litInk = ink(rgba, [255, 221, 0], columns[0]);
             assert.ok(litInk > plainInk * 1.1, `bold: ${litInk} against ${plainInk}`);
           }
         }
         assert.ok(seen.size >= 3, `the line moved: ${[...seen]}`);
         await touch.tap(STOP.x, STOP.y);
         await s.settle(page);
         const stopped = await s.canvasPixels(page);
         assert.ok(before.equals(stopped), 'after Ferma the picture is the one before Ascolta');
         assert.deepStrictEqual(page.errors, []);
       });
     });

// The mouse's road to the same score: the dog into slot 0, its right outline dragged to 400,
// then its body to x 460 (clear of slot 1, where the mouse would take the other slot).
const SAME_BY_MOUSE = [
  ...s.desktop.click(cell(1).x, cell(1).y), ...s.desktop.doubleClick(400, 140),
  ...s.desktop.drag({x: 453, y: 140}, {x: 400, y: 140}),
  ...s.desktop.drag({x: 370, y: 140}, {x: 485, y: 140}), ...s.desktop.click(140, 35),
];

// A finger's taps and a pen's alike.
test('by single taps only: place, move, stretch, undo and redo by the page\'s buttons, record; ' +
     'by a finger and by a pen', async () => {
  const expected = s.referenceRecordings('3', SAME_BY_MOUSE);
  for (const pointer of ['finger', 'pen']) {
    await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}, hasTouch: true},
                        async (context) => {
      const page = await s.open(context, shared.site.origin, '?scene=3');
      const touch = await s[pointer](page);
      const steps = [[cell(1).x, cell(1).y], [400, 140], [400, 140],  // pick; a double tap
                     [430, 140],                                      // selects slot 0
                     [453, 140], [400, 140],   // its handle, then its new end
                     [460, 140]];              // its left edge to 460
      for (const [x, y] of steps) {
        await touch.tap(x, y);
        await s.settle(page);
      }
      await s.shot(page, `wcag-taps-${pointer}`);
      for (const tool of ['undo', 'undo', 'redo', 'redo']) {
        const box = await page.locator(`#tools [data-tool=${tool}]`).boundingBox();
        const [x, y] = [box.x + box.width / 2, box.y + box.height / 2];
        if (pointer === 'pen')
          await touch.tap(x, y, {page: true});
        else
          await page.touchscreen.tap(x, y);
        await s.settle(page);
      }
      const recording = await s.download(page, () => touch.tap(140, 35));
      assert.strictEqual(recording.name, 'QUORVEL0.WAV', pointer);
      const model = expected['QUORVEL0.WAV'];
      const span = (b) => {
        let first = -1, last = -1;
        for (let i = 44; i < b.length; ++i)
          if (b[i] !== 128) {
            if (first < 0)
              first = i - 44;
            last = i - 44;
          }
        return `${b.length} bytes, sound from ${first} to ${last}`;
      };
      assert.ok(recording.bytes.equals(model),
                `${pointer}: the model's mixdown: ${span(recording.bytes)}, the model's ${span(model)}`);
      assert.deepStrictEqual(page.errors, []);
    });
  }
});
