// SPDX-License-Identifier: GPL-3.0-or-later
// The sound a browser actually outputs, recorded after the sum of the page's nodes by a test's
// own AudioWorklet, and compared sample for sample with the mixer's stream (the page's tap).
'use strict';

const s = require('./support');

const RECORDER = `registerProcessor('quorvel-recorder', class extends AudioWorkletProcessor {
  process(inputs) {
    const channel = inputs[0][0];
    this.port.postMessage(channel ? channel.slice() : new Float32Array(128));
    return true;
  }
});`;

// Run first in the page: everything it connects to the output goes through one bus, which the
// recorder hears after the sum, every render quantum; quorvelScriptNode tells that the page
// made a script node.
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
  const scriptNode = BaseAudioContext.prototype.createScriptProcessor;
  if (scriptNode) {
    BaseAudioContext.prototype.createScriptProcessor = function(...args) {
      window.quorvelScriptNode = true;
      return scriptNode.apply(this, args);
    };
  }
}

// The recorder as a script for the page's head; with ownRate, the browser refuses the mixer's
// rate and plays at its own.
const pageScript = ({ownRate = false} = {}) =>
  `${ownRate ? `(${s.refuseMixerRate})();` : ''}(${recordOutput})(${JSON.stringify(RECORDER)});`;

// The recorded output so far, read with the driver's read(expression).
async function readOutput(read) {
  const base64 = await read(`(() => {
    const quanta = window.quorvelRecorded, all = new Float32Array(quanta.length * 128);
    quanta.forEach((q, i) => all.set(q, i * 128));
    const bytes = new Uint8Array(all.buffer);
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000)
      s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  })()`);
  const bytes = Buffer.from(base64, 'base64');
  return new Float32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4);
}

const level = (sample) => (sample - 128) / 128;
const MATCH = 1024;  // output frames that place the stream again after a departure
const FIRST_MATCH = 256;  // output frames that place the stream's beginning
const FARTHEST = 8192;  // how far the stream may have moved at a departure, in frames

// The output frames go out at the context's rate, each mixer sample held for 1 / step of them:
// an alignment places frame k at stream sample `sample + (k - frame) * step`.
const placeOf = (at, k, step) => at.sample + (k - at.frame) * step;

// Whether frame k is the stream at its place: the sample held there (or, at another rate, the
// one before, where the sum of the steps falls a hair short of the next).
function fits(output, tap, at, k, step) {
  const place = placeOf(at, k, step), i = Math.floor(place + 1e-9);
  if (i < 0 || i >= tap.length)
    return false;
  return output[k] === level(tap[i]) ||
      (step !== 1 && i > 0 && place - i < 1e-6 && output[k] === level(tap[i - 1]));
}

// Whether the output from frame k is the stream from sample i, over frames not all silent.
function matchesAt(output, tap, k, i, step, frames = MATCH) {
  if (i < 0 || k + frames > output.length || i + frames * step > tap.length)
    return false;
  const at = {frame: k, sample: i};
  let heard = false;
  for (let j = 0; j < frames; ++j) {
    if (!fits(output, tap, at, k + j, step))
      return false;
    heard ||= output[k + j] !== 0;
  }
  return heard;
}

// Follows the stream through the output, from the frame that plays its first sample, at a step
// of 11025 Hz over the context's rate. Returns how many frames were the stream in place, and
// every place where the output leaves it: the stream sample there and its time, how many frames
// then were not the stream (and whether all of them were silent), and how many samples the stream
// went on from where it would have been (skipped: positive; played late: negative). The output
// going on nowhere near the stream is the last departure.
function followExactly(output, tap, step = 1) {
  // The frame that plays the stream's first sample: the nearest to the first sound out at which
  // the stream is found whole, soon after it (a departure early on shows as one).
  const first = output.findIndex((v) => v !== 0);
  let at = null;
  for (let d = 0; d <= FARTHEST && at === null; ++d) {
    for (const frame of d ? [first - d, first + d] : [first]) {
      for (let k = Math.max(first, frame); k < first + FARTHEST && at === null; k += 128) {
        if (matchesAt(output, tap, k, (k - frame) * step, step, FIRST_MATCH))
          at = {frame, sample: 0};
      }
      if (at)
        break;
    }
  }
  const departures = [];
  if (at === null)
    departures.push({sample: 0, seconds: 0, frames: null, silent: null, moved: null});
  let followed = 0;
  for (let k = first; at !== null && k < output.length; ++k) {
    const place = placeOf(at, k, step);
    if (place + 1 >= tap.length)
      break;
    if (fits(output, tap, at, k, step)) {
      ++followed;
      continue;
    }
    const i = Math.max(0, Math.floor(place));
    const departure = {sample: i, seconds: Number((i / 11025).toFixed(3)), frames: null,
                       silent: null, moved: null};
    departures.push(departure);
    // The nearest place where it goes on: the fewest frames off the stream, then the least move.
    const reach = Math.ceil(FARTHEST * step);
    for (let off = 0; off <= FARTHEST && departure.moved === null; ++off) {
      const expected = Math.floor(placeOf(at, k + off, step));
      for (let d = 0; d <= reach && departure.moved === null; ++d) {
        for (const moved of d ? [d, -d] : [0]) {
          if (matchesAt(output, tap, k + off, expected + moved, step)) {
            Object.assign(departure, {frames: off, moved,
                                      silent: output.subarray(k, k + off).every((v) => v === 0)});
            at = {frame: k + off, sample: expected + moved};
            break;
          }
        }
      }
    }
    if (departure.moved === null)
      break;
    k += departure.frames - 1;
  }
  return {followed, departures};
}

module.exports = {RECORDER, recordOutput, pageScript, readOutput, followExactly};
