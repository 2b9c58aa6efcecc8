// SPDX-License-Identifier: GPL-3.0-or-later
// The sound's engine: the device's buffers held by the mixer module (mixer_module.cpp) as its
// voices, the device's commands applied batch by batch, and the mixed stream stretched to the
// output's rate. It runs in the sound's worklet or, on a plain http address, where there is no
// worklet, beside a script node on the page's thread.
'use strict';

// Samples mixed at a time: the stream is never further ahead of what the output has taken.
const MIX_PERIOD = 32;
// The tap's blocks: every sample of the stream, in blocks of this many.
const TAP_BLOCK = 512;
const NO_VOICE = 0xFFFFFFFF;

// mixer: the mixer module's exports; rate: the mixer's; outRate: the output's; with tap, every
// block of the stream is reported too. report(message, transfer) tells the page
//   {applied: n, sample, voices: [[id, position, playing], ...]} as batch n takes effect, at
//     sample `sample` of the stream, with the state then of each buffer it touched;
//   {tap: block, frame} for each TAP_BLOCK samples mixed, frame being the output frame that
//     plays the block's first sample.
// A batch ({number, commands}) takes effect at the first sample not yet mixed when it comes, its
// commands together; they are [kind, id, a, b]: create (a: size), write (a: offset, b: bytes),
// play (a: looping), stop, position (a), release.
function createMixEngine(mixer, rate, outRate, tap, report) {
  mixer._initialize();
  const step = rate / outRate;
  const voices = new Map();  // the device's buffer id -> the mixer's voice
  const batches = [];
  let mixed = 0;             // samples of the stream mixed so far
  let period = null;         // the module's block of mixed samples, read where it lies
  const cursor = {samples: null, at: MIX_PERIOD};
  let block = tap ? new Uint8Array(TAP_BLOCK) : null;
  let tapped = 0;
  let blockFrame = 0;   // the output frame of the block's first sample
  let renderFrame = 0;  // the output frame of the block being rendered

  const heap = () => new Uint8Array(mixer.memory.buffer);

  function apply({number, commands}) {
    const touched = new Set();
    for (const [kind, id, a, b] of commands) {
      if (kind === 'create') {
        const voice = mixer.mixer_add(a) >>> 0;
        if (voice !== NO_VOICE)
          voices.set(id, voice);  // (a buffer the mixer's memory could not hold stays silent)
        continue;
      }
      const voice = voices.get(id);
      if (voice === undefined)
        continue;
      touched.add(id);
      if (kind === 'write') {
        heap().set(b, (mixer.mixer_samples(voice) >>> 0) + a);
      } else if (kind === 'play') {
        mixer.mixer_play(voice, a ? 1 : 0);
      } else if (kind === 'stop') {
        mixer.mixer_stop(voice);
      } else if (kind === 'position') {
        mixer.mixer_set_position(voice, a);
      } else if (kind === 'release') {
        mixer.mixer_remove(voice);
        voices.delete(id);
        touched.delete(id);
      }
    }
    const states = [...touched].map((id) => {
      const voice = voices.get(id);
      return [id, mixer.mixer_position(voice) >>> 0, mixer.mixer_playing(voice) === 1];
    });
    report({applied: number, sample: mixed, voices: states});
  }

  // The next period of the stream, in the module's block until the next. The block stays where
  // it is; the view is made again only when the memory has grown (which leaves it empty).
  function mixPeriod(i) {
    const at = mixer.mixer_mix(MIX_PERIOD) >>> 0;
    if (!period || period.byteLength === 0 || period.byteOffset !== at)
      period = new Uint8Array(mixer.memory.buffer, at, MIX_PERIOD);
    mixed += MIX_PERIOD;
    if (block) {
      if (tapped === 0)
        blockFrame = renderFrame + i;
      block.set(period, tapped);
      tapped += MIX_PERIOD;
      if (tapped === TAP_BLOCK) {
        report({tap: block, frame: blockFrame}, [block.buffer]);
        block = new Uint8Array(TAP_BLOCK);
        tapped = 0;
      }
    }
    return period;
  }

  return {
    receive(batch) {
      batches.push(batch);
    },
    // Fills the output's block, which the output plays from its frame `frame`, the batches that
    // have come taking effect first.
    render(out, frame = 0) {
      renderFrame = frame;
      if (batches.length)  // (an idle quantum makes no garbage for the audio thread to collect)
        batches.splice(0).forEach(apply);
      stretch(out, 0, cursor, step, MIX_PERIOD, mixPeriod);
    },
  };
}
