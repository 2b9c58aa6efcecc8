// SPDX-License-Identifier: GPL-3.0-or-later
// The offline copy: after one visit the page starts with the network gone, with its ambience,
// a preview and a recording as on the desktop; a new build published on the server never
// holds a start, fills a copy of its own and shows at the reload after, never mixed with the
// old one, nor kept while the site is half copied; a copy that no longer starts gives way to
// the network. The site served as scripts/run --web serves it, with its compressed copies; and
// over plain http, where there is no copy, the page says why.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const s = require('./support');
const {buildOf, filesOf, keptFor, anotherBuild, CACHED_FILES, LOOK_FOR_UPDATE, SHOWN_BUILD} =
    require('./site_builds');

const shared = s.browserAndSite();

const CAT = {x: 62 + 33 * 2 + 16, y: 146 + 16};
const RECORD = {x: 140, y: 35};

const cached = (page) => page.evaluate(CACHED_FILES);

// Waits until the worker serves the page and every sound has passed through it.
async function visitOnce(page) {
  await page.waitForFunction(() => window.quorvelSoundsArrived === true &&
                                 navigator.serviceWorker.controller !== null,
                             null, {timeout: s.DEADLINE});
}

const lookForUpdate = (page) => page.evaluate(LOOK_FOR_UPDATE);
const shownBuild = (page) => page.evaluate(SHOWN_BUILD);
const firstFrame = (page) => page.waitForFunction(() => window.quorvelFirstFrame !== undefined,
                                                  null, {timeout: s.DEADLINE});

test('after one visit the page works offline: first frame, ambience, preview, recording', async () => {
  const expected = s.referenceRecordings('3', [...s.desktop.click(CAT.x, CAT.y),
                                               ...s.desktop.doubleClick(400, 140),
                                               ...s.desktop.click(RECORD.x, RECORD.y)]);
  await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
    const page = await s.open(context, shared.site.origin, '?scene=3&tap=1');
    await visitOnce(page);
    // The page, its code, font, icons, the effects and this scene's ambience: the build's files.
    assert.deepStrictEqual(await cached(page), {[`quorvel-${buildOf(s.SITE)}`]: keptFor(s.SITE, 3)});
    // Chromium's own check of what its install prompt needs: the manifest, its icons, the worker.
    const cdp = await context.newCDPSession(page);
    // A test's browser context is an incognito one, where Chromium never offers it: that
    // error alone is the context's, not the page's.
    const {installabilityErrors} = await cdp.send('Page.getInstallabilityErrors');
    assert.deepStrictEqual(installabilityErrors.map((e) => e.errorId).filter((id) => id !== 'in-incognito'), []);
    const manifest = await cdp.send('Page.getAppManifest');
    assert.deepStrictEqual(manifest.errors, []);
    const parsed = JSON.parse(manifest.data);
    assert.deepStrictEqual([parsed.name, parsed.display, parsed.lang], ['Quorvel', 'standalone', 'it']);

    await context.setOffline(true);
    // Another scene's address, offline: any query is answered from the copy.
    await page.goto(`${shared.site.origin}/?scene=3&tap=1&x=1`);
    await firstFrame(page);
    // The school has no settings.json, so none was kept: offline, a plain "not found".
    assert.strictEqual(await page.evaluate(async () => (await fetch('settings.json')).status), 404);
    const ambience = s.wavSamples('CITTA.WAV'), cat = s.wavSamples('CATCRY.WAV');
    let tap = await s.waitForTap(page, 11025);
    assert.strictEqual(s.firstDifference(tap, ambience), -1, 'the ambience, offline');
    const before = tap.length;
    await s.mouse.click(page, CAT.x, CAT.y);
    tap = await s.waitForTap(page, before + cat.length + 11025);
    assert.ok(s.previewStart(tap, ambience, cat, before) >= 0, 'the cat previewed offline');
    await s.mouse.doubleClick(page, 400, 140);
    await s.settle(page);
    const d = await s.download(page, () => s.mouse.click(page, RECORD.x, RECORD.y));
    assert.strictEqual(d.name, 'QUORVEL0.WAV');
    assert.ok(d.bytes.equals(expected['QUORVEL0.WAV']), 'the recording as on the desktop');
    await s.shot(page, 'offline');
    assert.deepStrictEqual(page.errors, []);
  });
});

test('a new build published while a tab is open: the next reload starts at once, Ricomincia after it shows the new build',
     async () => {
  const b = anotherBuild('b');
  const site = await s.serve();
  try {
    await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
      const page = await s.open(context, site.origin, '?scene=2');
      await visitOnce(page);
      const a = `quorvel-${buildOf(s.SITE)}`;
      assert.deepStrictEqual(Object.keys(await cached(page)), [a]);

      site.setRoot(b.folder);
      // The next start: the build the page has, its first frame with no wait for the new one,
      // which fills its copy meanwhile from what the browser has and takes over.
      await page.reload();
      await firstFrame(page);
      assert.strictEqual(await shownBuild(page), null);
      await s.until('B serving the page', () => page.evaluate(async (name) =>
        navigator.serviceWorker.controller?.state === 'activated' &&
            (await caches.keys()).join() === name, `quorvel-${b.build}`));
      // The page went on with build A's program; its sounds come from B's copy now.
      await visitOnce(page);
      assert.deepStrictEqual(await cached(page), {[`quorvel-${b.build}`]: keptFor(b.folder, 2)});

      // One start more, by the end page's Ricomincia: build B, from its copy, and the whole of
      // B's code.
      await page.keyboard.press('Enter');
      await page.waitForSelector('#ended', {state: 'visible', timeout: s.DEADLINE});
      await Promise.all([page.waitForNavigation({timeout: s.DEADLINE}), page.click('#restart')]);
      await firstFrame(page);
      assert.strictEqual(await shownBuild(page), 'b');
      const wasm = await page.evaluate(async () => (await (await fetch('quorvel.wasm')).arrayBuffer()).byteLength);
      assert.strictEqual(wasm, b.wasm.length);
      assert.deepStrictEqual(page.errors, []);
    });
  } finally {
    site.server.close();
    fs.rmSync(b.folder, {recursive: true, force: true});
  }
});

test('a site caught half copied keeps starting from the copy it has, and takes the new build once whole',
     async () => {
  const b = anotherBuild('b');
  const site = await s.serve();
  const half = s.scratch('half');
  try {
    fs.cpSync(b.folder, half, {recursive: true});
    await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
      const page = await s.open(context, site.origin, '?scene=4');
      await visitOnce(page);
      const before = await cached(page);
      site.setRoot(half);
      // B's worker on the server, the code still A's, then half of B's copied.
      for (const [stage, wasm] of [['A\'s code', fs.readFileSync(path.join(s.SITE, 'quorvel.wasm'))],
                                   ['half of B\'s code', b.wasm.subarray(0, b.wasm.length >> 1)]]) {
        fs.writeFileSync(path.join(half, 'quorvel.wasm'), wasm);
        await page.reload();
        await firstFrame(page);
        assert.strictEqual(await lookForUpdate(page), 'redundant', stage);
        assert.strictEqual(await shownBuild(page), null, stage);
        // A refused install takes its half-filled cache away once it ends, which a busy machine
        // can leave for after the look above: the copy is the one it was by then.
        const same = (now) => JSON.stringify(now) === JSON.stringify(before);
        let now = null;
        await s.until(`${stage}: the copy as it was`, async () => same(now = await cached(page)))
            .catch(() => assert.deepStrictEqual(now, before, stage));
      }
      // The visit after the copy has ended: B takes over, and the reload after shows it.
      fs.writeFileSync(path.join(half, 'quorvel.wasm'), b.wasm);
      await page.reload();
      await firstFrame(page);
      await s.until('B installed', async () => (await lookForUpdate(page)) === 'none' &&
                                              `quorvel-${b.build}` in await cached(page));
      await page.reload();
      await firstFrame(page);
      assert.strictEqual(await shownBuild(page), 'b');
      await visitOnce(page);
      assert.deepStrictEqual(await cached(page), {[`quorvel-${b.build}`]: keptFor(b.folder, 4)});
      assert.deepStrictEqual(page.errors, []);
    });
  } finally {
    site.server.close();
    fs.rmSync(half, {recursive: true, force: true});
    fs.rmSync(b.folder, {recursive: true, force: true});
  }
});

test('a copy whose code no longer starts gives way to the network, and is kept whole again',
     async () => {
  await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
    const page = await s.open(context, shared.site.origin, '?scene=5');
    await visitOnce(page);
    const name = `quorvel-${buildOf(s.SITE)}`;
    // The kept code spoilt, as a damaged disk or another script of the site could leave it.
    await page.evaluate(async (n) => {
      const cache = await caches.open(n);
      await cache.put('quorvel.wasm', new Response(new Uint8Array(1000),
                                                   {headers: {'Content-Type': 'application/wasm'}}));
    }, name);
    await page.reload();
    await firstFrame(page);
    assert.ok(await page.isHidden('#note'), await page.textContent('#note'));
    await visitOnce(page);
    assert.deepStrictEqual(await cached(page), {[name]: keptFor(s.SITE, 5)});
    const kept = await page.evaluate(async (n) => {
      const bytes = await (await (await caches.open(n)).match('quorvel.wasm')).arrayBuffer();
      return Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', bytes)),
                        (b) => b.toString(16).padStart(2, '0')).join('');
    }, name);
    assert.strictEqual(kept, filesOf(s.SITE)['quorvel.wasm']);
    assert.deepStrictEqual(page.errors, []);
  });
});

test('served as scripts/run --web serves it: the compressed copies with their encoding', async () => {
  const serveSite = path.join(__dirname, '../../scripts/serve-site');
  const server = await s.startServer('scripts/serve-site', 'python3', [serveSite, s.SITE, '0']);
  try {
    const origin = server.origin;
    await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
      const encodings = {};
      // A response that comes while the context closes (an effect fetched in the background)
      // has no headers to read any more: passed over.
      context.on('response', (r) => r.allHeaders().then((headers) => {
        encodings[new URL(r.url()).pathname] = headers['content-encoding'] || '';
      }, () => {}));
      const page = await s.open(context, origin, '?scene=5');
      for (const file of ['/quorvel.wasm', '/quorvel.js', '/quorvel_page.js', '/sounds/MERCATO.WAV'])
        assert.strictEqual(encodings[file], 'br', file);
      assert.strictEqual(encodings['/DejaVuSans.woff2'], '', 'a font is compressed already');
      assert.deepStrictEqual(page.errors, []);
    });
  } finally {
    server.stop();
  }
});

// There is no worklet there: the mixer runs beside a script node on the page's thread, which the
// notice says may stutter; the stream is the same.
test('over plain http from a school\'s server the page says so in Italian and works without the copy',
     async () => {
       const browser = await s.launch(['--autoplay-policy=no-user-gesture-required',
                                       '--host-resolver-rules=MAP scuola.test 127.0.0.1']);
       try {
         const context = await browser.newContext({viewport: {width: 1024, height: 768}});
         const port = new URL(shared.site.origin).port;
         const page = await s.open(context, `http://scuola.test:${port}`, '?scene=1&tap=1');
         assert.strictEqual(await page.evaluate(() => window.isSecureContext), false);
         assert.match(await page.textContent('#insecure'),
                      /non è sicuro \(http\).*il suono può incepparsi.*https:\/\//);
         assert.ok(await page.isVisible('#insecure'));
         const ambience = s.wavSamples('MARE.WAV');
         let tap = await s.waitForTap(page, 11025);
         assert.strictEqual(s.firstDifference(tap, ambience), -1, 'the ambience');
         const lion = s.wavSamples('LION.WAV');
         const clicked = tap.length;
         await s.mouse.click(page, 62 + 33 * 3 + 16, 146 + 16);
         tap = await s.waitForTap(page, clicked + lion.length + 11025);
         assert.ok(s.previewStart(tap, ambience, lion, clicked) >= clicked, 'the lion mixed in');
         assert.ok(await page.evaluate(() => window.quorvelSoundCallbacks) > 0, 'by a script node');
         await page.waitForFunction(() => window.quorvelSoundsArrived === true, null,
                                    {timeout: s.DEADLINE});
         assert.strictEqual(await page.evaluate(() => 'serviceWorker' in navigator), false);
         await s.shot(page, 'insecure');
         assert.deepStrictEqual(page.errors, []);
       } finally {
         await browser.close();
       }
     });
