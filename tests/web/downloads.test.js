// SPDX-License-Identifier: GPL-3.0-or-later
// Every Registra reaches the child as a download, byte for byte the desktop's recording:
// with a storage quota too small for a recording or none at all, and however fast the clicks
// come; the next start numbers on from them either way. Storage keeps names only, also those
// that version 1 of the database kept with their bytes.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert');
const s = require('./support');

const shared = s.browserAndSite();

const DOG = {x: 62 + 33 + 16, y: 146 + 16};
const SLOT0 = {x: 400, y: 140};
const RECORD = {x: 140, y: 35};

// Opens the page with the dog in slot 0 and collects every download it starts, in order.
async function withDog(context, query = '?scene=3') {
  const page = await s.open(context, shared.site.origin, query);
  await s.mouse.click(page, DOG.x, DOG.y);
  await s.settle(page);
  await s.mouse.doubleClick(page, SLOT0.x, SLOT0.y);
  await s.settle(page);
  page.downloads = [];
  page.on('download', (d) => page.downloads.push(d));
  return page;
}

async function waitForDownloads(page, count) {
  await s.until(`${count} downloads`, () => page.downloads.length >= count);
  const files = [];
  for (const d of page.downloads)
    files.push({name: d.suggestedFilename(),
                bytes: require('node:fs').readFileSync(await d.path())});
  return files;
}

const dogMessages = (records) => [...s.desktop.click(DOG.x, DOG.y),
                                  ...s.desktop.doubleClick(SLOT0.x, SLOT0.y),
                                  ...Array.from({length: records}, () => s.desktop.click(RECORD.x, RECORD.y)).flat()];

for (const c of [{what: 'a quota of 200 KB', quota: 200 * 1024, claimed: 10},
                 {what: 'a quota of one byte: every claim refused', quota: 1, claimed: 0}]) {
  test(`${c.what}: ten Registra, ten downloads as on the desktop, and the next start goes on from them`, async () => {
    const expected = s.referenceRecordings('3', dogMessages(1))['QUORVEL0.WAV'];
    await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
      const probe = await context.newPage();
      await probe.goto(`${shared.site.origin}/sounds/names.txt`);
      const cdp = await context.newCDPSession(probe);
      await cdp.send('Storage.overrideQuotaForOrigin',
                     {origin: shared.site.origin, quotaSize: c.quota});
      const page = await withDog(context);
      for (let i = 0; i < 10; ++i) {
        await s.mouse.click(page, RECORD.x, RECORD.y);
        await s.settle(page);
      }
      const files = await waitForDownloads(page, 10);
      assert.deepStrictEqual(files.map((f) => f.name),
                             Array.from({length: 10}, (_, i) => `QUORVEL${i}.WAV`));
      for (const f of files)
        assert.ok(f.bytes.equals(expected), `${f.name} as the desktop's recording`);
      assert.strictEqual(await page.isHidden('#box'), true, 'no error box');
      assert.strictEqual(Object.keys(await s.storedRecordings(page)).length, c.claimed);
      assert.deepStrictEqual(page.errors, []);
      // The next start numbers on from what this one knew, the storage full or not.
      await page.close();
      const next = await withDog(context);
      await s.mouse.click(next, RECORD.x, RECORD.y);
      const [after] = await waitForDownloads(next, 1);
      assert.strictEqual(after.name, 'QUORVEL10.WAV');
      assert.deepStrictEqual(next.errors, []);
    });
  });
}

test('twenty clicks on Registra within a second give twenty downloads', async () => {
  await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
    const page = await withDog(context);
    const p = await s.pagePoint(page, RECORD.x, RECORD.y);
    for (let i = 0; i < 20; ++i)
      await page.mouse.click(p.x, p.y);
    const files = await waitForDownloads(page, 20);
    assert.deepStrictEqual(files.map((f) => f.name).sort(),
                           Array.from({length: 20}, (_, i) => `QUORVEL${i}.WAV`).sort());
    assert.ok(files.every((f) => f.bytes.equals(files[0].bytes)));
  });
});

test('a database of version 1 keeps its recordings\' names and lets their bytes go', async () => {
  await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
    const probe = await context.newPage();
    await probe.goto(`${shared.site.origin}/sounds/names.txt`);
    await probe.evaluate(() => new Promise((resolve, reject) => {
      const r = indexedDB.open('quorvel', 1);
      r.onupgradeneeded = () => r.result.createObjectStore('recordings');
      r.onerror = () => reject(r.error);
      r.onsuccess = () => {
        const t = r.result.transaction('recordings', 'readwrite');
        for (const name of ['QUORVEL0.WAV', 'QUORVEL1.WAV'])
          t.objectStore('recordings').put(new Uint8Array(5000), name);
        t.oncomplete = () => {
          r.result.close();
          resolve();
        };
      };
    }));
    await probe.close();
    const page = await withDog(context);
    await s.mouse.click(page, RECORD.x, RECORD.y);
    const [file] = await waitForDownloads(page, 1);
    assert.strictEqual(file.name, 'QUORVEL2.WAV');
    assert.deepStrictEqual(await s.storedRecordings(page),
                           {'QUORVEL0.WAV': 'QUORVEL0.WAV', 'QUORVEL1.WAV': 'QUORVEL1.WAV',
                            'QUORVEL2.WAV': 'QUORVEL2.WAV'});
    const stores = await page.evaluate(() => new Promise((resolve) => {
      const r = indexedDB.open('quorvel');
      r.onsuccess = () => {
        resolve([r.result.version, [...r.result.objectStoreNames]]);
        r.result.close();
      };
    }));
    assert.deepStrictEqual(stores, [2, ['recordings', 'sounds']]);
  });
});
