// SPDX-License-Identifier: GPL-3.0-or-later
// The message box as a modal dialog over the canvas, closed with Enter, Esc or Space while the
// program goes on: the measuring box of Control + right click, and the write-error box of a
// recording that the page's folder cannot hold, which leaves nothing behind. And the end of
// the program.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert');
const s = require('./support');

const shared = s.browserAndSite();

const DOG = {x: 62 + 33 + 16, y: 146 + 16};
const RECORD = {x: 140, y: 35};

async function withPage(query, run, init = null) {
  await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
    if (init)
      await context.addInitScript(init);
    await run(await s.open(context, shared.site.origin, query), context);
  });
}

async function rightClick(page, x, y, modifiers) {
  for (const key of modifiers)
    await page.keyboard.down(key);
  await s.mouse.click(page, x, y, {button: 'right'});
  for (const key of modifiers)
    await page.keyboard.up(key);
}

const box = (page) => page.evaluate(() => {
  const b = document.getElementById('box');
  return b.open ? {caption: b.querySelector('.caption').textContent,
                   text: b.querySelector('.text').textContent} : null;
});

async function closeWith(page, key) {
  await page.keyboard.press(key);
  await page.waitForSelector('#box', {state: 'hidden', timeout: s.DEADLINE});
  await s.settle(page);
}


test('Control + right click shows the coordinates; with Shift as well it clears instead',
     async () => {
       await withPage('?scene=3', async (page) => {
         const empty = await s.slot0Pixels(page);
         await s.mouse.click(page, DOG.x, DOG.y);
         await s.mouse.doubleClick(page, 400, 140);
         await s.settle(page);
         const assigned = await s.slot0Pixels(page);
         assert.notStrictEqual(assigned, empty);

         // Each of the box's keys closes it, and goes no further than the box.
         for (const key of ['Enter', 'Escape', 'Space']) {
           await rightClick(page, 400, 140, ['Control']);
           await page.waitForSelector('#box', {state: 'visible', timeout: s.DEADLINE});
           assert.deepStrictEqual(await box(page), {caption: 'Coordinate click', text: '400, 140'});
           await s.shot(page, 'message-box');
           await closeWith(page, key);
           assert.strictEqual(await s.slot0Pixels(page), assigned, `${key}: the box cleared nothing`);
         }

         await rightClick(page, 400, 140, ['Control', 'Shift']);
         await s.settle(page);
         assert.strictEqual(await box(page), null);
         assert.strictEqual(await s.slot0Pixels(page), empty, 'cleared');
         // The program went on after each key closed the box: it is still running.
         assert.ok(await page.isHidden('#ended'));
       });
     });

// Each way a recording can fail, and how it is mended again: on then, room for the next one.
const REFUSALS = [
  {
    what: 'the page\'s folder cannot hold',
    // The folder's writes of a recording fail as on a full disk while the test says so.
    init: () => {
      let create;
      Object.defineProperty(window, 'createQuorvel', {
        get: () => create,
        set(original) {
          create = (settings) => {
            settings.preRun.push(() => {
              const fs = settings.FS, write = fs.write;
              fs.write = function(stream, ...rest) {
                // A recording's bytes go to its temporary name, which it leaves whole.
                if (window.quorvelFolderFull && stream.node.name.startsWith('.quorvel-rec-'))
                  throw new fs.ErrnoError(28);  // no space left
                return write.call(this, stream, ...rest);
              };
            });
            return original(settings);
          };
        },
      });
    },
    async refuse(page) {
      await page.evaluate(() => { window.quorvelFolderFull = true; });
      return () => page.evaluate(() => { window.quorvelFolderFull = false; });
    },
  },
];

for (const c of REFUSALS) {
  test(`a recording ${c.what} shows the write error, is not downloaded and leaves nothing`,
       async () => {
         await withPage('?scene=3', async (page, context) => {
           const allow = await c.refuse(page, context);
           const downloads = [];
           page.on('download', (d) => downloads.push(d.suggestedFilename()));
           await s.mouse.click(page, DOG.x, DOG.y);
           await s.mouse.doubleClick(page, 400, 140);
           await s.mouse.click(page, RECORD.x, RECORD.y);
           await page.waitForSelector('#box', {state: 'visible', timeout: s.DEADLINE});
           assert.deepStrictEqual(await box(page),
                                  {caption: 'Errore', text: 'Errore di scrittura sul file'});
           await closeWith(page, 'Enter');
           assert.deepStrictEqual(await s.storedRecordings(page), {});

           // Mended, the next number (a number tried is used up, as on the desktop).
           await allow();
           const d = await s.download(page, () => s.mouse.click(page, RECORD.x, RECORD.y));
           assert.strictEqual(d.name, 'QUORVEL1.WAV');
           assert.deepStrictEqual(downloads, ['QUORVEL1.WAV']);
           assert.deepStrictEqual(Object.keys(await s.storedRecordings(page)), ['QUORVEL1.WAV']);
           assert.deepStrictEqual(page.errors, []);
         }, c.init);
       });
}

const ENDINGS = [
  {what: 'Enter', end: (page) => page.keyboard.press('Enter')},
  {what: 'Esc', end: (page) => page.keyboard.press('Escape')},
  {what: 'a click on Esci', end: (page) => s.mouse.click(page, 195, 35)},
];

for (const c of ENDINGS) {
  test(`${c.what} ends the program, and Enter on the end page starts it again in its place`,
       async () => {
         await withPage('?scene=2&tap=1', async (page) => {
           await s.mouse.click(page, 300, 500);  // the focus on the page, as a user's first click
           await s.settle(page);
           const entries = await page.evaluate(() => history.length);
           await c.end(page);
           await page.waitForSelector('#ended', {state: 'visible', timeout: s.DEADLINE});
           assert.match(await page.textContent('#ended'), /Quorvel è terminato/);
           assert.ok(await page.isHidden('#frame'));
           // Ricomincia comes first and has the focus, Copia il link beside it.
           assert.deepStrictEqual(
               await page.evaluate(() => [[...document.querySelectorAll('#ended button')]
                                              .map((b) => b.textContent),
                                          document.activeElement.id]),
               [['Ricomincia', 'Copia il link'], 'restart']);
           await s.shot(page, `ended-${c.what.replace(/\W+/g, '-')}`);
           await Promise.all([page.waitForNavigation({timeout: s.DEADLINE}),
                              page.keyboard.press('Enter')]);
           await page.waitForFunction(() => window.quorvelFirstFrame !== undefined, null,
                                      {timeout: s.DEADLINE});
           assert.ok(page.url().endsWith('?scene=2&tap=1'));
           assert.strictEqual(await page.evaluate(() => history.length), entries,
                              'the end page replaced, not a new entry');
         });
       });
}

test('Copia il link copies the page\'s address', async () => {
  await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
    await context.grantPermissions(['clipboard-read', 'clipboard-write'],
                                   {origin: shared.site.origin});
    const page = await s.open(context, shared.site.origin, '?scene=4');
    await s.mouse.click(page, 195, 35);  // Esci
    await page.waitForSelector('#ended', {state: 'visible', timeout: s.DEADLINE});
    await page.click('#copy-link');
    await page.waitForFunction(() => document.querySelector('#ended .copied').textContent !== '',
                               null, {timeout: s.DEADLINE});
    assert.strictEqual(await page.evaluate(() => navigator.clipboard.readText()),
                       `${shared.site.origin}/?scene=4`);
    assert.strictEqual(await page.textContent('#ended .copied'), 'Link copiato.');
  });
});

test('Enter after placing two effects, then Ricomincia: the score comes back as it was', async () => {
  await withPage('?scene=3', async (page) => {
    const score = async () => {
      const rgba = await s.canvasPixels(page);
      const pixels = [];
      for (let y = 125; y < 235; ++y)
        for (let x = 344; x < 780; ++x)
          pixels.push(...s.pixelAt(rgba, x, y));
      return pixels.join();
    };
    const empty = await score();
    for (const [effect, slot] of [[1, {x: 400, y: 140}], [3, {x: 600, y: 165}]]) {
      await s.mouse.click(page, 62 + 33 * effect + 16, 146 + 16);
      await s.mouse.doubleClick(page, slot.x, slot.y);
      await s.settle(page);
    }
    const placed = await score();
    assert.notStrictEqual(placed, empty);
    await page.keyboard.press('Enter');
    await page.waitForSelector('#ended', {state: 'visible', timeout: s.DEADLINE});
    await Promise.all([page.waitForNavigation({timeout: s.DEADLINE}), page.click('#restart')]);
    await page.waitForFunction(() => window.quorvelFirstFrame !== undefined, null,
                               {timeout: s.DEADLINE});
    await s.settle(page);
    assert.strictEqual(await score(), placed, 'the score\'s pixels as before Enter');
    assert.deepStrictEqual(page.errors, []);
  });
});
