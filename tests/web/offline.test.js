// SPDX-License-Identifier: GPL-3.0-or-later
// The offline copy: after one visit the page starts with the network gone, with its ambience,
// a preview and a recording as on the desktop; a new build published on the server fills a
// copy of its own on the next visit and replaces the old one, never mixing the two. The site
// served as scripts/run --web serves it, with its compressed copies; and over plain http,
// where there is no copy, the page says why.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const s = require('./support');

const shared = s.browserAndSite();

const CAT = {x: 62 + 33 * 2 + 16, y: 146 + 16};
const RECORD = {x: 140, y: 35};

// The names of the page's caches and how many files each holds.
const cached = (page) => page.evaluate(async () => {
  const found = {};
  for (const name of await caches.keys())
    found[name] = (await (await caches.open(name)).keys()).length;
  return found;
});

// Waits until the worker serves the page and every sound has passed through it.
async function visitOnce(page) {
  await page.waitForFunction(() => window.quorvelSoundsArrived === true &&
                                 navigator.serviceWorker.controller !== null,
                             null, {timeout: s.DEADLINE});
}

const buildOf = (folder) =>
  /const BUILD = '([0-9a-f]+)'/.exec(fs.readFileSync(path.join(folder, 'service_worker.js'), 'utf8'))[1];

test('after one visit the page works offline: first frame, ambience, preview, recording', async () => {
  const expected = s.referenceRecordings('3', [...s.desktop.click(CAT.x, CAT.y),
                                               ...s.desktop.doubleClick(400, 140),
                                               ...s.desktop.click(RECORD.x, RECORD.y)]);
  await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
    const page = await s.open(context, shared.site.origin, '?scene=3&tap=1');
    await visitOnce(page);
    const caches = await cached(page);
    assert.deepStrictEqual(Object.keys(caches), [`quorvel-${buildOf(s.SITE)}`]);
    // Every file of the build but the worker itself: the page, its code, font, icons, sounds.
    const files = JSON.parse(/const FILES = (\[.*\]);/.exec(
        fs.readFileSync(path.join(s.SITE, 'service_worker.js'), 'utf8'))[1]);
    assert.strictEqual(Object.values(caches)[0], files.length);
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
    await page.waitForFunction(() => window.quorvelFirstFrame !== undefined, null,
                               {timeout: s.DEADLINE});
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

test('a new build on the server replaces the offline copy on the next visit', async () => {
  // Build B: the same site with a page that says so, and so another hash.
  const b = s.scratch('build-b');
  try {
    fs.cpSync(s.SITE, b, {recursive: true});
    const page0 = path.join(b, 'index.html');
    fs.writeFileSync(page0, fs.readFileSync(page0, 'utf8').replace('<body>', '<body data-build="b">'));
    for (const copy of ['.gz', '.br'])
      fs.rmSync(page0 + copy, {force: true});
    const worker = path.join(b, 'service_worker.js');
    fs.writeFileSync(worker, fs.readFileSync(worker, 'utf8').replace(
        /const BUILD = '[0-9a-f]+'/, "const BUILD = 'b0b0b0b0b0b0b0b0'"));
    const site = await s.serve();
    try {
      await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
        const page = await s.open(context, site.origin, '?scene=2');
        await visitOnce(page);
        assert.deepStrictEqual(Object.keys(await cached(page)), [`quorvel-${buildOf(s.SITE)}`]);

        site.setRoot(b);
        // The next visit: still build A from the copy, while B fills its own.
        await page.reload();
        await page.waitForFunction(() => window.quorvelFirstFrame !== undefined, null,
                                   {timeout: s.DEADLINE});
        assert.strictEqual(await page.getAttribute('body', 'data-build'), null);
        await s.until('B installed and waiting', () => page.evaluate(async () => {
          const r = await navigator.serviceWorker.getRegistration();
          return Boolean(r && r.waiting);
        }));
        const copies = await cached(page);
        assert.ok('quorvel-b0b0b0b0b0b0b0b0' in copies, JSON.stringify(copies));

        // The visit after, once no tab shows A: B serves the page, and A's copy is gone.
        const errors = page.errors;
        await page.close();
        const next = await s.open(context, site.origin, '?scene=2');
        assert.strictEqual(await next.getAttribute('body', 'data-build'), 'b');
        await s.until('A\'s copy gone', () => next.evaluate(async () => (await caches.keys()).length === 1));
        assert.deepStrictEqual(Object.keys(await cached(next)), ['quorvel-b0b0b0b0b0b0b0b0']);
        assert.deepStrictEqual([...errors, ...next.errors], []);
      });
    } finally {
      site.server.close();
    }
  } finally {
    fs.rmSync(b, {recursive: true, force: true});
  }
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

test('over plain http from a school\'s server the page says so in Italian and works without the copy',
     async () => {
       const browser = await s.launch(['--autoplay-policy=no-user-gesture-required',
                                       '--host-resolver-rules=MAP scuola.test 127.0.0.1']);
       try {
         const context = await browser.newContext({viewport: {width: 1024, height: 768}});
         const port = new URL(shared.site.origin).port;
         const page = await s.open(context, `http://scuola.test:${port}`, '?scene=1');
         assert.strictEqual(await page.evaluate(() => window.isSecureContext), false);
         assert.match(await page.textContent('#insecure'), /non è sicuro \(http\).*https:\/\//);
         assert.ok(await page.isVisible('#insecure'));
         await page.waitForFunction(() => window.quorvelSoundsArrived === true, null,
                                    {timeout: s.DEADLINE});
         assert.strictEqual(await page.evaluate(() => 'serviceWorker' in navigator), false);
         await s.shot(page, 'insecure');
         assert.deepStrictEqual(page.errors, []);
       } finally {
         await browser.close();
       }
     });
