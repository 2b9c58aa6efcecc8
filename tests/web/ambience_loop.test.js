// SPDX-License-Identifier: GPL-3.0-or-later
// While the ambience plays alone the page plays its loop with a native node and runs no callback
// of its sound node; across every hand-over (idle, a preview, idle, the score, idle, a preview
// picked while the sound is held) the sound the browser actually outputs, recorded after the sum
// of the page's nodes, is the mixer's stream sample for sample (but for the few render quanta
// of silence the browser puts in where the page is late), and that stream is the ambience
// looping with no gap or repeat and each preview from its first sample. In Chromium with its
// own autoplay policy: a real click starts the sound, and the page's state is read through CDP
// with userGesture false.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert');
const s = require('./support');

const shared = s.browserAndSite({ownAutoplay: true});

const RECORDER = `registerProcessor('quorvel-recorder', class extends AudioWorkletProcessor {
  process(inputs) {
    const channel = inputs[0][0];
    this.port.postMessage(channel ? channel.slice() : new Float32Array(128));
    return true;
  }
});`;

// Everything the page connects to the output goes through one bus, which a recorder of every
// render quantum hears after the sum; the context is kept for the test to hold the sound.
function recordOutput(code) {
  window.quorvelRecorded = [];
  const connect = AudioNode.prototype.connect;
  const buses = new Map();
  AudioNode.prototype.connect = function(target, ...rest) {
    if (!(target instanceof AudioDestinationNode))
      return connect.call(this, target, ...rest);
    let bus = buses.get(target);
    if (!bus) {
      const context = target.context;
      bus = context.createGain();
      buses.set(target, bus);
      connect.call(bus, target);
      window.quorvelOutputContext = context;
      const url = URL.createObjectURL(new Blob([code], {type: 'text/javascript'}));
      context.audioWorklet.addModule(url).then(() => {
        const recorder = new AudioWorkletNode(context, 'quorvel-recorder');
        recorder.port.onmessage = (e) => window.quorvelRecorded.push(e.data);
        connect.call(bus, recorder);
        connect.call(recorder, target);
        window.quorvelRecorderReady = true;
      });
    }
    return connect.call(this, bus, ...rest);
  };
}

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

async function readOutput(read) {
  const bytes = await bytesOf(read, `(() => {
    const quanta = window.quorvelRecorded, all = new Float32Array(quanta.length * 128);
    quanta.forEach((q, i) => all.set(q, i * 128));
    return new Uint8Array(all.buffer);
  })()`);
  return new Float32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4);
}

// Waits until a second of the stream has gone out with no callback of the sound node: the loop
// plays alone. Returns the tap's length then.
async function quiet(read) {
  let length = 0;
  await s.until('a second of the ambience with no callback', async () => {
    const [calls, from] = await read(`[window.quorvelSoundCallbacks, ${TAP_LENGTH}]`);
    await read.until('a second more of sound', `${TAP_LENGTH} >= ${from + 11025}`);
    length = await read(TAP_LENGTH);
    return await read('window.quorvelSoundCallbacks') === calls;
  });
  return length;
}

// The block from which the tap over [from, to) is the looping ambience with the preview mixed
// once from its first sample; -1 when there is none.
function previewFrom(tap, ambience, preview, from, to) {
  for (let b = Math.ceil(from / 512) * 512; b < to; b += 512) {
    let i = from;
    while (i < to && tap[i] === s.mixed(ambience, preview, b, i))
      ++i;
    if (i === to)
      return b;
  }
  return -1;
}

// The script node's output is made by the page on the browser's main thread: where the page
// runs late (a busy machine) the browser puts a render quantum of silence in and plays the rest
// that much later. The output may hold that many of these silent quanta for each render quantum
// it plays; anywhere else it must be the stream. (A node that makes its output on the audio
// thread has none of them.)
const LATE_QUANTA_ALLOWED = 1 / 20;

// Follows the stream in the output from the frame that plays its first sample, each mixer sample
// lasting 1 / step frames: every frame must be the stream at its place, held by the script
// node or, at the browser's own rate, interpolated by the loop node, or be in a silent render
// quantum the browser put in, after which the stream goes on that much later. What it found
// (frames of each kind, silent quanta as gaps), and the frame where the output leaves the
// stream (left, with the stream's sample there), null where it never does.
function follow(output, tap, step, from) {
  const level = (i) => (tap[i] - 128) / 128;
  const kinds = {held: 0, interpolated: 0, gaps: 0, left: null};
  let at = from;
  for (let k = Math.max(0, from); k < output.length; ++k) {
    const place = (k - at) * step, i = Math.floor(place);
    if (i + 1 >= tap.length)
      break;
    const v = output[k];
    // (The held sample may be the one before, where the node's sum of steps falls short.)
    if (Math.abs(v - level(i)) < 1e-6 || (place - i < 1e-6 && Math.abs(v - level(i - 1)) < 1e-6)) {
      ++kinds.held;
    } else if (Math.abs(v - (level(i) + (place - i) * (level(i + 1) - level(i)))) < 1e-3) {
      ++kinds.interpolated;
    } else {
      // A gap begins at the first of the silent frames before (the stream may be silent too).
      let gap = k;
      while (gap > k - 127 && output[gap - 1] === 0)
        --gap;
      if (!output.subarray(gap, gap + 128).every((w) => w === 0))
        return {...kinds, left: k, sample: i};
      ++kinds.gaps;
      at += 128;
      k = gap + 127;
    }
  }
  return kinds;
}

// Checks that the browser left no more of the output silent than it may where the page is late;
// the page's own count of its late callbacks is shown beside, for whoever reads a failure.
async function fewSilentQuanta(kinds, read) {
  const quanta = (kinds.held + kinds.interpolated) / 128;
  const late = await read('window.quorvelSoundDropouts');
  assert.ok(kinds.gaps <= Math.ceil(quanta * LATE_QUANTA_ALLOWED),
            `${kinds.gaps} silent quanta in ${Math.round(quanta)} played (the page counted ` +
            `${late} late)`);
}

const cell = (effect) => ({x: 62 + 33 * (effect % 5) + 16, y: 146 + 33 * Math.floor(effect / 5) + 16});
const LISTEN = {x: 30, y: 35}, STOP = {x: 88, y: 35};

// Opens the page with its output recorded and starts the sound with a click on the overlay.
async function openAndStart(context, query) {
  await context.addInitScript(recordOutput, RECORDER);
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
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

test('only the ambience: no callback runs, and the output is the mixer\'s stream across every hand-over',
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

         await quiet(read);
         const lionClicked = await read(TAP_LENGTH);
         await s.mouse.click(page, cell(3).x, cell(3).y);
         await read.until('the lion', `${TAP_LENGTH} > ${lionClicked + 8192}`);
         await quiet(read);

         // The dog into slot 0 (its preview plays), the score played and stopped.
         const dogClicked = await read(TAP_LENGTH);
         await s.mouse.click(page, cell(1).x, cell(1).y);
         await s.mouse.doubleClick(page, 400, 140);
         await s.settle(page);
         await s.mouse.click(page, LISTEN.x, LISTEN.y);
         const listened = await read(TAP_LENGTH);
         await read.until('two seconds of the score', `${TAP_LENGTH} > ${listened + 2 * 11025}`);
         await s.mouse.click(page, STOP.x, STOP.y);
         const stopped = await quiet(read);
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
         assert.ok(previewFrom(tap, ambience, lion, 0, dogClicked) >= lionClicked,
                   'the ambience looping, the lion from its first sample');
         assert.ok(previewFrom(tap, ambience, cat, stopped, tap.length) >= catClicked,
                   'the ambience going on in step after the score, the cat from its first sample');

         // The output begins with silence, then goes out as the stream, to what it has played.
         const from = output.findIndex((v) => v !== 0) - tap.findIndex((v) => v !== 128);
         const kinds = follow(output, tap, 1, from);
         assert.strictEqual(kinds.left, null, 'the output is the stream, every sample in place: ' +
                                              JSON.stringify(kinds));
         assert.ok(kinds.held > catClicked + cat.length, 'the output heard past the cat');
         await fewSilentQuanta(kinds, read);
         assert.deepStrictEqual(page.errors, []);
       });
     });

// At the browser's own rate the mixer's samples are stretched: the script node holds each one
// for its frames, the loop node interpolates between them, at the stream's pitch, level and
// place.
test('at the browser\'s own rate the loop plays the stream at its pitch and level', async () => {
  await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
    await context.addInitScript(s.refuseMixerRate);
    const {page, read} = await openAndStart(context, '?scene=1&tap=1');
    const outRate = await read('window.quorvelOutputContext.sampleRate');
    assert.notStrictEqual(outRate, 11025);
    await quiet(read);
    const lionClicked = await read(TAP_LENGTH);
    await s.mouse.click(page, cell(3).x, cell(3).y);
    await read.until('the lion', `${TAP_LENGTH} > ${lionClicked + 8192}`);
    await quiet(read);

    const tap = await readTap(read);
    const output = await readOutput(read);
    const step = 11025 / outRate;
    // The frame that plays the stream's first sample, from the first one heard.
    const heard = tap.findIndex((v) => v !== 128);
    const near = output.findIndex((v) => v !== 0) - Math.ceil(heard / step);
    // Of the starts, the one the output follows farthest.
    const farther = (a, b) => (a.left === null || (b.left !== null && a.left >= b.left) ? a : b);
    const kinds = [near - 1, near, near + 1].map((from) => follow(output, tap, step, from))
                      .reduce(farther);
    assert.strictEqual(kinds.left, null, 'every frame is the stream, held or interpolated, in ' +
                                         `place: ${JSON.stringify(kinds)}`);
    assert.ok(kinds.interpolated > outRate, `the loop heard (${JSON.stringify(kinds)})`);
    assert.ok(kinds.held > outRate, `the script node heard (${JSON.stringify(kinds)})`);
    await fewSilentQuanta(kinds, read);
    assert.deepStrictEqual(page.errors, []);
  });
});
