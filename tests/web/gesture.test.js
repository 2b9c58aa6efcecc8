// SPDX-License-Identifier: GPL-3.0-or-later
// The sound starts on a class's first gesture, in Chromium with its own autoplay policy (no
// flag, no stand-in AudioContext): a finger's tap, a click or a key on the overlay, which
// covers the page with the focus until the sound runs and keeps that gesture from the
// program. Until the sound runs nothing here is read with playwright's own evaluate, which
// counts as a user gesture and would let the sound start by itself: the page's state is read
// through CDP with userGesture false.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert');
const s = require('./support');

const shared = s.browserAndSite({ownAutoplay: true});

const STATE = `({overlay: !document.getElementById('overlay').hidden,
                 focused: document.activeElement && document.activeElement.id,
                 blocks: window.quorvelSoundTap.length,
                 ended: !document.getElementById('ended').hidden})`;

// The cat's cell, in page coordinates, read without a gesture.
async function catCell(read) {
  return read(`(() => {
    const b = document.getElementById('quorvel').getBoundingClientRect();
    return {x: b.left + (62 + 33 * 2 + 16) * b.width / 800, y: b.top + (146 + 16) * b.height / 601};
  })()`);
}

// Opens the page and waits, without a gesture, for its first frame and the overlay.
async function openHeld(context) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.errors = errors;
  await page.goto(`${shared.site.origin}/?scene=1&tap=1`);
  const read = await s.reader(page);
  await read.until('the first frame', 'window.quorvelFirstFrame !== undefined');
  const state = await read.until('the overlay', `(${STATE}).overlay && ${STATE}`);
  assert.deepStrictEqual(state, {overlay: true, focused: 'overlay', blocks: 0, ended: false},
                         'held: the overlay with the focus, no sound');
  return {page, read};
}

// After the gesture: the overlay gone, the tap fed with the ambience, the program running and
// nothing picked under the overlay.
async function assertStarted(page, read, before) {
  await read.until('the sound to run', `(${STATE}).blocks > 4 && !(${STATE}).overlay`);
  const state = await read(STATE);
  assert.strictEqual(state.ended, false, 'the program goes on');
  const tap = await s.soundTap(page);
  assert.strictEqual(s.firstDifference(tap, s.wavSamples('MARE.WAV')), -1, 'the ambience alone');
  await s.settle(page);
  assert.ok((await s.canvasPixels(page)).equals(before), 'the gesture was not the program\'s');
  assert.deepStrictEqual(page.errors, []);
}

const canvasNow = (read) => read(`(() => {
  const c = window.quorvelFramebuffer;
  return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data).join();
})()`);

const GESTURES = [
  {
    what: 'a finger\'s tap on a tablet',
    options: {hasTouch: true, isMobile: true, viewport: {width: 1024, height: 768}},
    async make(page, read) {
      const p = await catCell(read);
      await read.cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [p]});
      await read.cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
    },
    shot: 'start-overlay-touch',
  },
  {
    what: 'a click',
    options: {viewport: {width: 1024, height: 768}},
    async make(page, read) {
      const p = await catCell(read);
      await page.mouse.click(p.x, p.y);
    },
  },
  {
    what: 'Enter on the overlay, which does not end the program',
    options: {viewport: {width: 1024, height: 768}},
    make: (page) => page.keyboard.press('Enter'),
  },
  {
    what: 'Space on the overlay',
    options: {viewport: {width: 1024, height: 768}},
    make: (page) => page.keyboard.press(' '),
  },
];

for (const c of GESTURES) {
  test(`the sound starts on ${c.what}`, async () => {
    await s.withContext(shared.browser, c.options, async (context) => {
      const {page, read} = await openHeld(context);
      if (c.shot)
        await s.shot(page, c.shot);
      const picture = await canvasNow(read);
      await c.make(page, read);
      await assertStarted(page, read, Buffer.from(
          new Uint8Array(picture.split(',').map(Number))));
      if (c.shot)
        await s.shot(page, `${c.shot}-started`);
    });
  });
}
