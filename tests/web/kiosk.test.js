// SPDX-License-Identifier: GPL-3.0-or-later
// The classroom settings of the page: ?kiosk=1, or a settings.json beside the page that a
// school's IT edits, under the address's own values; in kiosk Enter, Esc and Esci leave the
// program running and Ctrl+Alt+Q ends it; the tab's title names the scene.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert');
const s = require('./support');

const shared = s.browserAndSite();

// The page with settings.json served as the body given (null: none there).
async function withSettings(body, query, run) {
  await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
    await context.route('**/settings.json', (route) => body === null
        ? route.fulfill({status: 404, body: ''})
        : route.fulfill({status: 200, contentType: 'application/json', body}));
    const page = await s.open(context, shared.site.origin, query);
    await s.mouse.click(page, 300, 500);  // the focus on the page, as a user's first click
    await s.settle(page);
    await run(page);
  });
}

// Enter, Esc, Alt+E and a click on Esci, each handled by the program before the next.
async function tryToLeave(page) {
  for (const key of ['Enter', 'Escape', 'Alt+KeyE']) {
    await page.keyboard.press(key);
    await s.settle(page);
  }
  await s.mouse.click(page, 195, 35);
  await s.settle(page);
}

async function ends(page) {
  await page.waitForSelector('#ended', {state: 'visible', timeout: s.DEADLINE});
}

const KIOSK = [
  {what: 'the address', body: null, query: '?kiosk=1&scene=3', title: 'Quorvel – In città'},
  {what: 'settings.json', body: '{"kiosk": true, "scene": 4}', query: '',
   title: 'Quorvel – In campagna'},
  {what: 'settings.json, the address\'s scene', body: '{"kiosk": 1, "scene": 4}',
   query: '?scene=5', title: 'Quorvel – Al Mercato'},
];

for (const c of KIOSK) {
  test(`kiosk from ${c.what}: nothing but Ctrl+Alt+Q ends the program`, async () => {
    await withSettings(c.body, c.query, async (page) => {
      assert.strictEqual(await page.title(), c.title);
      await tryToLeave(page);
      assert.ok(await page.isHidden('#ended'), 'kiosk let the program end');
      assert.ok(await page.isVisible('#frame'));
      await page.keyboard.press('Control+Alt+KeyQ');
      await ends(page);
      assert.deepStrictEqual(page.errors, []);
    });
  });
}

const PLAIN = [
  {what: 'the address undoes settings.json', body: '{"kiosk": true}', query: '?kiosk=0'},
  {what: 'a settings.json that is not JSON', body: 'kiosk = sì', query: ''},
  {what: 'a settings.json that is a list', body: '["kiosk"]', query: ''},
];

for (const c of PLAIN) {
  test(`${c.what}: Enter ends the program`, async () => {
    await withSettings(c.body, c.query, async (page) => {
      assert.strictEqual(await page.title(), 'Quorvel – Al mare');
      await page.keyboard.press('Enter');
      await ends(page);
      assert.deepStrictEqual(page.errors, []);
    });
  });
}
