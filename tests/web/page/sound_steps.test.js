// SPDX-License-Identifier: GPL-3.0-or-later
// The page's steps between the mixer's samples and the output's levels: the stretch to the
// output's rate sample by sample, the node's buffer for each rate, and the conversions both ways.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert');
const {loadPageModule} = require('./load_page_module');

const {SAMPLE_LEVELS, levelsOf, capturedBytes, nodeFrames, stretch, loopPeriod} =
    loadPageModule('sound_steps', ['SAMPLE_LEVELS', 'levelsOf', 'capturedBytes', 'nodeFrames',
                                   'stretch', 'loopPeriod']);

const MIXER_RATE = 11025;
const FRAMES = 512;

// A stream of periods numbered so that every sample says where it is: sample k of the stream is
// k modulo 251 (the period's length is not a multiple of it).
const streamSample = (k) => k % 251;
function periods() {
  let next = 0;
  return () => Uint8Array.from({length: FRAMES}, () => streamSample(next++));
}

// The output of `total` frames in callbacks of `size`, from a stream that starts at a period's
// boundary, as the page's node fills it.
function stretched(step, total, size) {
  const cursor = {samples: null, at: FRAMES};
  const period = periods();
  const out = new Float32Array(total);
  for (let from = 0; from < total; from += size) {
    const block = out.subarray(from, Math.min(total, from + size));
    assert.strictEqual(stretch(block, 0, cursor, step, FRAMES, period), block.length);
  }
  return out;
}

test('each output frame holds the stream sample it has reached, at every rate', () => {
  // Where the step is a power of two's fraction the position adds up exactly; elsewhere (48 kHz
  // gives 147/640) the sum may round a frame that lies on a sample just below it.
  for (const [rate, exact] of [[MIXER_RATE, true], [22050, true], [44100, true], [88200, true],
                               [48000, false], [96000, false]]) {
    const step = MIXER_RATE / rate;
    const total = Math.ceil(5 * FRAMES / step);
    const out = stretched(step, total, 128);
    const positions = Array.from({length: MIXER_RATE}, (_, k) => SAMPLE_LEVELS[streamSample(k)]);
    let previous = 0;
    for (let i = 0; i < total; ++i) {
      const reached = Math.floor(i * step);
      const sample = [reached, reached - 1].find((k) => k >= 0 && positions[k] === out[i]);
      assert.ok(sample === reached || (!exact && sample === reached - 1 && reached === i * step),
                `${rate} Hz, frame ${i}: ${out[i]} for sample ${reached}`);
      assert.ok(sample >= previous, `${rate} Hz, frame ${i} goes back in the stream`);
      previous = sample;
    }
  }
});

test('at the mixer\'s own rate the output is the stream itself', () => {
  const out = stretched(1, 3 * FRAMES, 256);
  assert.deepStrictEqual(Array.from(out), Array.from({length: 3 * FRAMES},
                                                     (_, k) => SAMPLE_LEVELS[streamSample(k)]));
});

test('the output does not depend on how the callbacks cut it', () => {
  const step = MIXER_RATE / 48000;
  const whole = stretched(step, 9000, 9000);
  for (const size of [128, 1000, 4096])
    assert.deepStrictEqual(stretched(step, 9000, size), whole, `callbacks of ${size}`);
});

test('a period refused stops the stretch where it would have begun', () => {
  const cursor = {samples: new Uint8Array(FRAMES).fill(200), at: FRAMES - 2};
  const out = new Float32Array(8).fill(9);
  const asked = [];
  const stopped = stretch(out, 0, cursor, 0.5, FRAMES, (i) => (asked.push(i), null));
  assert.strictEqual(stopped, 4);  // at = 510, 510.5, 511, 511.5: then the boundary
  assert.deepStrictEqual(asked, [4]);
  assert.deepStrictEqual(Array.from(out), [...Array(4).fill(SAMPLE_LEVELS[200]), 9, 9, 9, 9]);
  assert.strictEqual(cursor.at, FRAMES);  // where it stopped: the next call asks again
});

test('no period being played is silence until the next one', () => {
  const cursor = {samples: null, at: FRAMES - 1.5};
  const out = new Float32Array(3).fill(9);
  stretch(out, 0, cursor, 1, FRAMES, () => new Uint8Array(FRAMES).fill(255));
  assert.deepStrictEqual(Array.from(out), [0, 0, SAMPLE_LEVELS[255]]);
});

test('the node\'s buffer holds one period at the output\'s rate', () => {
  const cases = [[MIXER_RATE, 512], [22050, 1024], [44100, 2048], [48000, 4096], [96000, 8192],
                 [384000, 16384], [768000, 16384]];
  for (const [rate, size] of cases)
    assert.strictEqual(nodeFrames(FRAMES, MIXER_RATE / rate), size, `${rate} Hz`);
  assert.strictEqual(nodeFrames(100, 1), 256);  // never below 256
});

test('the 8-bit samples become levels from -1 to just under 1, and back', () => {
  assert.deepStrictEqual(Array.from(levelsOf(Uint8Array.of(0, 64, 128, 192, 255))),
                         [-1, -0.5, 0, 0.5, 127 / 128]);
  const into = new Float32Array(2);
  assert.strictEqual(levelsOf(Uint8Array.of(128, 0), into), into);
  // The microphone's levels: silence is 128, the full swing 1 to 255, and beyond it clipped
  // (never 0, which the program's files never hold).
  assert.deepStrictEqual(Array.from(capturedBytes(Float32Array.of(0, 1, -1, 2, -2, 0.5, -0.5))),
                         [128, 255, 1, 255, 1, 192, 65]);
});

test('a loop\'s period wraps at the loop\'s end', () => {
  const loop = Uint8Array.of(1, 2, 3, 4, 5);
  assert.deepStrictEqual(Array.from(loopPeriod(loop, 3, 6)), [4, 5, 1, 2, 3, 4]);
  assert.deepStrictEqual(Array.from(loopPeriod(loop, 12, 2)), [3, 4]);
});
