// SPDX-License-Identifier: GPL-3.0-or-later
// The class-sound box in Chromium with a fake microphone playing a laugh between silences: a
// right click on Cane, Alt+R, Ferma once the level bar has risen and fallen, Enter; the store
// `sounds` then holds CANE.WAV and a click plays exactly it in the page's tap, also after a
// reload. A long press opens the box too, and Originale brings the site's sound back; a file
// chosen in the picker is taken the same way, of a long one only its first seconds. With the
// permission refused, the box says so and nothing records; with no room in the storage, it
// says the sound lasts until the page closes.
'use strict';

const {test, before, after} = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const {execFileSync} = require('node:child_process');
const s = require('./support');

const {DOG_ICON, FERMA, USA, DA_UN_FILE, STATUS, boxOpen, levelShown, region, enabled, playsFrom} =
    require('./class_sound_box');

// For an init script: counts the seconds of sound the microphone's stream has given
// (quorvelMicrophoneSeconds), on the browser's audio thread, by a node of the test's own that
// hears the stream as the page's recording does.
function countMicrophoneSeconds(code) {
  window.quorvelMicrophoneSeconds = 0;
  const source = AudioContext.prototype.createMediaStreamSource;
  AudioContext.prototype.createMediaStreamSource = function(...args) {
    const node = source.apply(this, args);
    const url = URL.createObjectURL(new Blob([code], {type: 'text/javascript'}));
    this.audioWorklet.addModule(url).then(() => {
      const counter = new AudioWorkletNode(this, 'quorvel-counter', {numberOfOutputs: 0});
      counter.port.onmessage = (e) => { window.quorvelMicrophoneSeconds += e.data; };
      node.connect(counter);
    });
    return node;
  };
}
const COUNTER = `registerProcessor('quorvel-counter', class extends AudioWorkletProcessor {
  process(inputs) {
    if (inputs[0][0])
      this.port.postMessage(inputs[0][0].length / sampleRate);
    return true;
  }
});`;

const MIC_LEAD = 5512;  // the microphone's half second of silence before the laugh
let inputs = null;
let micFile = null;
let oggFile = null;
before(() => {
  s.requirements();  // skips where the site is not built, before its sounds are read
  inputs = s.scratch('class-sound');
  // The microphone: half a second of silence, the program's laugh, and silence after it.
  const laugh = s.wavSamples('RISATA.WAV');
  const raw = path.join(inputs, 'mic.raw');
  fs.writeFileSync(raw, Buffer.concat([Buffer.alloc(MIC_LEAD, 128), laugh,
                                       Buffer.alloc(11025 * 20, 128)]));
  micFile = path.join(inputs, 'mic.wav');
  execFileSync('sox', ['-t', 'raw', '-r', '11025', '-e', 'unsigned', '-b', '8', '-c', '1', raw,
                       '-r', '48000', '-b', '16', micFile]);
  oggFile = path.join(inputs, 'campanello.ogg');
  execFileSync('sox', ['-n', '-r', '44100', '-c', '2', oggFile, 'synth', '1.5', 'sine', '880',
                       'gain', '-9']);
});
after(() => fs.rmSync(inputs, {recursive: true, force: true}));

async function storedSound(page, name) {
  const bytes = await page.evaluate((n) => new Promise((resolve, reject) => {
    const r = indexedDB.open('quorvel');
    r.onerror = () => reject(r.error);
    r.onsuccess = () => {
      const get = r.result.transaction('sounds').objectStore('sounds').get(n);
      get.onsuccess = () => resolve(get.result ? Array.from(get.result) : null);
      get.onerror = () => reject(get.error);
    };
  }), name);
  return bytes && Buffer.from(bytes);
}

// Opens the page and starts its sound as a class does, with a key on the overlay where the
// browser holds the sound back (after a first visit it may not).
async function openWithSound(context, origin, query) {
  const page = await s.open(context, origin, query);
  const state = () => page.evaluate(() => ({
    overlay: !document.getElementById('overlay').hidden,
    playing: (window.quorvelSoundTap || []).length > 0 || window.quorvelSoundStarted === true,
  }));
  const first = await s.until('the overlay or the sound', async () => {
    const now = await state();
    return (now.overlay || now.playing) && now;
  });
  if (first.overlay) {
    await page.keyboard.press('Space');
    await s.until('the sound', async () => !(await state()).overlay);
  }
  return page;
}

async function waitBox(page, shown) {
  await s.waitForCanvas(page, shown ? 'the box' : 'the box to close', (rgba) => boxOpen(rgba) === shown);
}

// A click on Cane, and whether the tap then holds the sound over the ambience.
async function clickPlays(page, sound) {
  const ambience = s.wavSamples('MARE.WAV');
  const clicked = (await s.soundTap(page)).length;
  await s.mouse.click(page, DOG_ICON.x, DOG_ICON.y);
  const tap = await s.waitForTap(page, clicked + sound.length + 11025);
  return playsFrom(tap, ambience, sound, clicked);
}

// Chooses the file (the bell unless told) in the box of Cane and presses Usa.
async function chooseFile(page, file = oggFile) {
  await s.mouse.click(page, DOG_ICON.x, DOG_ICON.y, {button: 'right'});
  await waitBox(page, true);
  // A click on Da un file: the browser opens its picker only on a gesture it has just seen.
  const [chooser] = await Promise.all([page.waitForEvent('filechooser', {timeout: s.DEADLINE}),
                                       s.mouse.click(page, DA_UN_FILE.x, DA_UN_FILE.y)]);
  await chooser.setFiles(file);
  await s.waitForCanvas(page, 'the file on offer', (rgba) => enabled(rgba, USA));
  await page.keyboard.press('Enter');
}
const chooseBell = (page) => chooseFile(page);

test('recorded from the microphone, kept in the store and played, also after a reload; a long press and Originale; a chosen file',
     async () => {
  const browser = await s.launch(['--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream',
                                  `--use-file-for-fake-audio-capture=${micFile}%noloop`]);
  const site = await s.serve();
  try {
    await s.withContext(browser, {viewport: {width: 1024, height: 768}}, async (context) => {
      await context.addInitScript(countMicrophoneSeconds, COUNTER);
      let page = await openWithSound(context, site.origin, '?scene=1&tap=1');
      await s.waitForTap(page, 11025);
      await s.mouse.click(page, DOG_ICON.x, DOG_ICON.y, {button: 'right'});
      await waitBox(page, true);
      await page.keyboard.press('Alt+R');
      await s.waitForCanvas(page, 'the level bar to rise', levelShown);
      await s.shot(page, 'class-sound-recording');
      // The laugh has silences of its own: its end is where the page has had a second of the
      // silence after it, in the sound's own time (a busy machine can hold the page's frames back
      // for longer than those silences), and the bar is empty.
      const afterLaugh = (MIC_LEAD + s.wavSamples('RISATA.WAV').length) / 11025 + 1;
      await s.until('a second of the microphone after the laugh',
                    () => page.evaluate((t) => window.quorvelMicrophoneSeconds >= t, afterLaugh));
      await s.waitForCanvas(page, 'the level bar to fall', (rgba) => !levelShown(rgba));
      await page.keyboard.press('Alt+F');
      await s.waitForCanvas(page, 'the recording on offer', (rgba) => enabled(rgba, USA));
      await page.keyboard.press('Enter');
      await waitBox(page, false);
      const kept = await storedSound(page, 'CANE.WAV');
      assert.ok(kept && kept.length > 44 + 11025, 'CANE.WAV in the store');
      assert.strictEqual(kept.subarray(0, 4).toString(), 'RIFF');
      const samples = kept.subarray(44);
      const laugh = s.wavSamples('RISATA.WAV');
      assert.ok(Math.abs(samples.length - laugh.length) < 2500, `${samples.length} against ${laugh.length}`);
      assert.ok(Math.max(...samples.map((b) => Math.abs(b - 128))) <= 113, 'peaks under -1 dBFS');
      assert.ok(await clickPlays(page, samples), 'a click plays the class\'s sound');

      // After a reload the class's sound is still the one played.
      await page.close();
      page = await openWithSound(context, site.origin, '?scene=1&tap=1');
      await s.waitForTap(page, 11025);
      assert.ok(await clickPlays(page, samples), 'after a reload, the class\'s sound');

      // A long press opens the box; Originale brings back the site's sound.
      const hand = await s.finger(page);
      await hand.hold(DOG_ICON.x, DOG_ICON.y, () => waitBox(page, true));
      await page.keyboard.press('Alt+O');
      await waitBox(page, false);
      assert.strictEqual(await storedSound(page, 'CANE.WAV'), null, 'the store forgot CANE.WAV');
      assert.ok(await clickPlays(page, s.wavSamples('CANE.WAV')), 'the site\'s sound again');

      // A file chosen in the browser's picker.
      await chooseBell(page);
      await waitBox(page, false);
      const fromFile = await storedSound(page, 'CANE.WAV');
      assert.ok(fromFile && Math.abs(fromFile.length - 44 - 1.5 * 11025) < 300, `${fromFile && fromFile.length}`);
      assert.ok(await clickPlays(page, fromFile.subarray(44)), 'a click plays the chosen file');
      assert.deepStrictEqual(page.errors, []);
    });
  } finally {
    await browser.close();
    site.server.close();
  }
});

test('of a long file only its first seconds are taken: a WAV read in the page as its first 30 s alone, another format from its start',
     async () => {
  // Three minutes of a rising tone over noise at 48 kHz in 16-bit stereo, with a chunk of
  // its own before the data; the same file's first 30 s; and three minutes of Ogg Vorbis.
  const long = path.join(inputs, 'lungo.wav'), first = path.join(inputs, 'primi.wav');
  const ogg = path.join(inputs, 'lungo.ogg');
  execFileSync('sox', ['-n', '-r', '48000', '-c', '2', '-b', '16', long, 'synth', '180', 'sine',
                       '200-2000', 'whitenoise', 'remix', '1,2', '1,2', 'gain', '-12']);
  execFileSync('sox', [long, first, 'trim', '0', '30']);
  execFileSync('sox', [long, ogg]);
  // A LIST chunk before the data, as many editors write: the page passes over it.
  const withList = (file) => {
    const bytes = fs.readFileSync(file);
    const list = Buffer.concat([Buffer.from('LIST'), Buffer.from([6, 0, 0, 0]), Buffer.from('INFOab')]);
    const out = Buffer.concat([bytes.subarray(0, 36), list, bytes.subarray(36)]);
    out.writeUInt32LE(out.length - 8, 4);
    fs.writeFileSync(file, out);
  };
  withList(long);
  withList(first);
  const browser = await s.launch();
  const site = await s.serve();
  try {
    await s.withContext(browser, {viewport: {width: 1024, height: 768}}, async (context) => {
      const page = await openWithSound(context, site.origin, '?scene=1');
      const kept = {};
      for (const [what, file] of [['long', long], ['first', first], ['ogg', ogg]]) {
        await chooseFile(page, file);
        await waitBox(page, false);
        kept[what] = await storedSound(page, 'CANE.WAV');
      }
      assert.ok(kept.long.equals(kept.first), 'the long WAV as its first 30 s');
      // The effect as long as the preview buffer holds, and sounding throughout.
      for (const what of ['long', 'ogg']) {
        const samples = kept[what].subarray(44);
        assert.strictEqual(samples.length, s.PREVIEW_BUFFER_BYTES, what);
        assert.ok(samples.subarray(-11025).some((b) => Math.abs(b - 128) > 8), `${what} sounds to its end`);
      }
      assert.deepStrictEqual(page.errors, []);
    });
  } finally {
    await browser.close();
    site.server.close();
  }
});

test('with the microphone\'s permission refused the box says so and nothing records', async () => {
  const browser = await s.launch(['--use-fake-device-for-media-stream']);
  const site = await s.serve();
  try {
    await s.withContext(browser, {viewport: {width: 1024, height: 768}}, async (context) => {
      const page = await openWithSound(context, site.origin, '?scene=1');
      await s.mouse.click(page, DOG_ICON.x, DOG_ICON.y, {button: 'right'});
      await waitBox(page, true);
      const opened = region(await s.canvasPixels(page), STATUS);
      await page.keyboard.press('Alt+R');
      await s.shot(page, 'class-sound-refused');
      const said = await s.waitForCanvas(page, 'the box\'s message',
                                         (rgba) => region(rgba, STATUS).join() !== opened.join());
      assert.ok(!enabled(said, FERMA), 'Ferma is enabled: a recording started');
      assert.ok(!levelShown(said));
      assert.deepStrictEqual(page.errors, []);
    });
  } finally {
    await browser.close();
    site.server.close();
  }
});

test('with no room in the browser\'s storage the box says the sound lasts until the page closes, and it plays',
     async () => {
  const browser = await s.launch();
  const site = await s.serve();
  try {
    // What the bell becomes, where the storage has room.
    const bell = await s.withContext(browser, {viewport: {width: 1024, height: 768}}, async (context) => {
      const page = await openWithSound(context, site.origin, '?scene=1');
      await chooseBell(page);
      await waitBox(page, false);
      return (await storedSound(page, 'CANE.WAV')).subarray(44);
    });
    await s.withContext(browser, {viewport: {width: 1024, height: 768}}, async (context) => {
      // A storage that is full: every write to the store of sounds is refused.
      await context.addInitScript(() => {
        const put = IDBObjectStore.prototype.put;
        IDBObjectStore.prototype.put = function(...args) {
          if (this.name === 'sounds')
            throw new DOMException('the quota is used up', 'QuotaExceededError');
          return put.apply(this, args);
        };
      });
      const page = await openWithSound(context, site.origin, '?scene=1&tap=1');
      await chooseBell(page);
      await page.waitForSelector('#box', {state: 'visible', timeout: s.DEADLINE});
      const said = await page.evaluate(() => document.querySelector('#box .text').textContent);
      assert.strictEqual(said, 'Non c\'è spazio per salvare il suono: resterà solo fino alla chiusura della pagina.');
      await page.keyboard.press('Enter');
      await page.waitForSelector('#box', {state: 'hidden', timeout: s.DEADLINE});
      assert.strictEqual(await storedSound(page, 'CANE.WAV'), null);
      assert.ok(await clickPlays(page, bell), 'the bell plays for the session');
      assert.deepStrictEqual(page.errors, []);
    });
  } finally {
    await browser.close();
    site.server.close();
  }
});
