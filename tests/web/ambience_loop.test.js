// SPDX-License-Identifier: GPL-3.0-or-later
// One worklet plays every sound, and the page's thread runs no sound callback: across every
// change (the ambience alone, a preview, the ambience alone again, a placed slot, the score
// played and stopped, a preview picked while the sound is held) the sound the browser actually
// outputs, recorded after the sum of the page's nodes, is the mixer's stream sample for sample,
// with no silent quantum, at the mixer's rate and at the browser's own; and that stream is the
// ambience looping with no gap or repeat and each preview from its first sample. In Chromium
// with its own autoplay policy: a real click starts the sound, and the page's state is read
// through CDP with userGesture false.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert');
const s = require('./support');
const {RECORDER, recordOutput, readOutput, followExactly} = require('./output_recorder');

const shared = s.browserAndSite({ownAutoplay: true});

const TAP_LENGTH = 'window.quorvelSoundTap.length * 512';

// Bytes of the page's typed arrays, read through CDP.
async function bytesOf(read, expression) {
  const base64 = await read(`(() => {
    const b = ${expression};
    let s = '';
    for (let i = 0; i < b.length; i += 0x8000)
      s += String.fromCharCode.apply(null, b.subarray(i, i + 0x8000));
    return btoa(s);
  })()`);
  return Buffer.from(base64, 'base64');
}

const readTap = (read) => bytesOf(read, `(() => {
  const blocks = window.quorvelSoundTap, all = new Uint8Array(blocks.length * 512);
  blocks.forEach((b, i) => all.set(b, i * 512));
  return all;
})()`);

// Waits until a second more of the stream has gone out; returns the tap's length then.
async function quiet(read) {
  const from = await read(TAP_LENGTH);
  await read.until('a second more of sound', `${TAP_LENGTH} >= ${from + 11025}`);
  return read(TAP_LENGTH);
}

const cell = (effect) => ({x: 62 + 33 * (effect % 5) + 16, y: 146 + 33 * Math.floor(effect / 5) + 16});
const LISTEN = {x: 30, y: 35}, STOP = {x: 88, y: 35};

// Opens the page with its output recorded and starts the sound with a click on the overlay.
async function openAndStart(context, query) {
  await context.addInitScript(recordOutput, RECORDER);
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  page.warnings = [];
  page.on('console', (m) => m.type() === 'warning' && page.warnings.push(m.text()));
  await page.goto(`${shared.site.origin}/${query}`);
  const read = await s.reader(page);
  await read.until('the first frame, the overlay and the recorder',
                   `window.quorvelFirstFrame !== undefined && window.quorvelRecorderReady &&
                    !document.getElementById('overlay').hidden`);
  assert.strictEqual(await read(TAP_LENGTH), 0, 'held until a gesture');
  const overlay = await page.locator('#overlay').boundingBox();
  page.clickOverlay = () => page.mouse.click(overlay.x + overlay.width / 2,
                                             overlay.y + overlay.height / 2);
  await page.clickOverlay();
  return {page, read};
}

// The ambience alone, the lion's preview, the ambience alone again, the dog into slot 0 (its
// preview plays), the score played and stopped, the ambience alone again. Returns the stream's
// samples at the lion's click, at the dog's, at Ferma's and a second after it.
async function playRoad(page, read) {
  await quiet(read);
  const lionClicked = await read(TAP_LENGTH);
  await s.mouse.click(page, cell(3).x, cell(3).y);
  await read.until('the lion', `${TAP_LENGTH} > ${lionClicked + 8192}`);
  await quiet(read);
  const dogClicked = await read(TAP_LENGTH);
  await s.mouse.click(page, cell(1).x, cell(1).y);
  await s.mouse.doubleClick(page, 400, 140);
  await s.settle(page);
  await s.mouse.click(page, LISTEN.x, LISTEN.y);
  const listened = await read(TAP_LENGTH);
  await read.until('two seconds of the score', `${TAP_LENGTH} > ${listened + 2 * 11025}`);
  const stopClicked = await read(TAP_LENGTH);
  await s.mouse.click(page, STOP.x, STOP.y);
  const stopped = await quiet(read);
  return {lionClicked, dogClicked, stopClicked, stopped};
}

test('the output is the mixer\'s stream across every change, with no callback on the page',
     async () => {
       await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
         let release, catAsked = false, catGiven = false;
         const held = new Promise((resolve) => { release = resolve; });
         await context.route('**/sounds/CATCRY.WAV', async (route) => {
           catAsked = true;
           await held;
           await route.continue();
           catGiven = true;
         });
         const {page, read} = await openAndStart(context, '?scene=1&tap=1');

         const {lionClicked, dogClicked, stopped} = await playRoad(page, read);
         const cat = s.wavSamples('CATCRY.WAV');
         const catClicked = await read(TAP_LENGTH);
         await s.mouse.click(page, cell(2).x, cell(2).y);
         await s.until('the cat\'s file asked for', () => catAsked);

         // The sound held while the loop plays, as the browser may hold it: the cat, clicked
         // before its file came, starts once it has, which is while the overlay shows; a click on
         // the overlay lets the sound run again.
         await read('window.quorvelOutputContext.suspend()');
         await read.until('the overlay', `!document.getElementById('overlay').hidden`);
         release();
         await s.until('the cat\'s file given', () => catGiven);
         await read.until('the program idle', 'window.quorvelIdle === true');
         await page.clickOverlay();
         await read.until('the cat', `${TAP_LENGTH} > ${catClicked + cat.length + 11025}`);
         await quiet(read);

         const tap = await readTap(read);
         const output = await readOutput(read);
         const ambience = s.wavSamples('MARE.WAV');
         const lion = s.wavSamples('LION.WAV');
         assert.ok(s.previewStart(tap, ambience, lion, 0, dogClicked) >= lionClicked,
                   'the ambience looping, the lion from its first sample');
         assert.ok(s.previewStart(tap, ambience, cat, stopped) >= catClicked,
                   'the ambience going on in step after the score, the cat from its first sample');

         const {followed, departures} = followExactly(output, tap);
         assert.deepStrictEqual(departures, [], 'the output is the stream, every sample in place');
         assert.ok(followed > catClicked + cat.length, 'the output heard past the cat');
         assert.strictEqual(await read('window.quorvelSoundCallbacks'), 0);
         assert.deepStrictEqual(page.warnings.filter((w) => /ScriptProcessor/.test(w)), [],
                                'no script node, so no warning of its deprecation');
         assert.deepStrictEqual(page.errors, []);
       });
     });

// At the browser's own rate the worklet holds each of the mixer's samples for its frames, at the
// stream's pitch, level and place, with no silent quantum either, across the same changes.
test('at the browser\'s own rate the output is the stream stretched, sample for sample', async () => {
  await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
    await context.addInitScript(s.refuseMixerRate);
    const {page, read} = await openAndStart(context, '?scene=1&tap=1');
    const outRate = await read('window.quorvelOutputContext.sampleRate');
    assert.notStrictEqual(outRate, 11025);
    const {stopClicked} = await playRoad(page, read);

    const tap = await readTap(read);
    const output = await readOutput(read);
    const step = 11025 / outRate;
    const {followed, departures} = followExactly(output, tap, step);
    assert.deepStrictEqual(departures, [], 'every frame is the stream, in place');
    assert.ok(followed > stopClicked / step, 'the output heard past Ferma');
    assert.strictEqual(await read('window.quorvelSoundCallbacks'), 0);
    assert.deepStrictEqual(page.errors, []);
  });
});

// The page's thread held for half a second while the score plays, on a processor four times
// slower, and the tablet turned (a relayout of the page): the worklet plays on, and the output
// stays the stream with no gap.
test('a busy page and a turned tablet during Ascolta leave no gap in the output', async () => {
  await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
    const {page, read} = await openAndStart(context, '?scene=1&tap=1');
    await quiet(read);
    await s.mouse.click(page, cell(1).x, cell(1).y);
    await s.mouse.doubleClick(page, 400, 140);
    await s.settle(page);
    await read.cdp.send('Emulation.setCPUThrottlingRate', {rate: 4});
    await s.mouse.click(page, LISTEN.x, LISTEN.y);
    const listened = await read(TAP_LENGTH);
    await read.until('the score playing', `${TAP_LENGTH} > ${listened + 11025 / 2}`);
    const busy = await read(`(() => {
      const from = performance.now();
      while (performance.now() - from < 500) {}
      return performance.now() - from;
    })()`);
    assert.ok(busy >= 500);
    await page.setViewportSize({width: 768, height: 1024});
    await read.until('the page laid out upright', 'innerWidth === 768');
    await page.setViewportSize({width: 1024, height: 768});
    await read.until('two seconds more', `${TAP_LENGTH} > ${listened + 2 * 11025}`);
    await read.cdp.send('Emulation.setCPUThrottlingRate', {rate: 1});
    await s.mouse.click(page, STOP.x, STOP.y);
    await quiet(read);

    const tap = await readTap(read);
    const output = await readOutput(read);
    const {followed, departures} = followExactly(output, tap);
    assert.deepStrictEqual(departures, [], 'the output is the stream, every sample in place');
    assert.ok(followed > listened + 2 * 11025, 'the output heard past the busy loop');
    assert.deepStrictEqual(page.errors, []);
  });
});
