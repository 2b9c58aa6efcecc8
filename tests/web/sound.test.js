// SPDX-License-Identifier: GPL-3.0-or-later
// The page's sound tap: the mixer's own samples from the device's first block on. The ambience
// loops byte for byte from its first sample, and a picked effect's preview is mixed over it
// from a sample after the click, as the device mixes it.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert');
const s = require('./support');

const shared = s.browserAndSite();

test('the ambience loops from its first sample and a preview mixes over it', async () => {
  await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
    const page = await s.open(context, shared.site.origin, '?scene=1&tap=1');
    const ambience = s.wavSamples('MARE.WAV');
    // Past the first wrap of the loop.
    let tap = await s.waitForTap(page, ambience.length + 11025);
    assert.strictEqual(s.firstDifference(tap, ambience), -1, 'the ambience alone, looped');
    assert.ok(await page.evaluate(() => window.quorvelSoundTap.every((b) => b.length === 512)));

    // The lion, row 0 column 3.
    const lion = s.wavSamples('LION.WAV');
    const clicked = tap.length;
    await s.mouse.click(page, 62 + 33 * 3 + 16, 146 + 16);
    tap = await s.waitForTap(page, clicked + lion.length + 11025);
    const start = s.previewStart(tap, ambience, lion, clicked);
    assert.ok(start >= clicked, 'the lion mixed over the ambience from a sample after the click');
    assert.deepStrictEqual(page.errors, []);
  });
});

test('at the browser\'s own rate the tap is still the mixer\'s blocks, none dropped or repeated',
     async () => {
       await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
         await context.addInitScript(s.refuseMixerRate);
         const page = await s.open(context, shared.site.origin, '?scene=2&tap=1');
         assert.notStrictEqual(await page.evaluate(() => new AudioContext().sampleRate), 11025);
         const tap = await s.waitForTap(page, 3 * 11025);
         assert.ok(await page.evaluate(() => window.quorvelSoundTap.every((b) => b.length === 512)));
         assert.strictEqual(s.firstDifference(tap, s.wavSamples('AIRPORT.WAV')), -1);
       });
     });

// Where the browser gives no sound, the program runs silent: it starts, picks and plays on.
const NO_SOUND = [
  {what: 'a browser without Web Audio', script: () => { delete window.AudioContext; }},
  {
    what: 'an AudioContext the browser refuses',
    script: () => {
      window.AudioContext = class {
        constructor() {
          throw new DOMException('no output device', 'NotAllowedError');
        }
      };
    },
  },
  {
    what: 'a sound worklet the browser refuses',
    script: () => {
      window.AudioWorkletNode = class {
        constructor() {
          throw new DOMException('not supported', 'NotSupportedError');
        }
      };
    },
  },
  // A very old browser on a secure address: the page says why it is silent.
  {what: 'no AudioWorklet', script: () => { delete window.AudioWorkletNode; }, said: true},
];

for (const c of NO_SOUND) {
  test(`with ${c.what} the program runs silent`, async () => {
    await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
      await context.addInitScript(c.script);
      const page = await s.open(context, shared.site.origin, '?scene=1&tap=1');
      await s.settle(page);
      const before = await s.canvasPixels(page);
      await s.mouse.click(page, 62 + 33 * 3 + 16, 146 + 16);  // picks the lion
      await s.settle(page);
      assert.ok(!(await s.canvasPixels(page)).equals(before), 'the lion picked');
      assert.ok(await page.isHidden('#note'));
      assert.ok(await page.isHidden('#overlay'));
      assert.strictEqual(await page.isVisible('#silent'), Boolean(c.said));
      if (c.said)
        assert.match(await page.textContent('#silent'), /non ha AudioWorklet.*senza suono/);
      assert.deepStrictEqual(await page.evaluate(() => window.quorvelSoundTap.length), 0);
      assert.deepStrictEqual(page.errors, []);
    });
  });
}
