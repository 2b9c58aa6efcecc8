// SPDX-License-Identifier: GPL-3.0-or-later
// The sound: the program's sound device on the page's side. Its commands go to the engine
// (mix_engine.js) in the sound's worklet, which mixes and plays every buffer, held behind the
// start overlay until the browser lets it play; the page keeps its own copy of each buffer's
// state for the program's audio clock.
'use strict';

const WORKLET = 'quorvel_worklet.js';
const MIXER = 'quorvel_mixer.wasm';
// The script node's buffer holds this many of the mixer's samples, stretched to the output's rate.
const SCRIPT_NODE_SAMPLES = 512;

// The audio context at the mixer's rate, or at the browser's own where it refuses that one;
// null where there is none.
function makeAudioContext(rate) {
  try {
    return new AudioContext({sampleRate: rate});
  } catch (e) {
    try {
      return new AudioContext();
    } catch (e2) {
      return null;
    }
  }
}

// A buffer's position at sample `sample` of the stream, from its state as of sample `anchor`:
// the mixer's own rule (sound_mixer.h), a buffer played once holding at its end.
function positionAt(state, sample) {
  if (!state.playing || sample <= state.anchor)
    return state.position;
  const reached = state.position + (sample - state.anchor);
  return state.looping ? reached % state.size : Math.min(reached, state.size);
}

// The state moved on to sample `sample`, to be changed there.
function settle(state, sample) {
  state.position = positionAt(state, sample);
  state.playing = state.playing && (state.looping || state.position < state.size);
  state.anchor = Math.max(state.anchor, sample);
}

// How far the output's timestamp may stray beyond the delay the context reports and still be
// believed: some contexts' are hundreds of milliseconds off, ahead of what has been rendered or
// far behind it, and stay so.
const STAMP_SLACK = 0.1;

// The context's time of the sample heard at `now` (the page's performance.now()): the output's
// timestamp moved on (or back) to now, where it lies near the context's own reckoning;
// otherwise that reckoning, the frames the worklet has rendered (the context's currentTime) less
// the output's delay as the context reports it. Where the output's latency may not be asked
// (`askLatency` false), the frames rendered less the context's own delay.
function heardTime(context, now, askLatency = true) {
  const delay = (context.baseLatency || 0) + (askLatency ? context.outputLatency || 0 : 0);
  const reckoned = Math.max(0, context.currentTime - delay);
  const stamp = askLatency && context.getOutputTimestamp ? context.getOutputTimestamp() : null;
  if (!stamp || !(stamp.contextTime > 0))
    return reckoned;
  const heard = stamp.contextTime + (now - stamp.performanceTime) / 1000;
  const behind = context.currentTime - heard;
  if (behind < -STAMP_SLACK || behind > delay + STAMP_SLACK)
    return reckoned;
  return Math.max(0, Math.min(heard, context.currentTime));
}

// Firefox asks the sound server for the output's latency (for outputLatency and
// getOutputTimestamp alike) the first time it is read while the sound plays, holding its audio
// graph's lock meanwhile; where the server is at that moment waiting on the graph for the next
// samples, each waits on the other and the page hangs for good (seen with a busy PulseAudio).
// Firefox is never asked: the sound heard is reckoned from the frames rendered.
function latencyAskable(userAgent) {
  return !/\bFirefox\//.test(userAgent);
}

// Where the browser holds the sound until a gesture, the overlay covers the page, with the
// focus, until the sound actually runs. The browser counts a gesture only at some events (a
// finger's or a pointer's release, a click, a key), so each of them tries again; the one on
// the overlay (or a key while it shows) is the overlay's, not the program's.
const SOUND_GESTURES = ['pointerup', 'touchend', 'click', 'keydown'];
// A browser with no sound device to play on (Firefox without a sound server) never starts the
// output, not even after a gesture it lets play: this long after such a gesture the overlay
// gives the page to the program, which runs silent, as where there is no sound at all. (Should
// the output start after all, it plays from then on.)
const SOUND_START_MS = 3000;

// tap: whether the page keeps the mixer's stream for tests (?tap=1); silent(): the page has no
// way to play on a secure address.
//
// The commands of one of the program's handlers go together as one batch, at its end; the
// engine applies a batch at the first sample it has not mixed yet and reports that sample, the
// batch's stamp, with the state then of every buffer it touched. Until the report the page
// reckons the batch at the sample its own clock says the output has reached. (That clock runs
// ahead of the worklet's mix, by tens of milliseconds in Chromium: a batch held for a sample of
// the page's own would be heard that much later.)
function createSound({overlay, tap, silent}) {
  // {context, node, send(batch), zero: the output frame that the stream's first sample played at,
  // or would have, counted back from the frames played since; a quantum the output skipped
  // moves it on}
  let output = null;
  let held = false;   // commands wait for the output (made after the first frame)
  let mixerBytes = null;
  const waiting = [];  // batches before the output is there
  let batch = null;    // the commands of this handler, sent at its end
  let batches = 0;
  const states = new Map();  // buffer id -> {size, position, anchor, playing, looping, batch}
  // With the tap, the stream's blocks, the output frame that plays each one's first sample, and
  // the engine's reports of the batches applied, for tests.
  const tapBlocks = [], tapFrames = [], applied = [];
  if (tap) {
    window.quorvelSoundTap = tapBlocks;
    window.quorvelSoundTapFrames = tapFrames;
    window.quorvelSoundApplied = applied;
    window.quorvelSoundCallbacks = 0;
  }

  // The sample of the stream that plays at the context's time `time` (seconds); 0 before the
  // stream has begun.
  function sampleAt(time) {
    if (!output || output.zero === null)
      return 0;
    const {context} = output;
    return Math.max(0, Math.floor((time * context.sampleRate - output.zero) * output.step));
  }

  function send(b) {
    if (output)
      output.send(b);
    else if (held)
      waiting.push(b);
  }

  function soundCommand(kind, id, a, b) {
    if (!batch) {
      batch = {number: ++batches, commands: []};
      queueMicrotask(() => {
        const done = batch;
        batch = null;
        send(done);
      });
    }
    batch.commands.push([kind, id, a, b]);
    const reckoned = output ? sampleAt(output.context.currentTime) : 0;
    const state = states.get(id);
    if (kind === 'create') {
      states.set(id, {size: a, position: 0, anchor: reckoned, playing: false, looping: false,
                      batch: batch.number});
      return;
    }
    if (!state)
      return;
    state.batch = batch.number;
    settle(state, reckoned);
    if (kind === 'play') {
      state.looping = Boolean(a);
      state.playing = state.looping || state.position < state.size;
    } else if (kind === 'stop') {
      state.playing = false;
    } else if (kind === 'position') {
      state.position = Math.min(a, state.size);
    } else if (kind === 'release') {
      states.delete(id);
    }
  }

  // What the engine reports.
  function received(message) {
    if (message.clock !== undefined) {
      if (output)
        output.zero = message.clock;
    } else if (message.tap) {
      tapBlocks.push(message.tap);
      tapFrames.push(message.frame);
    } else if (message.applied !== undefined) {
      if (tap)
        applied.push(message);
      // Mended where no later command has changed the buffer meanwhile.
      for (const [id, position, playing] of message.voices) {
        const state = states.get(id);
        if (state && state.batch === message.applied)
          Object.assign(state, {position, playing, anchor: message.sample});
      }
    }
  }

  // The buffer's play and write positions: the byte heard now and the next byte mixed.
  function soundPosition(id) {
    const state = states.get(id);
    if (!state)
      return null;
    if (!output)
      return [state.position, state.position];
    const heard = heardTime(output.context, performance.now(), output.askLatency);
    return [positionAt(state, sampleAt(heard)),
            positionAt(state, sampleAt(output.context.currentTime))];
  }

  // Making a context holds the page for a while (60 to 80 ms for a browser's first), and the
  // first frame needs no sound: the program is given its device at once, and the output is made
  // once its start is over and that frame has been painted. The mixer's stream begins there, as
  // it does on the desktop, where no wait of the start (for a sound still arriving) can put
  // silence before the ambience's first sample.
  let openLater = null;

  // Whether the page can play at all: Web Audio, and on a secure address its worklet.
  function openSound(rate) {
    if (typeof AudioContext !== 'function')
      return false;
    if (window.isSecureContext && typeof AudioWorkletNode !== 'function') {
      silent();
      return false;
    }
    mixerBytes = fetch(MIXER).then((r) => (r.ok ? r.arrayBuffer() : Promise.reject()));
    mixerBytes.catch(() => {});
    held = true;
    openLater = () => openOutput(rate).catch(() => {
      closeSound();  // a browser may make the context and still refuse to play: silent then
    });
    return true;
  }

  function startStream() {
    const open = openLater;
    openLater = null;
    if (open && document.hidden)
      setTimeout(open);
    else if (open)
      requestAnimationFrame(() => setTimeout(open));
  }

  async function openOutput(rate) {
    const context = makeAudioContext(rate);
    if (!context)
      throw new Error('no audio context');
    const made = {context, node: null, send: null, zero: null, step: rate / context.sampleRate,
                  askLatency: latencyAskable(navigator.userAgent)};
    try {
      const mixer = await mixerBytes;
      if (window.isSecureContext) {
        await context.audioWorklet.addModule(WORKLET);
        // The batches so far go with it: the stream begins with them.
        made.node = new AudioWorkletNode(context, 'quorvel-mix', {
          numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1],
          processorOptions: {mixer, rate, tap, batches: waiting.splice(0)},
        });
        made.node.port.onmessage = (e) => received(e.data);
        made.send = (b) => made.node.port.postMessage(
            b, b.commands.filter(([kind]) => kind === 'write').map((c) => c[3].buffer));
      } else {
        // A plain http address has no worklet: the engine runs here, called by a script node.
        const {instance} = await WebAssembly.instantiate(mixer);
        const engine = createMixEngine(instance.exports, rate, context.sampleRate, tap, received);
        for (const b of waiting.splice(0))
          engine.receive(b);
        let played = 0;  // output frames
        made.node = context.createScriptProcessor(
            nodeFrames(SCRIPT_NODE_SAMPLES, made.step), 0, 1);
        made.node.onaudioprocess = (e) => {
          if (tap)
            ++window.quorvelSoundCallbacks;
          const out = e.outputBuffer.getChannelData(0);
          const frame = Math.round(e.playbackTime * context.sampleRate);
          made.zero = frame - played;
          played += out.length;
          engine.render(out, frame);
        };
        made.send = (b) => engine.receive(b);
      }
      made.node.connect(context.destination);
    } catch (e) {
      context.close();
      throw e;
    }
    if (!held)
      return;  // closed meanwhile
    output = made;
    context.onstatechange = showOverlay;
    showOverlay();
  }

  const soundHeld = () => Boolean(output) && output.context.state !== 'running';
  let startWait = null;      // the wait after a gesture for the output to start
  let noOutput = false;      // that wait ran out: the overlay no longer waits for it

  function showOverlay() {
    if (output && !soundHeld())
      noOutput = false;  // it runs: a later hold of the sound waits for a gesture again
    const holding = soundHeld() && !noOutput;
    if (holding === overlay.hidden) {
      overlay.hidden = !holding;
      if (holding)
        overlay.focus();
    }
    if (output && !soundHeld())
      window.quorvelSoundStarted = true;
  }

  function startSound(e) {
    if (!overlay.hidden && (e.target === overlay || e.type === 'keydown')) {
      e.preventDefault();
      e.stopPropagation();
    }
    if (!soundHeld())
      return;
    output.context.resume().then(showOverlay, showOverlay);
    if (!overlay.hidden && !startWait && (navigator.userActivation?.isActive ?? true)) {
      startWait = setTimeout(() => {
        startWait = null;
        noOutput = soundHeld();
        showOverlay();
      }, SOUND_START_MS);
    }
  }

  for (const type of SOUND_GESTURES)
    window.addEventListener(type, startSound, true);
  overlay.addEventListener('pointerdown', (e) => e.preventDefault());

  function closeSound() {
    openLater = null;
    clearTimeout(startWait);
    startWait = null;
    held = false;
    waiting.length = 0;
    if (!output)
      return;
    output.node.disconnect();
    if (output.node.port)
      output.node.port.onmessage = null;
    else
      output.node.onaudioprocess = null;
    output.context.close();
    output = null;
    overlay.hidden = true;
  }

  return {openSound, closeSound, startStream, soundCommand, soundPosition};
}
