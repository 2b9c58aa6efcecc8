// SPDX-License-Identifier: GPL-3.0-or-later
// The sound a browser actually outputs, recorded after the sum of the page's nodes by a test's
// own AudioWorklet, and compared sample for sample with the mixer's stream (the page's tap).
'use strict';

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

// The recorder as a script for the page's head.
const PAGE_SCRIPT = `(${recordOutput})(${JSON.stringify(RECORDER)});`;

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
const FARTHEST = 8192;  // how far the stream may have moved at a departure

// Whether the output from frame k is the stream from sample i, over MATCH frames that are not all
// silent.
function matchesAt(output, tap, k, i) {
  if (i < 0 || i + MATCH > tap.length || k + MATCH > output.length)
    return false;
  let heard = false;
  for (let j = 0; j < MATCH; ++j) {
    if (output[k + j] !== level(tap[i + j]))
      return false;
    heard ||= tap[i + j] !== 128;
  }
  return heard;
}

// Follows the stream at the context's rate of 11025 Hz through the output, from the frame that
// plays its first sample. Returns how many frames were the stream in place, and every place where
// the output leaves it: the stream sample there and its time, how many frames then were not the
// stream (and whether all of them were silent), and how far the stream went on from where it
// would have been (skipped: positive; played late: negative). The output going on nowhere near
// the stream is the last departure.
function followExactly(output, tap) {
  // The place of the stream in the output: where it is first found whole, following it from the
  // first sound out (a departure early on shows as one).
  const first = output.findIndex((v) => v !== 0);
  let shift = null;  // stream sample = output frame + shift
  for (let k = first; k >= 0 && k < first + FARTHEST && shift === null; k += 128) {
    for (let i = 0; i < tap.length && shift === null; ++i) {
      if (matchesAt(output, tap, k, i))
        shift = i - k;
    }
  }
  const departures = [];
  let followed = 0;
  for (let k = first; shift !== null && k < output.length; ++k) {
    const i = k + shift;
    if (i >= tap.length)
      break;
    if (i >= 0 && output[k] === level(tap[i])) {
      ++followed;
      continue;
    }
    const departure = {sample: i, seconds: Number((i / 11025).toFixed(3)), frames: null,
                       silent: true, moved: null};
    departures.push(departure);
    // The nearest place where it goes on: the fewest frames off the stream, then the least move.
    for (let off = 0; off <= FARTHEST && departure.moved === null; ++off) {
      for (let d = 0; d <= FARTHEST && departure.moved === null; ++d) {
        for (const moved of d ? [d, -d] : [0]) {
          if (matchesAt(output, tap, k + off, k + off + shift + moved)) {
            Object.assign(departure, {frames: off, moved,
                                      silent: output.subarray(k, k + off).every((v) => v === 0)});
            break;
          }
        }
      }
    }
    if (departure.moved === null)
      break;
    shift += departure.moved;
    k += departure.frames - 1;
  }
  return {followed, departures};
}

module.exports = {PAGE_SCRIPT, readOutput, followExactly};
