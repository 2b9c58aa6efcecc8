// SPDX-License-Identifier: GPL-3.0-or-later
// The sound: the mixer's stream through Web Audio, held behind the start overlay until the
// browser lets it play.
'use strict';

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

// The frame at which a callback's output begins to play, exactly. Its playbackTime is only
// the context's time when the page got to the callback, a render quantum or more off, so the
// node's input carries a clock instead: a looping count of frames (1 .. CLOCK_FRAMES, 0 before
// it runs) from a known frame on, kept running by a muted path to the output while the node is
// disconnected. The input's last sample was taken the frame before the node's buffers swapped,
// and what the callback fills plays one buffer after that swap.
const CLOCK_FRAMES = 65536;

function startClock(context, node) {
  const buffer = context.createBuffer(1, CLOCK_FRAMES, context.sampleRate);
  const counts = buffer.getChannelData(0);
  for (let i = 0; i < CLOCK_FRAMES; ++i)
    counts[i] = i + 1;
  const clock = context.createBufferSource();
  clock.buffer = buffer;
  clock.loop = true;
  const mute = context.createGain();
  mute.gain.value = 0;
  clock.connect(node);
  clock.connect(mute);
  mute.connect(context.destination);
  // Far enough ahead for the start to reach the audio thread before its frame.
  const start = Math.round((context.currentTime + 0.25) * context.sampleRate);
  clock.start(start / context.sampleRate);
  return (e) => {
    const input = e.inputBuffer.getChannelData(0);
    const count = Math.round(input[input.length - 1]);
    if (count === 0)
      return null;
    const read = start + count - 1;
    const guess = Math.round(e.playbackTime * context.sampleRate) - input.length - 1;
    return read + Math.round((guess - read) / CLOCK_FRAMES) * CLOCK_FRAMES + 1 + input.length;
  };
}

// Where the browser holds the sound until a gesture, the overlay covers the page, with the
// focus, until the sound actually runs. The browser counts a gesture only at some events (a
// finger's or a pointer's release, a click, a key), so each of them tries again; the one on
// the overlay (or a key while it shows) is the overlay's, not the program's.
const SOUND_GESTURES = ['pointerup', 'touchend', 'click', 'keydown'];

// program: {module}; tap: whether the page keeps the mixer's stream for tests (?tap=1).
//
// The mixer's stream, period by period, goes out through a script node. While the ambience
// plays alone the page takes its loop from the device and plays it with a native node instead,
// the script node disconnected, so that an idle page runs no callback at all. Any change to
// the device's buffers takes the loop back at once: it ends at a period's boundary just ahead,
// the mixer's loop goes on from the sample the loop had reached, and the next periods, mixed
// there and then, play through a one-shot node until the script node is back. The stream runs
// on sample for sample, and a click is mixed as soon as the program has handled it.
function createSound({program, overlay, tap}) {
  let sound = null;  // {context, node, loop (while the native node plays), tapLoop(), changed()}
  const tapBlocks = [];
  if (tap) {
    // Brought up to date as it is read: the loop adds to it without any callback.
    Object.defineProperty(window, 'quorvelSoundTap', {
      get() {
        if (sound && sound.loop)
          sound.tapLoop();
        return tapBlocks;
      },
    });
    window.quorvelSoundCallbacks = 0;
    window.quorvelSoundDropouts = 0;
  }

  // Making a context holds the page for a while (60 to 80 ms for a browser's first), and the
  // first frame needs no sound: the program is given its device at once, and the output is made
  // once its start is over and that frame has been painted. The mixer's stream begins there, as
  // it does on the desktop, where no wait of the start (for a sound still arriving) can put
  // silence before the ambience's first sample.
  let openLater = null;

  function openSound(device, block, frames, rate, handed) {
    if (typeof AudioContext !== 'function')
      return false;
    openLater = () => openOutput(device, block, frames, rate, handed);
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

  // device: the program's; block: where it mixes each period of frames samples at rate;
  // handed: where it puts the loop it hands out (its bytes' address, their count, the position
  // to go on from, the stamp of their last write).
  function openOutput(device, block, frames, rate, handed) {
    const module = program.module;
    const context = makeAudioContext(rate);
    if (!context)
      return false;
    // At the browser's own rate the mixer's samples are stretched after the tap.
    const outRate = context.sampleRate;
    const step = rate / outRate;
    const size = nodeFrames(frames, step);
    // A browser may make the context and still refuse to play: the program then runs silent.
    let node;
    try {
      node = context.createScriptProcessor(size, 1, 1);
      node.connect(context.destination);
    } catch (e) {
      context.close();
      return false;
    }
    // The period being played (null while it is the loop's, which the native node plays) and
    // where in it, in mixer samples, the next output frame is; the periods mixed ahead that come
    // before any new one.
    const cursor = {samples: null, at: frames};
    let ahead = [];
    let connected = true, bridge = null, takingBack = false;
    let kept = null;  // the last loop's samples as the browser's, and their write stamp
    let next = null;  // the frame the next callback's output begins at, while connected
    const frameOf = startClock(context, node);
    // Taken back, the loop ends this far ahead of the context's time (render quanta of 128
    // frames, and the audio thread's lead), and the mix is played from there by a one-shot node
    // for long enough that the script node has surely come back: its first callback can be two
    // of its buffers and a quantum away.
    const LEAD = Math.max(3 * 128, Math.round(0.03 * outRate));
    const BRIDGE_PERIODS = Math.ceil((2 * size + 2 * 128) * step / frames) + 1;

    // The mixer's samples as the browser's, at the mixer's rate: the browser stretches them.
    function bufferOf(bytes) {
      const buffer = context.createBuffer(1, bytes.length, rate);
      levelsOf(bytes, buffer.getChannelData(0));
      return buffer;
    }

    function sourceOf(buffer) {
      const source = context.createBufferSource();
      source.buffer = buffer;
      source.connect(context.destination);
      return source;
    }

    function mixPeriod() {
      module._quorvel_mix_period(device);
      // A copy of the mixer's block (a view is made again each time: the heap may have grown).
      const period = module.HEAPU8.slice(block, block + frames);
      if (tap)
        tapBlocks.push(period);
      return period;
    }

    // Puts into the tap the loop's periods that have played by stream position until (mixer
    // samples past the hand-out).
    function tapLoop(loop, until) {
      for (; (loop.tapped + 1) * frames <= until; ++loop.tapped)
        tapBlocks.push(loopPeriod(loop.bytes, loop.position + loop.tapped * frames, frames));
    }

    // At the period boundary that output frame `frame` reaches: the loop, where the device hands
    // one out, plays from there in place of the mix; false where it does not.
    function handOutLoop(frame) {
      if (!module._quorvel_hand_out_loop(device))
        return false;
      const [address, length, position, written] =
          module.HEAPU32.subarray(handed >> 2, (handed >> 2) + 4);
      const bytes = module.HEAPU8.subarray(address, address + length);
      // Made once for the same bytes: the callback that hands the loop out stays short.
      if (!kept || kept.written !== written)
        kept = {written, buffer: bufferOf(bytes), bytes: tap ? bytes.slice() : null};
      const source = sourceOf(kept.buffer);
      source.loop = true;
      const past = cursor.at - frames;  // the frame lies this far past the boundary
      source.start(frame / outRate, ((position + past) % length) / rate);
      const loop = {source, frame, past, position, length, bytes: kept.bytes, tapped: 0};
      // The loop's stream position (mixer samples past the boundary) at an output frame.
      loop.reached = (at) => past + (at - frame) * step;
      sound.loop = loop;
      return true;
    }

    // Ends the loop at the first period boundary it reaches after LEAD; the mixer's loop goes on
    // from where the loop got to, and the next periods, mixed now, play from the boundary until
    // the script node is back.
    function takeBackLoop() {
      takingBack = false;
      const loop = sound.loop;
      // (Not before the hand-out's own boundary, where the loop may not have begun yet.)
      const soonest = loop.reached(Math.round(context.currentTime * outRate) + LEAD);
      const periods = Math.max(0, Math.ceil(soonest / frames));
      if (tap)
        tapLoop(loop, periods * frames);
      module._quorvel_take_back_loop(device, (loop.position + periods * frames) % loop.length);
      const from = loop.frame + (periods * frames - loop.past) / step;
      const mixed = Array.from({length: BRIDGE_PERIODS}, mixPeriod);
      const all = new Uint8Array(BRIDGE_PERIODS * frames);
      mixed.forEach((period, i) => all.set(period, i * frames));
      const source = sourceOf(bufferOf(all));
      source.start(from / outRate);
      loop.source.stop(from / outRate);
      bridge = {source, from, mixed};
      sound.loop = null;
      if (!connected) {
        node.connect(context.destination);
        connected = true;
      }
    }

    // The script node's first callback after a take-back, its output beginning at frame first:
    // it goes on from where the bridge is then, and the bridge stops there.
    function crossBridge(first) {
      const reached = (first - bridge.from) * step;
      const index = Math.floor(reached / frames);
      if (reached < 0) {
        bridge.source.stop();  // before it starts: the node plays the whole of it
        cursor.samples = null;
        cursor.at = frames + reached;
        ahead = bridge.mixed;
      } else if (index < BRIDGE_PERIODS) {
        bridge.source.stop(first / outRate);
        cursor.samples = bridge.mixed[index];
        cursor.at = reached - index * frames;
        ahead = bridge.mixed.slice(index + 1);
      }  // else the bridge has run out before the node came back: it goes on with a gap
      bridge = null;
    }

    node.onaudioprocess = (e) => {
      if (tap)
        ++window.quorvelSoundCallbacks;
      const out = e.outputBuffer.getChannelData(0);
      const first = frameOf(e);  // null until the clock runs: then no loop is handed out
      // Where the page ran too late the browser left render quanta of the node's output silent
      // and played the rest that much later, as the clock shows; tests count them.
      if (tap && next !== null && first > next)
        window.quorvelSoundDropouts += (first - next) / 128;
      next = first === null ? null : first + out.length;
      if (sound.loop) {
        // The node goes once what it filled before the hand-out has been played.
        out.fill(0);
        if (context.currentTime >= sound.loop.quietAt && !takingBack) {
          node.disconnect();
          connected = false;
          next = null;
        }
        return;
      }
      if (bridge)
        crossBridge(first);
      const filled = stretch(out, 0, cursor, step, frames, (i) => {
        if (ahead.length === 0 && first !== null && handOutLoop(first + i))
          return null;
        return ahead.length ? ahead.shift() : mixPeriod();
      });
      if (filled < out.length) {
        out.fill(0, filled);
        sound.loop.quietAt = (first + out.length) / outRate;
      }
    };
    sound = {
      context,
      node,
      loop: null,
      tapLoop() {
        tapLoop(sound.loop, sound.loop.reached(Math.round(context.currentTime * outRate)));
      },
      // The program changed its buffers: the loop is taken back once its handler is over (the
      // device is not to be called while it changes).
      changed() {
        if (!sound.loop || takingBack)
          return;
        takingBack = true;
        queueMicrotask(() => {
          if (sound && sound.loop)
            takeBackLoop();
        });
      },
    };
    context.onstatechange = showOverlay;
    showOverlay();
    return true;
  }

  const soundHeld = () => Boolean(sound) && sound.context.state !== 'running';

  function showOverlay() {
    const held = soundHeld();
    if (held === overlay.hidden) {
      overlay.hidden = !held;
      if (held)
        overlay.focus();
    }
    if (sound && !held)
      window.quorvelSoundStarted = true;
  }

  function startSound(e) {
    if (!overlay.hidden && (e.target === overlay || e.type === 'keydown')) {
      e.preventDefault();
      e.stopPropagation();
    }
    if (soundHeld())
      sound.context.resume().then(showOverlay, showOverlay);
  }

  for (const type of SOUND_GESTURES)
    window.addEventListener(type, startSound, true);
  overlay.addEventListener('pointerdown', (e) => e.preventDefault());

  function closeSound() {
    openLater = null;
    if (!sound)
      return;
    sound.node.onaudioprocess = null;
    sound.node.disconnect();
    sound.context.close();
    sound = null;
    overlay.hidden = true;
  }

  return {
    openSound,
    closeSound,
    startStream,
    soundChanged: () => sound?.changed(),
  };
}
