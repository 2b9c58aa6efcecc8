// SPDX-License-Identifier: GPL-3.0-or-later
// The program's input: a queue of events that its wait sleeps on, filled by the mouse as it is,
// a finger or a pen as the gestures it makes, and the keys the dialog reads, by character.
'use strict';

// CWebEvent's kinds and flags (web_backend.h).
const EV = {down: 1, up: 2, move: 3, key: 4, blur: 5, tap: 6, capture: 7, drop: 8, frame: 9,
            keyUp: 10, itemFocus: 11, itemAction: 12, contrast: 13};
const F = {
  control: 0x1, shift: 0x2, alt: 0x4, repeat: 0x8, touch: 0x10, double: 0x20,
  left: 0x40, right: 0x80, middle: 0x100,
};
// The framework's key codes (messages.h) of the named keys the dialog uses anywhere, and of
// those it uses while the focus is on one of its items.
const NAMED_KEYS = {Enter: 0x0D, Escape: 0x1B, ' ': 0x20, F1: 0x70};
const ITEM_KEYS = {
  Tab: 0x09, Backspace: 0x08, Delete: 0x2E, Home: 0x24, End: 0x23, ArrowLeft: 0x25,
  ArrowUp: 0x26, ArrowRight: 0x27, ArrowDown: 0x28, ContextMenu: 0x5D, F10: 0x79,
};
// The + and - keys by their place, whatever they type with Shift or on this layout: the
// keypad's, the two right of 0 (US, UK), and the keys that carry + and - on Italian, German
// and Spanish layouts (right of P, and of the full stop's key).
const PLACED_KEYS = {
  NumpadAdd: 0x6B, Equal: 0x6B, BracketRight: 0x6B,
  NumpadSubtract: 0x6D, Minus: 0x6D, Slash: 0x6D,
};

// Touch, in CSS pixels (about a quarter of a millimetre each at any scale): a press waits
// until it moves this far, is released or is held; two taps this close are a double tap.
const TOUCH_SLOP = 10;
const LONG_PRESS_MS = 500;
const DOUBLE_TAP_MS = 500;
const DOUBLE_TAP_RADIUS = 24;

const eventFlags = (e) => (e.ctrlKey ? F.control : 0) | (e.shiftKey ? F.shift : 0) |
    (e.altKey ? F.alt : 0);
// The page's buttons mask (1 left, 2 right, 4 middle) and each bit's button number.
const BUTTON_BITS = [[1, 0, F.left], [2, 2, F.right], [4, 1, F.middle]];
const heldFlags = (buttons) =>
  BUTTON_BITS.reduce((f, [bit, , flag]) => f | ((buttons & bit) ? flag : 0), 0);

// The key's framework code as the program takes it here: where the focus is on one of its
// items (onItem), the item's keys too. 0 for a key it has no use for.
function keyCode(e, onItem) {
  if (e.key in NAMED_KEYS)
    return NAMED_KEYS[e.key];
  // Never with Alt: Alt+arrows are the browser's back and forward.
  if (onItem && !e.altKey && e.key in ITEM_KEYS)
    return ITEM_KEYS[e.key];
  if (onItem && e.code in PLACED_KEYS && !e.ctrlKey && !e.altKey)
    return PLACED_KEYS[e.code];
  return /^[A-Za-z0-9]$/.test(e.key) ? e.key.toUpperCase().charCodeAt(0) : 0;
}

// The keys that are the program's and not the browser's: Enter, Esc, F1, Space, the item's
// keys on an item, the program's own Alt letters (altLetters) and undo and redo. Every other
// Alt key goes on to the browser.
function isProgramKey(e, onItem, altLetters) {
  if (e.key in NAMED_KEYS || (onItem && keyCode(e, true) !== keyCode(e, false)))
    return true;
  const letter = e.key.length === 1 ? e.key.toLowerCase() : '';
  if (e.altKey && !e.ctrlKey && altLetters.has(letter))
    return true;
  return e.ctrlKey && !e.altKey && (letter === 'z' || (letter === 'y' && !e.shiftKey));
}

// program: {module, ended}; clientPoint: a pointer event's place in client pixels; items: the
// accessible items' elements (accessible.js), told the program's Tab when its own box is open;
// the keys go to the program only while neither the page's box nor the overlay shows.
function createInput({program, canvas, clientPoint, box, overlay, items}) {
  // ---- events: a queue that the program's wait sleeps on

  const events = [];
  let wake = null;

  function post(kind, button, x, y, flags, key, time) {
    if (program.ended)
      return;  // with the program gone, a later blur or finger would only pile up here
    window.quorvelIdle = false;
    events.push(Int32Array.of(kind, button, x, y, flags, key, Math.round(time)));
    if (wake) {
      const resolve = wake;
      wake = null;
      resolve(events.shift());
    }
  }

  // The program waits with nothing left to do: it has painted all it was told (tests wait for
  // this between gestures).
  function waitEvent() {
    if (events.length)
      return Promise.resolve(events.shift());
    window.quorvelIdle = true;
    return new Promise((r) => { wake = r; });
  }

  // ---- pointer input: the mouse as it is, a finger (or a pen's tip) as the gestures it makes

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

  // A finger and a pen's tip alike: a tap, a double tap, a drag, a long press.
  const byTip = (e) => e.pointerType === 'touch' || e.pointerType === 'pen';

  canvas.addEventListener('pointerdown', (e) => {
    // Nor the mouse nor a finger moves the keyboard's focus (the program's or the page's).
    e.preventDefault();
    // The pointer stays the canvas's until its release, wherever that happens.
    canvas.setPointerCapture(e.pointerId);
    if (byTip(e))
      touchDown(e);
    else
      mouseEvent(e);
  });
  canvas.addEventListener('pointermove', (e) => {
    if (byTip(e))
      touchMove(e);
    else
      mouseEvent(e);
  });
  canvas.addEventListener('pointerup', (e) => {
    if (byTip(e))
      touchUp(e);
    else
      mouseEvent(e);
  });
  canvas.addEventListener('pointercancel', (e) => {
    if (byTip(e)) {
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

  // ---- keys: by character, and by name or place on one of the program's items

  function programKey(e, kind) {
    if (program.ended || box.open || !program.module || !overlay.hidden)
      return;
    const onItem = items.hasFocus();
    // Tab moves the document's focus among the items' groups, the program's following it;
    // inside the program's own box, its focus stays there.
    if (e.key === 'Tab' && !items.boxOpen())
      return;
    const code = keyCode(e, onItem || e.key === 'Tab');
    if (isProgramKey(e, onItem || e.key === 'Tab', items.altLetters()))
      e.preventDefault();
    if (code)
      post(kind, 0, 0, 0, eventFlags(e) | (e.repeat ? F.repeat : 0), code, e.timeStamp);
  }
  window.addEventListener('keydown', (e) => programKey(e, EV.key));
  window.addEventListener('keyup', (e) => programKey(e, EV.keyUp));

  // ---- frames: while the program asks, one event at each of the display's frames (never two
  // waiting), or once a second where the user asks the page for less motion

  let framesWanted = false;
  let frameRequest = 0;
  let lastFrame = -Infinity;
  const reducedMotion = matchMedia('(prefers-reduced-motion: reduce)');

  function nextFrame(time) {
    frameRequest = 0;
    if (!framesWanted || program.ended)
      return;
    const due = !reducedMotion.matches || time - lastFrame >= 1000;
    if (due && !events.some((e) => e[0] === EV.frame)) {
      lastFrame = time;
      post(EV.frame, 0, 0, 0, 0, 0, time);
    }
    frameRequest = requestAnimationFrame(nextFrame);
  }

  function requestFrames(on) {
    framesWanted = on;
    if (on && !frameRequest)
      frameRequest = requestAnimationFrame(nextFrame);
  }

  return {
    post,
    requestFrames,
    pollEvent: () => events.shift() || null,
    waitEvent,
    // The program has stopped: a press held back for a long press never comes.
    stop() {
      clearTimeout(touch.timer);
    },
  };
}
