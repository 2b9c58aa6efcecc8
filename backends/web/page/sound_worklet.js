// SPDX-License-Identifier: GPL-3.0-or-later
// The page's sound worklet (quorvel_worklet.js, with sound_steps.js and mix_engine.js before
// it): the processor that mixes and plays every buffer of the program's sound device, and the one
// that hands the class-sound box the microphone's samples.
'use strict';

// The microphone's samples go to the page in chunks of this many.
const CAPTURE_CHUNK = 1024;

// processorOptions: {mixer: the mixer module's bytes, rate: the mixer's, tap, batches: those the
// page had before the worklet was there, which the stream begins with}. Later batches come
// through the port; the engine's reports go back through it, the first message being
// {clock: the output frame at which the stream's first sample plays}, sent again whenever the
// output skips quanta (a busy machine's audio thread can): the frame it would have played at,
// had the output played every frame since.
registerProcessor('quorvel-mix', class extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const {mixer, rate, tap, batches} = options.processorOptions;
    const instance = new WebAssembly.Instance(new WebAssembly.Module(mixer), {});
    this.engine = createMixEngine(instance.exports, rate, sampleRate, tap,
                                  (message, transfer) => this.port.postMessage(message, transfer));
    for (const batch of batches)
      this.engine.receive(batch);
    this.port.onmessage = (e) => this.engine.receive(e.data);
    this.zero = null;
    this.played = 0;  // output frames
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    if (currentFrame - this.played !== this.zero) {
      this.zero = currentFrame - this.played;
      this.port.postMessage({clock: this.zero});
    }
    this.played += out.length;
    this.engine.render(out, currentFrame);
    return true;
  }
});

// The microphone's levels as the program's samples, CAPTURE_CHUNK at a time.
registerProcessor('quorvel-capture', class extends AudioWorkletProcessor {
  constructor() {
    super();
    this.chunk = new Float32Array(CAPTURE_CHUNK);
    this.filled = 0;
  }

  process(inputs) {
    const input = inputs[0][0];
    for (let i = 0; input && i < input.length; ++i) {
      this.chunk[this.filled++] = input[i];
      if (this.filled === CAPTURE_CHUNK) {
        const bytes = capturedBytes(this.chunk);
        this.port.postMessage(bytes, [bytes.buffer]);
        this.filled = 0;
      }
    }
    return true;
  }
});
