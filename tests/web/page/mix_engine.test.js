// SPDX-License-Identifier: GPL-3.0-or-later
// The page's sound engine with the mixer module the site ships: its stream is byte for byte the
// framework's mixer's as the desktop runs it (web_reference mix), given the same commands at the
// samples at which the engine reports it applied them, at the mixer's rate and stretched to the
// browser's; a batch takes effect at the first sample not yet mixed when it comes. Skipped
// (exit 77) without the site (scripts/build-web) or the reference program.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const {execFileSync} = require('node:child_process');
const {loadPageModule} = require('./load_page_module');

const SITE = process.env.QUORVEL_WEB_SITE || path.join(__dirname, '../../../build-web/site');
const REFERENCE = process.env.QUORVEL_WEB_REFERENCE || '';
const MIXER = path.join(SITE, 'quorvel_mixer.wasm');
if (!fs.existsSync(MIXER) || !fs.existsSync(REFERENCE)) {
  console.log(`skipped: missing ${fs.existsSync(MIXER) ? 'web_reference' : MIXER}`);
  process.exit(77);
}

const {createMixEngine, SAMPLE_LEVELS} =
    loadPageModule(['sound_steps', 'mix_engine'], ['createMixEngine', 'SAMPLE_LEVELS']);
const RATE = 11025;
const plain = (value) => JSON.parse(JSON.stringify(value));  // out of the module's own realm
const QUANTUM = 128;

// An engine on a fresh instance of the module, with what it reports.
function engine(outRate) {
  const {exports} = new WebAssembly.Instance(new WebAssembly.Module(fs.readFileSync(MIXER)), {});
  const reports = {tap: [], tapFrames: [], applied: []};
  const made = createMixEngine(exports, RATE, outRate, true, (message) => {
    if (message.tap) {
      reports.tap.push(...message.tap);
      reports.tapFrames.push(message.frame);
    } else
      reports.applied.push(message);
  });
  return {...made, reports};
}

// Six buffers of random bytes and sixty changes at random samples over three seconds: each
// change [sample, kind, buffer, a, b] as the device sends them (b: the bytes written).
function scenario() {
  let seed = 12345;
  const next = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  const bytes = (n) => Uint8Array.from({length: n}, () => next(256));
  const sizes = [300, 1, 5000, 65798, 12000, 777];
  const start = sizes.flatMap((size, id) => [[0, 'create', id, size], [0, 'write', id, 0, bytes(size)]]);
  const changes = [];
  for (let k = 0; k < 60; ++k) {
    const id = next(sizes.length), size = sizes[id];
    const kinds = ['play', 'play', 'play', 'stop', 'position', 'write'];
    const kind = kinds[next(kinds.length)];
    const sample = 1 + next(3 * RATE);
    if (kind === 'play')
      changes.push([sample, kind, id, next(2)]);
    else if (kind === 'position')
      changes.push([sample, kind, id, next(size + 10)]);
    else if (kind === 'write') {
      const offset = next(size);
      changes.push([sample, kind, id, offset, bytes(Math.min(size - offset, 1 + next(400)))]);
    } else
      changes.push([sample, kind, id]);
  }
  changes.sort((x, y) => x[0] - y[0]);
  return [...start, ...changes, [3 * RATE + 1, 'release', 2]];
}

// What the desktop's mixer makes of the changes over `total` samples.
function desktopStream(changes, total) {
  const hex = (b) => Buffer.from(b).toString('hex');
  const lines = [];
  let mixed = 0;
  for (const [sample, kind, id, a, b] of changes) {
    if (sample > mixed)
      lines.push(`mix ${sample - mixed}`);
    mixed = Math.max(mixed, sample);
    const line = {create: `add ${a}`, write: `write ${id} ${a} ${b && hex(b)}`,
                  play: `play ${id} ${a}`, stop: `stop ${id}`, position: `position ${id} ${a}`,
                  release: `remove ${id}`}[kind];
    lines.push(line);
  }
  lines.push(`mix ${total - mixed}`);
  return execFileSync(REFERENCE, ['mix'], {input: lines.join('\n') + '\n',
                                           maxBuffer: 16 * total});
}

// The changes as batches, one for each sample that has changes.
function batches(changes) {
  const all = [];
  for (const [sample, kind, id, a, b] of changes) {
    if (!all.length || all[all.length - 1].sample !== sample)
      all.push({number: all.length + 1, sample, commands: []});
    all[all.length - 1].commands.push([kind, id, a, b]);
  }
  return all;
}

const TOTAL = 66 * 512;

for (const outRate of [RATE, 48000]) {
  test(`the stream is the desktop mixer's, byte for byte, at an output of ${outRate} Hz`, () => {
    const e = engine(outRate);
    const sent = batches(scenario());
    const step = RATE / outRate;
    const output = [];
    // Each batch sent once the output has reached its sample, between blocks of many sizes.
    const sizes = [128, 128, 37, 500, 1];
    for (let k = 0, n = 0; e.reports.tap.length < TOTAL; ++n) {
      for (; k < sent.length && sent[k].sample <= output.length * step; ++k)
        e.receive({number: sent[k].number, commands: sent[k].commands});
      const out = new Float32Array(sizes[n % sizes.length]);
      e.render(out, output.length);
      output.push(...out);
    }
    // As the desktop's mixer has it with each batch where the engine applied it.
    const applied = new Map(e.reports.applied.map((r) => [r.applied, r.sample]));
    assert.strictEqual(applied.size, sent.length, 'every batch applied');
    const changes = sent.flatMap((b) => b.commands.map((c) => [applied.get(b.number), ...c]));
    const desktop = desktopStream(changes, TOTAL);
    const stream = Buffer.from(e.reports.tap.slice(0, TOTAL));
    assert.strictEqual(desktop.length, TOTAL);
    assert.ok(stream.equals(desktop), `the first difference at ${stream.findIndex((v, i) => v !== desktop[i])}`);
    // Each batch no later than the period after the output reached its sample.
    for (const b of sent)
      assert.ok(applied.get(b.number) >= b.sample &&
                applied.get(b.number) <= b.sample + 500 * step + 32 + 1, `batch ${b.number}`);
    // Each output frame holds the stream's sample that it has reached.
    for (let k = 0; k * step < e.reports.tap.length && k < output.length; ++k) {
      const place = k * step, i = Math.floor(place);
      const held = [i, i - 1].filter((j) => j >= 0 && (j === i || place - i < 1e-6));
      assert.ok(held.some((j) => output[k] === SAMPLE_LEVELS[e.reports.tap[j]]), `frame ${k}`);
    }
    // Each tap block stamped with the output frame that plays its first sample.
    e.reports.tapFrames.forEach((frame, j) => {
      assert.ok(Math.abs(frame - j * 512 / step) <= 1, `block ${j} at frame ${frame}`);
    });
  });
}

test('a batch takes effect at the first sample not yet mixed, its commands together', () => {
  const e = engine(RATE);
  e.receive({number: 1, commands: [['create', 7, 4], ['write', 7, 0, Uint8Array.of(1, 2, 3, 4)]]});
  const out = new Float32Array(QUANTUM);
  for (let q = 0; q < 10; ++q)
    e.render(out);
  e.receive({number: 2, commands: [['position', 7, 2], ['play', 7, 1]]});
  e.render(out);
  assert.deepStrictEqual(plain(e.reports.applied[1]),
                         {applied: 2, sample: 10 * QUANTUM, voices: [[7, 2, true]]});
  assert.strictEqual(out[0], SAMPLE_LEVELS[3]);
  assert.strictEqual(out[3], SAMPLE_LEVELS[2]);  // looping: 3, 4, 1, 2
  // Commands for a buffer the engine does not hold change nothing.
  e.receive({number: 3, commands: [['play', 8, 1], ['stop', 7]]});
  e.render(out);
  assert.deepStrictEqual(plain(e.reports.applied[2].voices), [[7, 2 + QUANTUM % 4, false]]);
  assert.ok(out.every((v) => v === 0));
});
