// SPDX-License-Identifier: GPL-3.0-or-later
// The page's main tests as they run in Firefox ESR and WebKitGTK beside Chromium: the road by
// mouse with its downloads byte for byte the desktop's recordings (and, where asked, the road by
// keyboard alone through the driver's keys), the offline copy after one visit, a new build and a
// half-copied site taken over only whole, the class-sound box with the browser's fake microphone
// where it has one, the sound it outputs against the mixer's stream, and the page with no sound
// device. Each browser's files call these with its name.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const s = require('./support');
const {buildOf, keptFor, anotherBuild, CACHED_FILES, LOOK_FOR_UPDATE, SHOWN_BUILD} =
    require('./site_builds');
const {sharedBrowser} = require('./browsers');
const {cell, RECORD, MOUSE_ROAD, KEY_ROAD, VK, desktopMessages, desktopKeys} = require('./road_of_use');
const box = require('./class_sound_box');
const {pageScript, readOutput, followExactly} = require('./output_recorder');

// Where the driver hears the page's uncaught errors, there are none.
function noErrors(page) {
  if (page.errors)
    assert.deepStrictEqual(page.errors, []);
}

async function walk(page, road) {
  for (const [gesture, a, b] of road) {
    if (gesture === 'drag')
      await page.drag(a, b);
    else if (gesture === 'rightClick')
      await page.click(a.x, a.y, {button: 'right'});
    else
      await page[gesture](a.x, a.y);
    await page.settle();
  }
}

const record = (page, what) => page.download(() => page.click(RECORD.x, RECORD.y), what);

// Waits until the worker serves the page and every sound has passed through it.
const visitOnce = (page) => page.until('the worker serving the page and every sound through it',
                                       `window.quorvelSoundsArrived === true &&
                                        navigator.serviceWorker.controller !== null`);

// The document's focus is on one of the program's items over the canvas: its name, or null.
const FOCUSED_ITEM = `document.activeElement.closest('#items') &&
    document.activeElement.getAttribute('aria-label')`;

function pageTests(engine, {microphone = false, keyboard = false} = {}) {
  const shared = sharedBrowser(engine, {microphone});

  if (keyboard) {
    test('by keyboard alone: the road downloads the desktop\'s recording of the same keys',
         async () => {
           const expected = s.referenceRecordings('2', desktopKeys([...KEY_ROAD,
                                                                    ['Space', VK.space, 0]]));
           await shared.withPage(async (page) => {
             await page.open(shared.site.origin, '?scene=2');
             await page.settle();
             for (const [key] of KEY_ROAD) {
               if (key === 'Tab' && !await page.read(FOCUSED_ITEM)) {
                 // From outside the items, past the page's own buttons to the palette.
                 for (let i = 0; i < 8 && !await page.read(FOCUSED_ITEM); ++i)
                   await page.press('Tab');
                 assert.strictEqual(await page.read(FOCUSED_ITEM), 'Uccellino');
               } else {
                 await page.press(key);
               }
               await page.settle();
             }
             assert.strictEqual(await page.read(FOCUSED_ITEM), 'Registra');
             const recording = await page.download(() => page.press('Space'), 'the recording');
             assert.strictEqual(recording.name, 'QUORVEL0.WAV');
             assert.ok(recording.bytes.equals(expected['QUORVEL0.WAV']), 'the desktop\'s recording');
             noErrors(page);
           });
         });
  }

  test('by mouse: each Record downloads the desktop\'s recording, numbering goes on after a reload',
       async () => {
         const expected = s.referenceRecordings('3', desktopMessages(MOUSE_ROAD, 2));
         await shared.withPage(async (page) => {
           await page.open(shared.site.origin, '?scene=3');
           assert.strictEqual(await page.read('window.quorvelStorage'), true);
           await walk(page, MOUSE_ROAD);
           const first = await record(page, 'the first recording');
           assert.strictEqual(first.name, 'QUORVEL0.WAV');
           assert.ok(first.bytes.equals(expected['QUORVEL0.WAV']), 'QUORVEL0.WAV as on the desktop');
           await page.settle();
           const second = await page.download(() => page.press('Alt+r'), 'the recording of Alt+R');
           assert.strictEqual(second.name, 'QUORVEL1.WAV');
           assert.ok(second.bytes.equals(expected['QUORVEL1.WAV']), 'QUORVEL1.WAV as on the desktop');
           // The address holds the score, so the reload reopens it as it was.
           await page.reloaded();
           const third = await record(page, 'the recording after the reload');
           assert.strictEqual(third.name, 'QUORVEL2.WAV');
           assert.ok(third.bytes.equals(expected['QUORVEL0.WAV']), 'the same recording, numbered on');
           noErrors(page);
         });
       });

  test('after one visit the page works with its server gone: first frame, ambience, preview, recording',
       async () => {
         const CAT = cell(2);
         const expected = s.referenceRecordings('3', [...s.desktop.click(CAT.x, CAT.y),
                                                      ...s.desktop.doubleClick(400, 140),
                                                      ...s.desktop.click(RECORD.x, RECORD.y)]);
         const site = await s.serve();
         try {
           await shared.withPage(async (page) => {
             await page.open(site.origin, '?scene=3&tap=1');
             await visitOnce(page);
             // The build's files but the other scenes' ambiences, which come when opened.
             assert.deepStrictEqual(await page.read(CACHED_FILES),
                                    {[`quorvel-${buildOf(s.SITE)}`]: keptFor(s.SITE, 3)});

             // The school's server gone: nothing answers on its port any more.
             site.server.close();
             site.server.closeAllConnections();
             await page.open(site.origin, '?scene=3&tap=1&x=1');
             // No settings.json was ever kept (the site has none): a plain "not found".
             assert.strictEqual(await page.read("fetch('settings.json').then((r) => r.status)"), 404);
             const ambience = s.wavSamples('CITTA.WAV'), cat = s.wavSamples('CATCRY.WAV');
             let tap = await page.waitForTap(11025);
             assert.strictEqual(s.firstDifference(tap, ambience), -1, 'the ambience, offline');
             const before = tap.length;
             await page.click(CAT.x, CAT.y);
             tap = await page.waitForTap(before + cat.length + 11025);
             assert.ok(s.previewStart(tap, ambience, cat, before) >= 0, 'the cat previewed offline');
             const empty = s.slot0Row(await page.canvas());
             await page.doubleClick(400, 140);
             await page.settle();
             assert.notStrictEqual(s.slot0Row(await page.canvas()), empty, 'the cat in slot 0');
             const d = await record(page, 'the recording offline');
             assert.strictEqual(d.name, 'QUORVEL0.WAV');
             assert.ok(d.bytes.equals(expected['QUORVEL0.WAV']), 'the recording as on the desktop');
             noErrors(page);
           });
         } finally {
           site.server.close();
         }
       });

  test('a new build published while a tab is open: the next reload starts, the one after shows it',
       async () => {
         const b = anotherBuild('b');
         const site = await s.serve();
         try {
           await shared.withPage(async (page) => {
             await page.open(site.origin, '?scene=2');
             await visitOnce(page);
             assert.deepStrictEqual(Object.keys(await page.read(CACHED_FILES)),
                                    [`quorvel-${buildOf(s.SITE)}`]);
             site.setRoot(b.folder);
             // The build the page has starts, with no wait for the new one, which fills its copy
             // meanwhile and takes over.
             await page.reloaded();
             assert.strictEqual(await page.read(SHOWN_BUILD), null);
             await page.until('B serving the page', `(async () =>
               navigator.serviceWorker.controller?.state === 'activated' &&
               (await caches.keys()).join() === 'quorvel-${b.build}')()`);
             await visitOnce(page);
             assert.deepStrictEqual(await page.read(CACHED_FILES),
                                    {[`quorvel-${b.build}`]: keptFor(b.folder, 2)});
             await page.reloaded();
             assert.strictEqual(await page.read(SHOWN_BUILD), 'b');
             assert.strictEqual(await page.read(
                 'fetch(\'quorvel.wasm\').then((r) => r.arrayBuffer()).then((a) => a.byteLength)'),
                                b.wasm.length);
             noErrors(page);
           });
         } finally {
           site.server.close();
           fs.rmSync(b.folder, {recursive: true, force: true});
         }
       });

  test('a site caught half copied keeps starting from its copy, and takes the new build once whole',
       async () => {
         const b = anotherBuild('b');
         const site = await s.serve();
         const half = s.scratch('half');
         try {
           fs.cpSync(b.folder, half, {recursive: true});
           await shared.withPage(async (page) => {
             await page.open(site.origin, '?scene=4');
             await visitOnce(page);
             const before = await page.read(CACHED_FILES);
             site.setRoot(half);
             // B's worker on the server, the code still A's, then half of B's copied.
             const stages = [['A\'s code', fs.readFileSync(path.join(s.SITE, 'quorvel.wasm'))],
                             ['half of B\'s code', b.wasm.subarray(0, b.wasm.length >> 1)]];
             for (const [stage, wasm] of stages) {
               fs.writeFileSync(path.join(half, 'quorvel.wasm'), wasm);
               await page.reloaded();
               assert.strictEqual(await page.read(LOOK_FOR_UPDATE), 'redundant', stage);
               assert.strictEqual(await page.read(SHOWN_BUILD), null, stage);
               assert.deepStrictEqual(await page.read(CACHED_FILES), before, stage);
             }
             // The visit after the copy has ended: B takes over, and the reload after shows it.
             fs.writeFileSync(path.join(half, 'quorvel.wasm'), b.wasm);
             await page.reloaded();
             await s.until('B installed', async () =>
               (await page.read(LOOK_FOR_UPDATE)) === 'none' &&
                   `quorvel-${b.build}` in await page.read(CACHED_FILES));
             await page.reloaded();
             assert.strictEqual(await page.read(SHOWN_BUILD), 'b');
             await visitOnce(page);
             assert.deepStrictEqual(await page.read(CACHED_FILES),
                                    {[`quorvel-${b.build}`]: keptFor(b.folder, 4)});
             noErrors(page);
           });
         } finally {
           site.server.close();
           fs.rmSync(half, {recursive: true, force: true});
           fs.rmSync(b.folder, {recursive: true, force: true});
         }
       });

  if (!microphone)
    return;
  // The browser's fake microphone plays a steady tone: the level bar rises and stays up.
  test('the class-sound box records the microphone, keeps it in the store, and a click plays it',
       async () => {
         await shared.withPage(async (page) => {
           await page.open(shared.site.origin, '?scene=1&tap=1');
           await page.waitForTap(11025);
           const canvasShows = (what, check) => s.until(what, async () => check(await page.canvas()));
           await page.click(box.DOG_ICON.x, box.DOG_ICON.y, {button: 'right'});
           await canvasShows('the box', box.boxOpen);
           await page.press('Alt+r');
           await canvasShows('the level bar to rise', box.levelShown);
           // A second and a half of the tone, by the page's own clock.
           const from = await page.tapLength();
           await page.until('a second and a half recorded',
                            `window.quorvelSoundTap.length * 512 >= ${from + 16538}`);
           await page.press('Alt+f');
           await canvasShows('the recording on offer', (rgba) => box.enabled(rgba, box.USA));
           await page.press('Enter');
           await canvasShows('the box to close', (rgba) => !box.boxOpen(rgba));
           const kept = Buffer.from(await page.read(`new Promise((resolve, reject) => {
             const r = indexedDB.open('quorvel');
             r.onerror = () => reject(r.error);
             r.onsuccess = () => {
               const get = r.result.transaction('sounds').objectStore('sounds').get('CANE.WAV');
               get.onsuccess = () => resolve(get.result ? Array.from(get.result) : null);
               get.onerror = () => reject(get.error);
             };
           })`));
           assert.strictEqual(kept.subarray(0, 4).toString(), 'RIFF', 'CANE.WAV in the store');
           const samples = kept.subarray(44);
           assert.ok(samples.length >= 11025, `${samples.length} samples`);
           // The tone's pitch from its rising crossings of the middle, in the second that the
           // recording surely holds whole: within 3 %, since a busy browser drops some of the
           // microphone's input to keep up, while a rate taken for another (44100 for 48000, and
           // the like) is 8 % or more away.
           const middle = samples.subarray(samples.length / 2 - 5512, samples.length / 2 + 5513);
           let crossings = 0;
           for (let i = 1; i < middle.length; ++i)
             crossings += middle[i - 1] < 128 && middle[i] >= 128 ? 1 : 0;
           assert.ok(Math.abs(crossings - 1000) <= 30, `a tone of 1000 Hz, ${crossings} crossings`);
           assert.ok(Math.max(...samples.map((b) => Math.abs(b - 128))) <= 113, 'peaks under -1 dBFS');
           const ambience = s.wavSamples('MARE.WAV');
           const clicked = await page.tapLength();
           await page.click(box.DOG_ICON.x, box.DOG_ICON.y);
           const tap = await page.waitForTap(clicked + samples.length + 11025);
           assert.ok(box.playsFrom(tap, ambience, samples, clicked), 'a click plays the class\'s sound');
           noErrors(page);
         });
       });
}

const PREVIEW_AND_AFTER = s.PREVIEW_BUFFER_BYTES + 11025;

// A click on the start overlay, which takes it for itself.
async function clickOverlay(page) {
  const overlay = await page.read(`(() => {
    const b = document.getElementById('overlay').getBoundingClientRect();
    return {x: Math.round(b.left + b.width / 2), y: Math.round(b.top + b.height / 2)};
  })()`);
  await page.pointer([{move: overlay, down: 'left'}, {up: 'left'}]);
}

// Opens the page with its output recorded, in the browser's own autoplay policy: a click on the
// overlay starts the sound.
async function openAndStart(page, origin) {
  await page.goto(`${origin}/?scene=1&tap=1`);
  await page.until('the first frame, the recorder and the overlay',
                   `window.quorvelFirstFrame !== undefined && window.quorvelRecorderReady === true &&
                    !document.getElementById('overlay').hidden`);
  assert.strictEqual(await page.tapLength(), 0, 'held until a gesture');
  await clickOverlay(page);
}

// The ambience alone, a preview, the ambience alone again, a placed slot with its preview, the
// score played and stopped, and the ambience alone again. Returns the stream's sample at the
// lion's click.
async function playRoad(page) {
  const streamPast = (what, samples) =>
    page.until(what, `window.quorvelSoundTap.length * 512 >= ${samples}`);
  await streamPast('a second and a half of the ambience alone', 16538);
  const lionClicked = await page.tapLength();
  await page.click(cell(3).x, cell(3).y);
  await streamPast('the lion and the ambience alone again', lionClicked + PREVIEW_AND_AFTER);
  await page.click(cell(1).x, cell(1).y);
  await page.doubleClick(400, 140);
  await page.settle();
  await page.click(30, 35);  // Ascolta
  const listened = await page.tapLength();
  await streamPast('two seconds of the score', listened + 2 * 11025);
  await page.click(88, 35);  // Ferma
  const stopped = await page.tapLength();
  await streamPast('the ambience alone again', stopped + PREVIEW_AND_AFTER);
  return lionClicked;
}

// Every frame the browser outputs is the mixer's stream, from one worklet: at 11025 Hz each
// sample once, at the browser's own rate each sample held for its frames (the browser refusing
// the mixer's rate).
function soundTests(engine) {
  const shared = sharedBrowser(engine, {ownAutoplay: true});
  for (const c of [{rate: 'at 11025 Hz', ownRate: false},
                   {rate: 'at the browser\'s own rate', ownRate: true}]) {
    test(`${c.rate} the output is the mixer's stream sample for sample, with no silent quantum`, async () => {
      const site = await s.serve(s.SITE, {pageScript: pageScript({ownRate: c.ownRate})});
      try {
        await shared.withPage(async (page) => {
          await openAndStart(page, site.origin);
          const lionClicked = await playRoad(page);
          const tap = await page.tap();
          const output = await readOutput(page.read);
          const rate = await page.read('window.quorvelOutputContext.sampleRate');
          assert.strictEqual(rate === 11025, !c.ownRate, `the context at ${rate} Hz`);
          assert.ok(s.previewStart(tap.subarray(0, lionClicked + PREVIEW_AND_AFTER),
                                   s.wavSamples('MARE.WAV'), s.wavSamples('LION.WAV'), lionClicked) >= 0,
                    'the stream: the ambience looping, the lion from its first sample');
          assert.strictEqual(await page.read('window.quorvelScriptNode === true'), false,
                             'no script node on a secure address');
          const {followed, departures} = followExactly(output, tap, 11025 / rate);
          assert.deepStrictEqual(departures, [], 'every frame the stream in place');
          const played = output.length - output.findIndex((v) => v !== 0);
          assert.ok(followed >= Math.min(played, tap.length / (11025 / rate)) - 2 * rate,
                    `${followed} frames the stream in place, of ${played}`);
          noErrors(page);
        });
      } finally {
        site.server.close();
      }
    });
  }
}

// With no sound device the page runs silent: a click on the overlay gives the page to the
// program, whose picks and recordings are the desktop's.
function noSoundDeviceTests(engine) {
  const shared = sharedBrowser(engine, {ownAutoplay: true, soundDevice: false});
  test('with no sound device a click on the overlay starts the program, silent, recording exactly',
       async () => {
         const CAT = cell(2);
         const expected = s.referenceRecordings('3', [...s.desktop.click(CAT.x, CAT.y),
                                                      ...s.desktop.doubleClick(400, 140),
                                                      ...s.desktop.click(RECORD.x, RECORD.y)]);
         await shared.withPage(async (page) => {
           await page.open(shared.site.origin, '?scene=3&tap=1');
           await page.until('the overlay', '!document.getElementById(\'overlay\').hidden');
           await clickOverlay(page);
           await page.until('the page given to the program',
                            'document.getElementById(\'overlay\').hidden');
           const empty = s.slot0Row(await page.canvas());
           await page.click(CAT.x, CAT.y);
           await page.settle();
           await page.doubleClick(400, 140);
           await page.settle();
           assert.notStrictEqual(s.slot0Row(await page.canvas()), empty, 'the cat in slot 0');
           const d = await record(page, 'the recording');
           assert.strictEqual(d.name, 'QUORVEL0.WAV');
           assert.ok(d.bytes.equals(expected['QUORVEL0.WAV']), 'the recording as on the desktop');
           const heard = '[window.quorvelSoundStarted === true, window.quorvelSoundTap.length]';
           assert.deepStrictEqual(await page.read(heard), [false, 0],
                                  'no sound started, nothing mixed');
           noErrors(page);
         });
       });
}

module.exports = {pageTests, soundTests, noSoundDeviceTests};
