// SPDX-License-Identifier: GPL-3.0-or-later
// The page on a school's slow line (1.6 Mbit/s down, 150 ms each way, as CDP emulates it): the
// loading sign shows in the page's grey until the first frame, which needs no effect's file;
// an effect clicked before its file has come waits for it, the ambience playing on, and then
// plays from its first sample.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert');
const s = require('./support');

const shared = s.browserAndSite();

const SCHOOL_LINE = {offline: false, latency: 150, downloadThroughput: 1.6e6 / 8,
                     uploadThroughput: 0.5e6 / 8};
const CAT = {x: 62 + 33 * 2 + 16, y: 146 + 16};

test('on a slow line: the loading sign first, then the picture; an effect not yet come plays once it has',
     async () => {
       await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
         let release;
         const held = new Promise((resolve) => { release = resolve; });
         let catAsked = false;
         await context.route('**/sounds/CATCRY.WAV', async (route) => {
           catAsked = true;
           await held;
           await route.continue();
         });
         // The sign as the page first paints it, noted there: a round trip after it showed can
         // come after the first frame on a busy machine.
         await context.addInitScript(() => document.addEventListener('DOMContentLoaded', () =>
           requestAnimationFrame(() => {
             const sign = document.getElementById('loading');
             window.quorvelFirstSign = {
               shown: !sign.hidden && sign.getBoundingClientRect().height > 0 &&
                      window.quorvelFirstFrame === undefined,
               frame: document.getElementById('frame').hidden,
               text: sign.querySelector('p').textContent,
               page: getComputedStyle(document.body).backgroundColor,
             };
           })));
         const page = await context.newPage();
         const errors = [];
         page.on('pageerror', (e) => errors.push(e.message));
         const cdp = await context.newCDPSession(page);
         await cdp.send('Network.enable');
         await cdp.send('Network.emulateNetworkConditions', SCHOOL_LINE);
         await page.goto(`${shared.site.origin}/?scene=3&tap=1`, {waitUntil: 'commit'});
         await page.waitForSelector('#loading', {state: 'visible', timeout: s.DEADLINE});
         await s.shot(page, 'loading');
         const sign = await (await page.waitForFunction(() => window.quorvelFirstSign, null,
                                                        {timeout: s.DEADLINE})).jsonValue();
         assert.deepStrictEqual(sign, {shown: true, frame: true, text: 'Caricamento…',
                                       page: 'rgb(90, 90, 90)'});
         await page.waitForFunction(() => window.quorvelFirstFrame !== undefined, null,
                                    {timeout: s.DEADLINE * 2});
         assert.ok(await page.isHidden('#loading'));
         // Before the first frame only the scene's ambience was asked for.
         const asked = await page.evaluate(() => performance.getEntriesByType('resource')
             .filter((e) => e.startTime < window.quorvelFirstFrame && /\.WAV$/.test(e.name))
             .map((e) => e.name.split('/').pop()));
         assert.deepStrictEqual(asked, ['CITTA.WAV']);

         const ambience = s.wavSamples('CITTA.WAV'), cat = s.wavSamples('CATCRY.WAV');
         const before = (await s.waitForTap(page, 512)).length;
         await s.mouse.click(page, CAT.x, CAT.y);
         // Asked for by the click, or by the background before it.
         await s.until('the cat\'s file asked for', () => catAsked);
         // While it is on its way the ambience plays on, alone.
         let tap = await s.waitForTap(page, before + 11025);
         assert.strictEqual(s.firstDifference(tap, ambience), -1, 'the ambience alone meanwhile');
         const arrived = tap.length;
         release();
         tap = await s.waitForTap(page, arrived + cat.length + 11025);
         assert.ok(s.previewStart(tap, ambience, cat, arrived) >= 0, 'the cat, once it came');
         assert.deepStrictEqual(errors, []);
       });
     });
