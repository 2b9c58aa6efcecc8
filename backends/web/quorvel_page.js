// SPDX-License-Identifier: GPL-3.0-or-later
// The page's side of the browser backend (backends/web/web_backend.cpp): it shows the loading
// sign, loads the program and the font, turns the address into the program's command line,
// starts the program, and then serves it: the canvas and its scale, pointer, touch and key
// events, cursors, the message box, Web Audio behind the start overlay, the site's sounds as
// they arrive, the downloads and the browser's storage of recordings' names, the offline copy
// and the end page. It runs code only when the browser has an event for it.
//
// For tests and benchmarks it sets window.quorvelFirstFrame (when the first frame was shown),
// quorvelScale (the picture's scale, device pixels per client pixel), quorvelFramebuffer (a
// canvas of the program's picture at its own size, as it presented it), quorvelStorage
// (whether the browser gave it storage), quorvelIdle (the program waits with every event
// handled and painted), quorvelSoundsArrived (every sound has come after the first frame) and,
// with tap=1 in the address, quorvelSoundTap (every block of the mixer's stream that the output
// was given, the ambience's loop included, as 512 samples each), quorvelSoundCallbacks (how
// many times the sound node has called the page) and quorvelSoundDropouts (render quanta of the
// node's output that the browser left silent, the page being late).
'use strict';

(() => {
  const FONT_FAMILY = '"DejaVu Sans Web", "DejaVu Sans", sans-serif';
  const SOUND_NAME = /^[A-Z0-9_]{1,8}$/;
  const RECORDING = /^QUORVEL[0-9]{1,5}\.WAV$/;
  // The browser's storage: version 2 keeps the recordings' names only (numbering goes on from
  // them) and, in `sounds`, the class's own sounds by their file names (BASE.WAV -> bytes).
  const DATABASE = {name: 'quorvel', version: 2};
  const STORE = 'recordings';
  const SOUNDS_STORE = 'sounds';

  // CWebEvent's kinds and flags (web_backend.h).
  const EV = {down: 1, up: 2, move: 3, key: 4, blur: 5, tap: 6, capture: 7, drop: 8};
  const F = {
    control: 0x1, shift: 0x2, alt: 0x4, repeat: 0x8, touch: 0x10, double: 0x20,
    left: 0x40, right: 0x80, middle: 0x100,
  };
  // The framework's key codes (messages.h) of the named keys the dialog uses.
  const NAMED_KEYS = {Enter: 0x0D, Escape: 0x1B, ' ': 0x20, F1: 0x70};

  // Touch, in CSS pixels (about a quarter of a millimetre each at any scale): a press waits
  // until it moves this far, is released or is held; two taps this close are a double tap.
  const TOUCH_SLOP = 10;
  const LONG_PRESS_MS = 500;
  const DOUBLE_TAP_MS = 500;
  const DOUBLE_TAP_RADIUS = 24;

  const $ = (id) => document.getElementById(id);
  const frame = $('frame'), canvas = $('quorvel'), overlay = $('overlay'), box = $('box');
  const ctx = canvas.getContext('2d');
  const query = new URLSearchParams(location.search);

  // ---- the address as the program's command line

  // The values of the address that the program reads, as the words of its command line: the
  // flags first, the scene last (its last character picks it, as on the desktop). A switch is
  // on for 1 and off for 0; a value is one word, so one with a blank is passed over.
  const ADDRESS_WORDS = [
    {name: 'kiosk', flag: '--kiosk', kind: 'switch'},
    {name: 'partitura', flag: '--partitura', kind: 'value'},
    {name: 'scale', flag: '--scale', kind: 'value'},
  ];

  // The program's arguments for the values (anything with get(name): the address's query).
  function programArguments(values) {
    const words = [];
    for (const {name, flag, kind} of ADDRESS_WORDS) {
      const value = values.get(name);
      if (value === null || value === undefined)
        continue;
      if (kind === 'switch' && (value === '1' || value === '0'))
        words.push(value === '1' ? flag : `--no-${flag.slice(2)}`);
      else if (kind === 'value' && value !== '' && !/\s/.test(value))
        words.push(flag, value);
    }
    const scene = values.get('scene');
    if (scene !== null && scene !== undefined)
      words.push(scene);
    return words;
  }
  // A school's settings for every class: settings.json beside the page, with the address's
  // names ({"kiosk": true, "scene": 3}), which its IT edits. Missing or unreadable, it changes
  // nothing.
  async function loadSchoolSettings() {
    try {
      const response = await fetch('settings.json', {cache: 'no-cache'});
      const values = response.ok ? await response.json() : {};
      return values && typeof values === 'object' && !Array.isArray(values) ? values : {};
    } catch {
      return {};
    }
  }

  // The address's values over the school's, as programArguments reads them: a switch as 1 or 0.
  function layeredValues(school, address) {
    return {
      get(name) {
        const own = address.get(name);
        if (own !== null)
          return own;
        const value = school[name];
        if (typeof value === 'boolean')
          return value ? '1' : '0';
        return typeof value === 'number' || typeof value === 'string' ? String(value) : null;
      },
    };
  }

  const tap = query.get('tap') === '1';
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

  let module = null;
  let client = {width: canvas.width, height: canvas.height};
  let cssScale = 1;  // CSS pixels per client pixel
  let ended = false;

  // ---- events: a queue that the program's wait sleeps on

  const events = [];
  let wake = null;

  function post(kind, button, x, y, flags, key, time) {
    if (ended)
      return;  // with the program gone, a later blur or finger would only pile up here
    window.quorvelIdle = false;
    events.push(Int32Array.of(kind, button, x, y, flags, key, Math.round(time)));
    if (wake) {
      const resolve = wake;
      wake = null;
      resolve(events.shift());
    }
  }

  // ---- the canvas and its scale

  // The program's picture at its own size, as it presents it; the canvas shows it scaled.
  const framebuffer = document.createElement('canvas');
  const framebuffer2d = framebuffer.getContext('2d');
  window.quorvelFramebuffer = framebuffer;
  // Between whole factors, the picture enlarged by nearest neighbour to the whole factor above
  // the scale, which the canvas then reduces smoothly: the framework's sharp rule. Null at a
  // whole factor, where each client pixel is drawn as an exact block.
  let enlarged = null;  // {canvas, context, factor}
  let shown = false;    // the program has presented its first frame
  let requestedScale = 0;  // the program's --scale, 0 for none
  let layoutAt = 0;        // where in the program's memory the framework writes the layout

  // The canvas on whole device pixels: the framework's rule (FitCanvas) for the viewport in
  // device pixels gives the scale, the canvas's backing store, the black border's width (the
  // black frame around the canvas) and the corner; CSS pixels are those divided by the device's
  // ratio. Zooming the page changes the
  // ratio and the viewport, and comes here again.
  function layout() {
    if (!module || !layoutAt)
      return;
    const dpr = window.devicePixelRatio || 1;
    module._quorvel_fit_canvas(client.width, client.height, Math.floor(innerWidth * dpr),
                               Math.floor(innerHeight * dpr), requestedScale, layoutAt);
    const [scale, width, height, border, left, top] =
        module.HEAPF64.subarray(layoutAt >> 3, (layoutAt >> 3) + 6);
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    // The frame is laid out in device pixels, whole numbers all, and shrunk by the ratio as a
    // whole: lengths of CSS pixels are kept in 64ths of one and boxes snapped to whole ones, so
    // that at a ratio such as 1.5 a border or an offset would fall between device pixels,
    // blurring the canvas or thinning the border.
    frame.style.transformOrigin = '0 0';
    frame.style.transform = `scale(${1 / dpr}) translate(${left}px, ${top}px)`;
    frame.style.padding = `${border}px`;
    canvas.style.width = `${width}px`;
    canvas.style.height = `${height}px`;
    const whole = width === client.width * Math.round(scale) &&
        height === client.height * Math.round(scale);
    const factor = Math.max(1, Math.ceil(scale));
    if (whole) {
      enlarged = null;
    } else if (factor === 1) {
      enlarged = {canvas: framebuffer, context: null, factor: 1};  // below one: reduced alone
    } else if (!enlarged || enlarged.factor !== factor) {
      const c = document.createElement('canvas');
      c.width = client.width * factor;
      c.height = client.height * factor;
      enlarged = {canvas: c, context: c.getContext('2d'), factor};
      enlarged.context.imageSmoothingEnabled = false;
      if (shown)
        enlarged.context.drawImage(framebuffer, 0, 0, c.width, c.height);
    }
    cssScale = width / dpr / client.width;
    document.documentElement.style.setProperty('--scale', String(cssScale));
    window.quorvelScale = scale;
    // Before the first frame the canvas is hidden and the picture blank: the frame draws it all.
    if (shown)
      draw(0, 0, client.width, client.height);
    showCursor();
  }

  // A change of the device ratio alone (the page moved to another screen, some zooms) lays the
  // canvas out again too.
  function watchRatio() {
    matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`).addEventListener(
        'change', () => {
          layout();
          watchRatio();
        }, {once: true});
  }

  // Shows a part of the framebuffer (client pixels) on the canvas at its scale.
  function draw(x, y, w, h) {
    const sx = canvas.width / client.width, sy = canvas.height / client.height;
    if (!enlarged) {
      ctx.imageSmoothingEnabled = false;
      ctx.drawImage(framebuffer, x, y, w, h, x * sx, y * sy, w * sx, h * sy);
      return;
    }
    const k = enlarged.factor;
    if (enlarged.context)
      enlarged.context.drawImage(framebuffer, x, y, w, h, x * k, y * k, w * k, h * k);
    // The reduction mixes each canvas pixel from its neighbours: drawn from two client pixels
    // around the part, kept to one around it, where the part's change can show.
    const x0 = Math.max(0, x - 2), y0 = Math.max(0, y - 2);
    const x1 = Math.min(client.width, x + w + 2), y1 = Math.min(client.height, y + h + 2);
    ctx.save();
    ctx.beginPath();
    ctx.rect(Math.floor((x - 1) * sx), Math.floor((y - 1) * sy), Math.ceil((w + 2) * sx) + 1,
             Math.ceil((h + 2) * sy) + 1);
    ctx.clip();
    ctx.imageSmoothingEnabled = true;
    // Bilinear where the reduction is less than half; below the factor 1, with mipmaps.
    ctx.imageSmoothingQuality = k > 1 ? 'low' : 'medium';
    ctx.drawImage(enlarged.canvas, x0 * k, y0 * k, (x1 - x0) * k, (y1 - y0) * k, x0 * sx, y0 * sy,
                  (x1 - x0) * sx, (y1 - y0) * sy);
    ctx.restore();
  }

  function clientPoint(e) {
    const r = canvas.getBoundingClientRect();
    return {
      x: Math.floor((e.clientX - r.left) * client.width / r.width),
      y: Math.floor((e.clientY - r.top) * client.height / r.height),
    };
  }

  // The part of the picture at (x, y), opaque RGBA in the program's memory.
  function present(heap, rgba, x, y, w, h) {
    const part = new Uint8ClampedArray(heap.buffer, rgba, w * h * 4);
    framebuffer2d.putImageData(new ImageData(part, w, h), x, y);
    draw(x, y, w, h);
    if (!shown) {
      shown = true;
      window.quorvelFirstFrame = performance.now();
      frame.hidden = false;
      $('loading').hidden = true;
      showIcon();
      fetchOtherSounds();
    }
  }

  // ---- the tab's icon: the program's own, made into a picture once the first frame is shown,
  // which does not need it (the page's declared icon shows until then)

  let icon = null;  // {rgba, w, h} that the program set and the tab does not show yet

  function showIcon() {
    if (!icon)
      return;
    const link = document.querySelector('link[rel=icon]') || document.createElement('link');
    link.rel = 'icon';
    link.href = imageUrl(icon.rgba, icon.w, icon.h, 1);
    document.head.append(link);
    icon = null;
  }

  // ---- cursors

  const SYSTEM_CURSORS = ['default', 'ew-resize', 'pointer'];
  const imageCursors = [];  // {rgba, w, h, hx, hy, scale, css: the CSS value at that scale}
  let cursorId = 0;

  function imageUrl(rgba, w, h, scale) {
    const source = document.createElement('canvas');
    source.width = w;
    source.height = h;
    source.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(rgba), w, h), 0, 0);
    const scaled = document.createElement('canvas');
    scaled.width = Math.max(1, Math.round(w * scale));
    scaled.height = Math.max(1, Math.round(h * scale));
    const g = scaled.getContext('2d');
    g.imageSmoothingEnabled = false;
    g.drawImage(source, 0, 0, scaled.width, scaled.height);
    return scaled.toDataURL('image/png');
  }

  function showCursor() {
    if (cursorId < SYSTEM_CURSORS.length) {
      canvas.style.cursor = SYSTEM_CURSORS[cursorId];
      return;
    }
    const c = imageCursors[cursorId - SYSTEM_CURSORS.length];
    // Made again only when the scale has changed: a window dragged through many sizes leaves
    // one image a cursor.
    if (c.scale !== cssScale) {
      const hx = Math.round(c.hx * cssScale), hy = Math.round(c.hy * cssScale);
      c.css = `url(${imageUrl(c.rgba, c.w, c.h, cssScale)}) ${hx} ${hy}, default`;
      c.scale = cssScale;
    }
    canvas.style.cursor = c.css;
  }

  // ---- the message box

  function messageBox(text, caption) {
    startStream();  // a box of the start plays the sound under it, as on the desktop
    return new Promise((resolve) => {
      box.querySelector('.caption').textContent = caption;
      box.querySelector('.text').textContent = text;
      const ok = box.querySelector('button');
      const close = () => {
        box.removeEventListener('keydown', onKey);
        box.removeEventListener('cancel', onCancel);
        ok.removeEventListener('click', close);
        box.close();
        resolve();
      };
      const onKey = (e) => {
        // The box's keys stay the box's: they never reach the program.
        e.stopPropagation();
        if (e.key === 'Enter' || e.key === 'Escape' || e.key === ' ') {
          e.preventDefault();
          close();
        }
      };
      const onCancel = (e) => {
        e.preventDefault();
        close();
      };
      box.addEventListener('keydown', onKey);
      box.addEventListener('cancel', onCancel);
      ok.addEventListener('click', close);
      box.showModal();
      ok.focus();
    });
  }

  // ---- text

  const textCanvas = document.createElement('canvas');
  const text2d = textCanvas.getContext('2d', {willReadFrequently: true});
  const fontOf = (weight, italic, pixels) =>
    `${italic ? 'italic ' : ''}${weight} ${pixels}px ${FONT_FAMILY}`;

  function fontMetrics(weight, italic, pixels) {
    text2d.font = fontOf(weight, italic, pixels);
    const m = text2d.measureText('Ag');
    return {ascent: m.fontBoundingBoxAscent, descent: m.fontBoundingBoxDescent};
  }

  function textWidth(weight, italic, pixels, text) {
    text2d.font = fontOf(weight, italic, pixels);
    return Math.ceil(text2d.measureText(text).width);
  }

  // The text in white on nothing: its alpha is the coverage.
  function renderText(weight, italic, pixels, ascent, text, w, h) {
    textCanvas.width = w;
    textCanvas.height = h;
    text2d.font = fontOf(weight, italic, pixels);
    text2d.fillStyle = '#fff';
    text2d.textBaseline = 'alphabetic';
    text2d.fillText(text, 0, ascent);
    const rgba = text2d.getImageData(0, 0, w, h).data;
    const coverage = new Uint8Array(w * h);
    for (let i = 0; i < coverage.length; ++i)
      coverage[i] = rgba[i * 4 + 3];
    return coverage;
  }

  // ---- sound

  // The mixer's stream, period by period, goes out through a script node. While the ambience
  // plays alone the page takes its loop from the device and plays it with a native node instead,
  // the script node disconnected, so that an idle page runs no callback at all. Any change to
  // the device's buffers takes the loop back at once: it ends at a period's boundary just ahead,
  // the mixer's loop goes on from the sample the loop had reached, and the next periods, mixed
  // there and then, play through a one-shot node until the script node is back. The stream runs
  // on sample for sample, and a click is mixed as soon as the program has handled it.
  let sound = null;  // {context, node, loop (while the native node plays), tapLoop(), changed()}
  // Each 8-bit sample's level for Web Audio.
  const SAMPLE_LEVELS = Float32Array.from({length: 256}, (_, v) => (v - 128) / 128);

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
    const context = makeAudioContext(rate);
    if (!context)
      return false;
    // At the browser's own rate the mixer's samples are stretched after the tap.
    const outRate = context.sampleRate;
    const step = rate / outRate;
    let size = 256;
    while (size < frames / step && size < 16384)
      size *= 2;
    // A browser may make the context and still refuse to play: the program then runs silent.
    let node;
    try {
      node = context.createScriptProcessor(size, 1, 1);
      node.connect(context.destination);
    } catch (e) {
      context.close();
      return false;
    }
    // The period being played (null while it is the loop's, which the native node plays),
    // where in it, in mixer samples, the next output frame is, and the periods mixed ahead that
    // come before any new one.
    let samples = null, at = frames, ahead = [];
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
    function levelsOf(bytes) {
      const buffer = context.createBuffer(1, bytes.length, rate);
      const levels = buffer.getChannelData(0);
      for (let i = 0; i < bytes.length; ++i)
        levels[i] = SAMPLE_LEVELS[bytes[i]];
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
      for (; (loop.tapped + 1) * frames <= until; ++loop.tapped) {
        const from = loop.position + loop.tapped * frames;
        tapBlocks.push(
            Uint8Array.from({length: frames}, (_, i) => loop.bytes[(from + i) % loop.length]));
      }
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
        kept = {written, buffer: levelsOf(bytes), bytes: tap ? bytes.slice() : null};
      const source = sourceOf(kept.buffer);
      source.loop = true;
      const past = at - frames;  // the frame lies this far past the boundary (stretched output)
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
      const source = sourceOf(levelsOf(all));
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
        samples = null;
        at = frames + reached;
        ahead = bridge.mixed;
      } else if (index < BRIDGE_PERIODS) {
        bridge.source.stop(first / outRate);
        samples = bridge.mixed[index];
        at = reached - index * frames;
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
      for (let i = 0; i < out.length; ++i) {
        if (at >= frames) {
          if (ahead.length === 0 && first !== null && handOutLoop(first + i)) {
            out.fill(0, i);
            sound.loop.quietAt = (first + out.length) / outRate;
            return;
          }
          samples = ahead.length ? ahead.shift() : mixPeriod();
          at -= frames;
        }
        out[i] = samples ? SAMPLE_LEVELS[samples[Math.floor(at)]] : 0;
        at += step;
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

  const soundChanged = () => sound?.changed();

  // Where the browser holds the sound until a gesture, the overlay covers the page, with the
  // focus, until the sound actually runs. The browser counts a gesture only at some events (a
  // finger's or a pointer's release, a click, a key), so each of them tries again; the one on
  // the overlay (or a key while it shows) is the overlay's, not the program's.
  const SOUND_GESTURES = ['pointerup', 'touchend', 'click', 'keydown'];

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

  // ---- files: the sounds from the site, the recordings in the browser's storage

  let storage = null;  // the database, or null where the browser refused it

  const request = (r) => new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });

  // Version 1 kept each recording's bytes as well; every one of them was downloaded when it
  // was made, so the upgrade keeps their names and lets the bytes go.
  function upgradeStorage(db, transaction, oldVersion) {
    if (oldVersion < 1) {
      db.createObjectStore(STORE);
    } else {
      const cursor = transaction.objectStore(STORE).openCursor();
      cursor.onsuccess = () => {
        const at = cursor.result;
        if (!at)
          return;
        at.update(at.key);
        at.continue();
      };
    }
    if (oldVersion < 2)
      db.createObjectStore(SOUNDS_STORE);
  }

  async function openStorage() {
    try {
      const opening = indexedDB.open(DATABASE.name, DATABASE.version);
      opening.onupgradeneeded = (e) =>
        upgradeStorage(opening.result, opening.transaction, e.oldVersion);
      const db = await request(opening);
      const t = db.transaction([STORE, SOUNDS_STORE]);  // one reading of both stores
      const [names, sounds] =
          await Promise.all([request(t.objectStore(STORE).getAllKeys()), keptClassSounds(t)]);
      return {db, names: names.filter((n) => typeof n === 'string' && RECORDING.test(n)), sounds};
    } catch (e) {
      return null;  // a locked-down or private browser: the folder lives in memory
    }
  }

  // The site's sounds arrive as the program needs them: the first it opens (the scene's
  // ambience, before its first picture) at once, the others one after another from the first
  // frame on. A file the program opens before it has arrived is awaited; one the site lacks is
  // a file the folder lacks, and the program goes on without it.
  const siteSounds = new Set();  // BASE.WAV of every sound names.txt lists
  const arriving = new Map();    // BASE.WAV -> the promise of its arrival in the folder

  async function listSounds() {
    try {
      const r = await fetch('sounds/names.txt');
      const list = r.ok ? await r.text() : '';
      for (const name of list.split('\n').map((n) => n.trim()))
        if (SOUND_NAME.test(name))
          siteSounds.add(`${name}.WAV`);
    } catch (e) {
      // No list: the folder holds no sounds, as a folder without them on the desktop.
    }
  }

  // A site file's bytes, or null where it could not come.
  const siteBytes = (path) => fetch(path)
      .then((r) => (r.ok ? r.arrayBuffer() : null))
      .then((bytes) => bytes && new Uint8Array(bytes), () => null);

  // What the program reads before its first frame, the scene's picture and its ambience, is
  // asked for as soon as the page knows the scene, beside the program's code: the program's
  // reads then take it as it has come rather than asking for it only once the program runs.
  // Each scene's picture and ambience, in the program's order of scenes.
  const SCENE_FILES = [
    ['bitmaps/picture_sea.bmp', 'MARE.WAV'],
    ['bitmaps/picture_airport.bmp', 'AIRPORT.WAV'],
    ['bitmaps/picture_city.bmp', 'CITTA.WAV'],
    ['bitmaps/picture_countryside.bmp', 'CAMPAGNA.WAV'],
    ['bitmaps/picture_market.bmp', 'MERCATO.WAV'],
  ];
  const early = new Map();  // site path -> {arrival: the promise of its bytes, bytes once come}

  // The scene the program picks from its arguments: the last character of its command line,
  // 1 to 5, and otherwise the first.
  function sceneOf(words) {
    const last = words.length ? words[words.length - 1] : '';
    const digit = last.charCodeAt(last.length - 1) - 48;
    return digit >= 1 && digit <= 5 ? digit - 1 : 0;
  }

  function fetchSceneFiles(words) {
    const [picture, ambience] = SCENE_FILES[sceneOf(words)];
    for (const path of [picture, `sounds/${ambience}`]) {
      const entry = {bytes: null};
      entry.arrival = siteBytes(path).then((bytes) => (entry.bytes = bytes));
      early.set(path, entry);
    }
  }

  // The early copy of a site path, given once: the entry, or undefined.
  function takeEarly(path) {
    const entry = early.get(path);
    early.delete(path);
    return entry;
  }

  // A site file that has come already; null where it has not (or could not).
  function siteFileHere(path) {
    const entry = early.get(path);
    return entry && entry.bytes ? takeEarly(path).bytes : null;
  }

  async function fetchSiteFile(path) {
    const entry = takeEarly(path);
    return (entry && await entry.arrival) || siteBytes(path);
  }

  // Whether the program must wait for a sound of the site: one that came early goes into the
  // folder now, unless the folder has its name already (a class's own sound wins).
  function soundPending(file) {
    if (!siteSounds.has(file))
      return false;
    if (module.FS.analyzePath(file).exists) {
      early.delete(`sounds/${file}`);
      return false;
    }
    const bytes = siteFileHere(`sounds/${file}`);
    if (bytes)
      module.FS.writeFile(file, bytes);
    return !bytes;
  }

  function fetchSound(file) {
    let arrival = arriving.get(file);
    if (!arrival) {
      const entry = takeEarly(`sounds/${file}`);
      arrival = ((entry && entry.arrival) || siteBytes(`sounds/${file}`))
          .then((bytes) => {
            if (bytes && !module.FS.analyzePath(file).exists)
              module.FS.writeFile(file, bytes);
          })
          .catch(() => {})
          .finally(() => {
            // One that did not come is asked for again when the program next opens it.
            if (soundPending(file))
              arriving.delete(file);
          });
      arriving.set(file, arrival);
    }
    return arrival;
  }

  // After the first frame: the offline copy first, so that every sound then passes through it
  // (those that came before it too, mostly from the browser's cache), then the others.
  async function fetchOtherSounds() {
    const offline = await keepOffline();
    for (const file of siteSounds) {
      if (soundPending(file))
        await fetchSound(file);
      else if (offline)
        await fetch(`sounds/${file}`).catch(() => {});
    }
    window.quorvelSoundsArrived = true;
  }

  // ---- the offline copy (service_worker.js), where the address is secure

  const WORKER = 'service_worker.js';
  const TAKE_OVER_MS = 5000;
  const TAKE_OVER_ATTEMPTS = 4;
  const TAKE_OVER_RETRY_MS = 250;
  const ACTIVATION_MS = 30000;

  const settled = (worker) => new Promise((resolve) => {
    const done = () => worker.state === 'activated' || worker.state === 'redundant';
    if (done())
      resolve();
    else
      worker.addEventListener('statechange', () => done() && resolve());
  });

  // Registers the worker and waits for it to serve the page; true once it does.
  async function keepOffline() {
    if (!('serviceWorker' in navigator))
      return false;
    try {
      const registration = await navigator.serviceWorker.register(WORKER);
      if (!registration.active)
        await settled(registration.installing || registration.waiting);
      return Boolean(navigator.serviceWorker.controller);
    } catch (e) {
      return false;  // the page works on, without the copy
    }
  }

  // Whether the waiting worker took over; a worker that does not answer leaves the page as it
  // is: it never keeps it waiting.
  function askToTakeOver(waiting) {
    const answer = new MessageChannel();
    const took = new Promise((resolve) => {
      answer.port1.onmessage = (e) => resolve(e.data === true);
      setTimeout(() => resolve(false), TAKE_OVER_MS);
    });
    waiting.postMessage('take over', [answer.port2]);
    return took;
  }

  // Where a newer build's worker waits, it takes over before the program loads, if no other
  // tab still shows this build: true when the page must load again to show the newer build.
  async function newerBuildTookOver() {
    if (!('serviceWorker' in navigator) || !navigator.serviceWorker.controller)
      return false;
    try {
      const registration = await navigator.serviceWorker.getRegistration();
      const waiting = registration && registration.waiting;
      if (!waiting)
        return false;
      let giveUp = null;
      const taken = new Promise((resolve) => {
        navigator.serviceWorker.addEventListener('controllerchange', () => resolve(true),
                                                 {once: true});
        giveUp = () => resolve(false);
      });
      // The page this one replaces (a reload) may still be counted for a moment: asked again.
      for (let attempt = 0; attempt < TAKE_OVER_ATTEMPTS; ++attempt) {
        if (await askToTakeOver(waiting)) {
          // It has agreed: its activation (the old copy deleted, this page claimed) is under
          // way, and on a busy machine may take longer than a silent worker is given.
          setTimeout(giveUp, ACTIVATION_MS);
          return taken;
        }
        await new Promise((resolve) => setTimeout(resolve, TAKE_OVER_RETRY_MS));
      }
      return false;
    } catch (e) {
      return false;
    }
  }

  async function loadFont() {
    try {
      const face = new FontFace('DejaVu Sans Web', 'url(DejaVuSans.woff2) format("woff2")');
      document.fonts.add(await face.load());
    } catch (e) {
      // The system's sans-serif then draws the text.
    }
  }

  // Downloads one at a time, each handed to the browser a while after the one before: the
  // browser drops a download that starts while it is still taking the previous one.
  const DOWNLOAD_GAP_MS = 250;
  const downloads = [];
  let downloading = false;

  function download(name, bytes) {
    downloads.push({name, url: URL.createObjectURL(new Blob([bytes], {type: 'audio/wav'}))});
    if (!downloading)
      nextDownload();
  }

  function nextDownload() {
    const next = downloads.shift();
    downloading = Boolean(next);
    if (!next)
      return;
    const a = document.createElement('a');
    a.href = next.url;
    a.download = next.name;
    a.hidden = true;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(next.url), 60000);
    setTimeout(nextDownload, DOWNLOAD_GAP_MS);
  }

  // The recordings that storage holds, as far as this page knows: those there at start, those
  // it kept, and those another tab of the page kept since.
  const keptNames = new Set();

  // Claims a recording's name in storage before the program creates the file, so that two
  // tabs never give one number twice. True when another tab has claimed it since this page
  // started: the folder then has it too, and the program moves on to the next number. Where
  // the storage write fails for any other reason (a full quota, storage gone) the name is this
  // page's only: it costs the number, never the recording.
  async function claimName(name) {
    if (!storage || !RECORDING.test(name) || keptNames.has(name))
      return false;
    try {
      await new Promise((resolve, reject) => {
        const t = storage.db.transaction(STORE, 'readwrite', {durability: 'strict'});
        t.objectStore(STORE).add(name, name).onerror = (e) => reject(e.target.error);
        t.oncomplete = resolve;
        t.onabort = () => reject(t.error);
      });
      keptNames.add(name);
      return false;
    } catch (e) {
      if (!e || e.name !== 'ConstraintError')
        return false;
    }
    keptNames.add(name);
    module.FS.writeFile(name, new Uint8Array(0));
    return true;
  }

  // Hands a finished recording to the browser's download queue; true once it is there. Its
  // name was claimed at its creation, and its bytes are never stored.
  function keepFile(name) {
    if (!RECORDING.test(name))
      return true;
    try {
      download(name, module.FS.readFile(name));
      return true;
    } catch (e) {
      return false;
    }
  }

  function forgetFile(name) {
    if (!storage || !keptNames.delete(name))
      return;  // only what storage holds; never another tab's recording under a name tried here
    try {
      storage.db.transaction(STORE, 'readwrite').objectStore(STORE).delete(name);
    } catch (e) {
      // Storage has gone: nothing is kept there.
    }
  }

  // ---- pointer input: the mouse as it is, a finger as the gestures it makes

  const eventFlags = (e) => (e.ctrlKey ? F.control : 0) | (e.shiftKey ? F.shift : 0) |
      (e.altKey ? F.alt : 0);
  // The page's buttons mask (1 left, 2 right, 4 middle) and each bit's button number.
  const BUTTON_BITS = [[1, 0, F.left], [2, 2, F.right], [4, 1, F.middle]];
  const heldFlags = (buttons) =>
    BUTTON_BITS.reduce((f, [bit, , flag]) => f | ((buttons & bit) ? flag : 0), 0);

  let mouseButtons = 0;

  // Presses and releases of several buttons come as one pointer's changes of its mask.
  function mouseEvent(e) {
    const p = clientPoint(e);
    const flags = eventFlags(e);
    for (const [bit, button] of BUTTON_BITS) {
      const now = e.buttons & bit;
      if (now === (mouseButtons & bit))
        continue;
      mouseButtons ^= bit;
      post(now ? EV.down : EV.up, button, p.x, p.y, flags | heldFlags(mouseButtons), 0, e.timeStamp);
    }
    if (e.type === 'pointermove')
      post(EV.move, 0, p.x, p.y, flags | heldFlags(mouseButtons), 0, e.timeStamp);
  }

  const touch = {
    fingers: new Map(),  // pointer id -> {start, at}
    state: 'idle',       // idle, pending, drag, long, multi, spent
    first: null,         // the id of the finger whose press is held back
    most: 0,             // fingers down at once in a multi-finger tap
    timer: 0,
    lastTap: null,       // {css, time} of the last one-finger tap
  };

  function touchPost(kind, button, p, held, time, extra = 0) {
    post(kind, button, p.x, p.y, F.touch | held | extra, 0, time);
  }

  // Where a finger is: its client point, for the program, and its page point in CSS pixels, for
  // the gestures' distances.
  const cssPoint = (e) => ({x: e.clientX, y: e.clientY});
  const cssDistance = (a, b) => Math.hypot(a.x - b.x, a.y - b.y);

  function touchDown(e) {
    const p = clientPoint(e);
    touch.fingers.set(e.pointerId,
                      {start: p, at: p, startCss: cssPoint(e), atCss: cssPoint(e), time: e.timeStamp});
    if (touch.state === 'idle') {
      touch.state = 'pending';
      touch.first = e.pointerId;
      touch.timer = setTimeout(longPress, LONG_PRESS_MS);
    } else if (touch.state === 'pending' || touch.state === 'multi') {
      clearTimeout(touch.timer);
      touch.state = 'multi';
      touch.most = Math.max(touch.most, touch.fingers.size);
    }
  }

  function longPress() {
    if (touch.state !== 'pending')
      return;
    touch.state = 'long';
    const p = touch.fingers.get(touch.first).start;
    const time = performance.now();
    touchPost(EV.down, 2, p, F.right, time);
    touchPost(EV.up, 2, p, 0, time);
  }

  const moved = (f) => cssDistance(f.atCss, f.startCss) > TOUCH_SLOP;

  function touchMove(e) {
    const f = touch.fingers.get(e.pointerId);
    if (!f)
      return;
    f.at = clientPoint(e);
    f.atCss = cssPoint(e);
    if (touch.state === 'pending' && moved(f)) {
      clearTimeout(touch.timer);
      touch.state = 'drag';
      touchPost(EV.down, 0, f.start, F.left, f.time);
    }
    if (touch.state === 'drag' && e.pointerId === touch.first)
      touchPost(EV.move, 0, f.at, F.left, e.timeStamp);
    else if (touch.state === 'multi' && moved(f))
      touch.state = 'spent';  // a swipe or a pinch of several fingers means nothing here
  }

  function touchUp(e) {
    const f = touch.fingers.get(e.pointerId);
    if (!f)
      return;
    touch.fingers.delete(e.pointerId);
    if (touch.state === 'pending') {
      clearTimeout(touch.timer);
      const last = touch.lastTap;
      const double = last && f.time - last.time <= DOUBLE_TAP_MS &&
          cssDistance(f.startCss, last.css) <= DOUBLE_TAP_RADIUS;
      touchPost(EV.down, 0, f.start, F.left, f.time, double ? F.double : 0);
      touchPost(EV.up, 0, f.start, 0, e.timeStamp);
      touch.lastTap = double ? null : {css: f.startCss, time: f.time};
      touch.state = 'idle';
    } else if (touch.state === 'drag' && e.pointerId === touch.first) {
      touchPost(EV.up, 0, clientPoint(e), 0, e.timeStamp);
      touch.state = 'spent';
    }
    if (touch.fingers.size === 0) {
      if (touch.state === 'multi' && (touch.most === 2 || touch.most === 3))
        post(EV.tap, 0, f.start.x, f.start.y, F.touch, touch.most, e.timeStamp);
      touch.state = 'idle';
      touch.most = 0;
    }
  }

  function touchCancel(e) {
    clearTimeout(touch.timer);
    touch.fingers.delete(e.pointerId);
    if (touch.state === 'drag')
      post(EV.blur, 0, 0, 0, 0, 0, e.timeStamp);
    touch.state = touch.fingers.size ? 'spent' : 'idle';
  }

  canvas.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    canvas.focus();
    // The pointer stays the canvas's until its release, wherever that happens.
    canvas.setPointerCapture(e.pointerId);
    if (e.pointerType === 'touch')
      touchDown(e);
    else
      mouseEvent(e);
  });
  canvas.addEventListener('pointermove', (e) => {
    if (e.pointerType === 'touch')
      touchMove(e);
    else
      mouseEvent(e);
  });
  canvas.addEventListener('pointerup', (e) => {
    if (e.pointerType === 'touch')
      touchUp(e);
    else
      mouseEvent(e);
  });
  canvas.addEventListener('pointercancel', (e) => {
    if (e.pointerType === 'touch') {
      touchCancel(e);
    } else {
      mouseButtons = 0;
      post(EV.blur, 0, 0, 0, 0, 0, e.timeStamp);
    }
  });
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());

  // Losing the focus with a button held ends the drag where the pointer was; a finger's gesture
  // ends there too, and one not yet told apart means nothing (no long press clears a slot
  // while the page is out of sight).
  function lost() {
    mouseButtons = 0;
    clearTimeout(touch.timer);
    if (touch.state !== 'idle')
      touch.state = 'spent';
    post(EV.blur, 0, 0, 0, 0, 0, performance.now());
  }
  window.addEventListener('blur', lost);
  document.addEventListener('visibilitychange', () => {
    if (document.hidden)
      lost();
  });

  // ---- keys, by character

  function keyCode(e) {
    if (e.key in NAMED_KEYS)
      return NAMED_KEYS[e.key];
    return /^[A-Za-z0-9]$/.test(e.key) ? e.key.toUpperCase().charCodeAt(0) : 0;
  }

  // The keys the dialog uses are not the browser's: Enter, Esc, F1, Space, the Alt letters,
  // and undo and redo.
  function isDialogKey(e) {
    if (e.key in NAMED_KEYS)
      return true;
    const letter = e.key.length === 1 ? e.key.toLowerCase() : '';
    if (e.altKey && /^[a-z]$/.test(letter))
      return true;
    return e.ctrlKey && (letter === 'z' || (letter === 'y' && !e.shiftKey));
  }

  window.addEventListener('keydown', (e) => {
    if (ended || box.open || !module || !overlay.hidden)
      return;
    if (isDialogKey(e))
      e.preventDefault();
    const code = keyCode(e);
    if (code)
      post(EV.key, 0, 0, 0, eventFlags(e) | (e.repeat ? F.repeat : 0), code, e.timeStamp);
  });

  // ---- the class's own sounds: the microphone, a chosen or dropped file, the store `sounds`

  // The program's rate: the microphone is recorded and a file resampled to it by the browser.
  const PROGRAM_RATE = 11025;
  // The most of a file decoded for an effect, as on the desktop.
  const DECODED_SECONDS = 30;
  const CLASS_SOUND = /^[A-Z0-9_]{1,8}\.WAV$/;

  let microphone = null;  // {stream, context, chunks} while recording

  // 0 recording, 1 no microphone, 2 the permission refused, 3 not a secure address.
  async function openMicrophone() {
    if (!window.isSecureContext)
      return 3;
    if (!navigator.mediaDevices || !navigator.mediaDevices.getUserMedia)
      return 1;
    let stream;
    try {
      stream = await navigator.mediaDevices.getUserMedia(
          {audio: {echoCancellation: false, noiseSuppression: false, autoGainControl: false}});
    } catch (e) {
      return e && (e.name === 'NotAllowedError' || e.name === 'SecurityError') ? 2 : 1;
    }
    // A context at the program's rate: the browser resamples the microphone into it.
    const context = new AudioContext({sampleRate: PROGRAM_RATE});
    const source = context.createMediaStreamSource(stream);
    const node = context.createScriptProcessor(1024, 1, 1);
    const mic = {stream, context, chunks: []};
    node.onaudioprocess = (e) => {
      const input = e.inputBuffer.getChannelData(0);
      const bytes = new Uint8Array(input.length);
      for (let i = 0; i < input.length; ++i)
        bytes[i] = Math.max(1, Math.min(255, Math.round(128 + 127 * input[i])));
      mic.chunks.push(bytes);
      post(EV.capture, 0, 0, 0, 0, 0, e.timeStamp || performance.now());
    };
    source.connect(node);
    node.connect(context.destination);  // a processor runs only when it leads somewhere
    await context.resume().catch(() => {});
    microphone = mic;
    return 0;
  }

  function takeCapture(heap, at, room) {
    if (!microphone)
      return 0;
    let n = 0;
    while (microphone.chunks.length && n < room) {
      const chunk = microphone.chunks[0];
      const part = chunk.subarray(0, room - n);
      heap.set(part, at + n);
      n += part.length;
      if (part.length === chunk.length)
        microphone.chunks.shift();
      else
        microphone.chunks[0] = chunk.subarray(part.length);
    }
    return n;
  }

  function closeMicrophone() {
    if (!microphone)
      return;
    for (const track of microphone.stream.getTracks())
      track.stop();
    microphone.context.close().catch(() => {});
    microphone = null;
  }

  // Files the user gave, decoded to mono at the program's rate: {name, samples, longer}, or
  // {name, samples: null} when the browser could not decode it. The program takes them by number.
  const decodedFiles = [];

  async function decodeFile(file) {
    const id = decodedFiles.length;
    const entry = {name: file.name, samples: null, longer: false};
    decodedFiles.push(entry);
    try {
      const whole = await new OfflineAudioContext(1, 1, PROGRAM_RATE)
          .decodeAudioData(await file.arrayBuffer());
      const seconds = Math.min(whole.duration, DECODED_SECONDS);
      const offline = new OfflineAudioContext(
          1, Math.max(1, Math.ceil(seconds * PROGRAM_RATE)), PROGRAM_RATE);
      const source = offline.createBufferSource();
      source.buffer = whole;  // mixed down to the one channel by the browser
      source.connect(offline.destination);
      source.start();
      entry.samples = (await offline.startRendering()).getChannelData(0);
      entry.longer = whole.duration > DECODED_SECONDS;
    } catch (e) {
      // Not a sound the browser reads: the program says which formats work.
    }
    post(EV.drop, 0, 0, 0, 0, id, performance.now());
  }

  function chooseSoundFile() {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = 'audio/*,.wav,.flac,.ogg,.oga,.opus,.mp3';
    input.onchange = () => {
      if (input.files && input.files[0])
        decodeFile(input.files[0]);
    };
    input.click();
  }

  // A file dropped anywhere on the page goes to the program (its box takes it when open).
  const carriesFiles = (e) => e.dataTransfer && Array.from(e.dataTransfer.types).includes('Files');
  window.addEventListener('dragover', (e) => {
    if (carriesFiles(e))
      e.preventDefault();
  });
  window.addEventListener('drop', (e) => {
    if (!carriesFiles(e))
      return;
    e.preventDefault();
    if (module && !ended && e.dataTransfer.files[0])
      decodeFile(e.dataTransfer.files[0]);
  });

  // The class's sounds that the storage keeps, read in the transaction t.
  async function keptClassSounds(t) {
    const [names, sounds] = await Promise.all([
      request(t.objectStore(SOUNDS_STORE).getAllKeys()),
      request(t.objectStore(SOUNDS_STORE).getAll()),
    ]);
    return names.map((name, i) => [name, sounds[i]])
        .filter(([name, bytes]) => typeof name === 'string' && CLASS_SOUND.test(name) &&
                                   bytes instanceof Uint8Array);
  }

  const finished = (t) => new Promise((resolve, reject) => {
    t.oncomplete = resolve;
    t.onerror = t.onabort = () => reject(t.error);
  });

  // The sound in the folder at once; 0 when the database keeps it too, 1 when it holds only
  // until the page closes (no storage, or no room in it).
  async function keepClassSound(name, bytes) {
    module.FS.writeFile(name, bytes);
    if (!storage)
      return 1;
    try {
      const t = storage.db.transaction(SOUNDS_STORE, 'readwrite');
      t.objectStore(SOUNDS_STORE).put(bytes, name);
      await finished(t);
      return 0;
    } catch (e) {
      return 1;
    }
  }

  // The site's sound again: fetched first, so that a failure changes nothing; 1 on failure.
  async function restoreClassSound(name) {
    try {
      const r = await fetch(`sounds/${name}`);
      if (!r.ok)
        return 1;
      module.FS.writeFile(name, new Uint8Array(await r.arrayBuffer()));
    } catch (e) {
      return 1;
    }
    if (storage) {
      const t = storage.db.transaction(SOUNDS_STORE, 'readwrite');
      t.objectStore(SOUNDS_STORE).delete(name);
      await finished(t).catch(() => {});
    }
    return 0;
  }

  // ---- what the program's backend calls (Module.page)

  const page = {
    // The program's text is Latin-1: each byte is its own code point.
    latin1: (heap, p, n) => String.fromCharCode.apply(null, heap.subarray(p, p + n)),
    present,
    openWindow(w, h, scale, at) {
      client = {width: w, height: h};
      framebuffer.width = w;
      framebuffer.height = h;
      enlarged = null;
      requestedScale = scale;
      layoutAt = at;
      layout();
    },
    touchScale: () => cssScale,
    closeWindow() {
      frame.hidden = true;
    },
    pollEvent: () => events.shift() || null,
    // The program waits with nothing left to do: it has painted all it was told (tests wait
    // for this between gestures).
    waitEvent() {
      startStream();
      if (events.length)
        return Promise.resolve(events.shift());
      window.quorvelIdle = true;
      return new Promise((r) => { wake = r; });
    },
    defineCursor(rgba, w, h, hx, hy) {
      imageCursors.push({rgba, w, h, hx, hy, scale: 0, css: ''});
      return SYSTEM_CURSORS.length + imageCursors.length - 1;
    },
    setCursor(id) {
      cursorId = id;
      showCursor();
    },
    setIcon(rgba, w, h) {
      icon = {rgba, w, h};
      if (shown)
        showIcon();
    },
    messageBox,
    fontMetrics,
    textWidth,
    renderText,
    openSound,
    closeSound,
    soundChanged,
    soundPending,
    awaitSound: fetchSound,
    siteFileHere,
    fetchSiteFile,
    claimName,
    keepFile,
    forgetFile,
    openMicrophone,
    takeCapture,
    closeMicrophone,
    chooseSoundFile,
    decodedName: (id) => (decodedFiles[id] ? decodedFiles[id].name : ''),
    decodedLength: (id) => (decodedFiles[id] && decodedFiles[id].samples ?
                                decodedFiles[id].samples.length : -1),
    decodedLonger: (id) => Boolean(decodedFiles[id] && decodedFiles[id].longer),
    takeDecoded(id, heap, at) {
      heap.set(decodedFiles[id].samples, at);
      decodedFiles[id].samples = null;  // taken once: the memory goes
    },
    keepClassSound,
    restoreClassSound,
    announce(text) {
      $('picked').textContent = text;
    },
    keepScoreCode: keepScoreInAddress,
    programEnded() {
      stop();
      showEnded();
    },
  };

  // ---- the composition kept in the address

  // After every step the address holds the scene and the score's code, every other value as
  // it was, so that a reload, Ricomincia, a bookmark or a link sent to another pupil reopens
  // it; it replaces the address in place, adding no step to the browser's history.
  function keepScoreInAddress(code) {
    const values = {scene: code.slice(-1), partitura: code};
    const named = (pair) => {
      const name = pair.split('=')[0];
      try {
        return decodeURIComponent(name.replace(/\+/g, ' '));
      } catch {
        return name;
      }
    };
    const done = new Set();
    const pairs = [];
    for (const pair of location.search.slice(1).split('&')) {
      const name = named(pair);
      if (!(name in values)) {
        pairs.push(pair);
      } else if (!done.has(name)) {  // the first is the one read; a repeat of it goes
        pairs.push(`${name}=${values[name]}`);
        done.add(name);
      }
    }
    for (const name of Object.keys(values))
      if (!done.has(name))
        pairs.push(`${name}=${values[name]}`);
    const search = pairs.filter((pair) => pair !== '').join('&');
    history.replaceState(history.state, '', `${location.pathname}?${search}${location.hash}`);
  }

  // ---- the end page: start again from the address, which holds the scene and the score

  function showEnded() {
    $('ended').hidden = false;
    $('restart').focus();
  }

  $('restart').addEventListener('click', () => location.replace(location.href));
  // A held Enter that ended the program does not start it again by its repeats.
  $('restart').addEventListener('keydown', (e) => {
    if (e.repeat)
      e.preventDefault();
  });
  $('copy-link').addEventListener('click', async () => {
    const said = document.querySelector('#ended .copied');
    try {
      await navigator.clipboard.writeText(location.href);
      said.textContent = 'Link copiato.';
    } catch (e) {
      // Without the clipboard (a plain http address, a refusal) the address is shown to copy.
      said.textContent = location.href;
    }
  });

  // ---- the canvas's name, from the scene that the program's title names

  const TITLE_PREFIX = 'Quorvel – ';
  function nameCanvas() {
    const title = document.title;
    const scene = title.startsWith(TITLE_PREFIX) ? title.slice(TITLE_PREFIX.length) : '';
    canvas.setAttribute('aria-label',
                        scene ? `Quorvel, paesaggio sonoro: ${scene}` : 'Quorvel, paesaggio sonoro');
  }
  new MutationObserver(nameCanvas).observe(document.head, {childList: true, characterData: true,
                                                           subtree: true});

  // The program has stopped, at its end or short of it: its sound, box and canvas go.
  function stop() {
    ended = true;
    clearTimeout(touch.timer);
    closeSound();
    if (box.open)
      box.close();
    frame.hidden = true;
  }

  // The program's code, its bytes counted into the loading sign as they arrive; where the
  // server compresses it, the sign cannot tell how far it is and just moves.
  async function fetchCode() {
    const response = await fetch('quorvel.wasm');
    const length = Number(response.headers.get('Content-Length'));
    if (!response.ok || !response.body || !length || response.headers.get('Content-Encoding'))
      return response;
    const bar = document.querySelector('#loading progress');
    let received = 0;
    const counted = response.body.pipeThrough(new TransformStream({
      transform(chunk, into) {
        received += chunk.length;
        bar.value = Math.min(1, received / length);
        into.enqueue(chunk);
      },
    }));
    return new Response(counted, {headers: {'Content-Type': 'application/wasm'}});
  }

  function fail(text) {
    $('loading').hidden = true;
    const note = $('note');
    note.textContent = text;
    note.hidden = false;
  }

  // The program's folder at its start: the names of the recordings that the storage keeps, so
  // that numbering goes on, and the class's own sounds, before the site's, so that they win.
  function fillFolder(fs, kept) {
    storage = kept;
    window.quorvelStorage = Boolean(kept);
    fs.mkdir('/quorvel');
    fs.chdir('/quorvel');
    for (const name of kept ? kept.names : []) {
      keptNames.add(name);
      fs.writeFile(name, new Uint8Array(0));
    }
    for (const [name, bytes] of kept ? kept.sounds : [])
      fs.writeFile(name, bytes);
  }

  async function start() {
    if (location.protocol === 'file:') {
      fail('Quorvel va aperto da un indirizzo http:// o https://, non come file.');
      return;
    }
    // The offline copy, the microphone and the clipboard need a secure address.
    $('insecure').hidden = window.isSecureContext;
    if (await newerBuildTookOver()) {
      location.reload();
      return;
    }
    window.addEventListener('resize', layout);
    watchRatio();
    layout();
    // The scene's files come beside the code: the scene is the address's where it names one,
    // the last of the program's words whatever the school's settings say, or else the school's.
    const school = loadSchoolSettings();
    (query.get('scene') !== null ? Promise.resolve({}) : school)
        .then((values) => fetchSceneFiles(programArguments(layeredValues(values, query))));
    // The code loads and compiles while the storage, the list of sounds and the font load; the
    // program's runtime is made as soon as its glue and the school's settings are there.
    const code = WebAssembly.compileStreaming(fetchCode());
    const script = document.createElement('script');
    const glue = new Promise((resolve, reject) => {
      script.onload = resolve;
      script.onerror = reject;
    });
    script.src = 'quorvel.js';
    document.head.append(script);
    const pageReady = Promise.all([openStorage(), listSounds(), loadFont()]);
    const [schoolValues] = await Promise.all([school, glue]);
    const settings = {
      page,
      arguments: programArguments(layeredValues(schoolValues, query)),
      // The program stopped short: the page says so rather than freezing on its last picture.
      onAbort() {
        stop();
        fail('Quorvel si è interrotto. Ricarica la pagina.');
      },
      instantiateWasm(imports, ready) {
        code.then((compiled) => WebAssembly.instantiate(compiled, imports))
            .then((instance) => ready(instance))
            .catch(() => fail('Quorvel non si è potuto avviare.'));
        return {};
      },
      // The program's runtime gets ready meanwhile; the program starts once the storage, the
      // list of sounds and the font are there, the folder filled.
      preRun: [() => {
        settings.addRunDependency('page');
        pageReady.then(([kept]) => {
          fillFolder(settings.FS, kept);
          settings.removeRunDependency('page');
        }).catch(() => fail('Quorvel non si è potuto avviare.'));
      }],
    };
    // The settings become the program's module: the backend reaches the page through them.
    module = settings;
    await createQuorvel(settings);
  }

  start().catch(() => fail('Quorvel non si è potuto avviare.'));
})();
