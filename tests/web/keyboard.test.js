// SPDX-License-Identifier: GPL-3.0-or-later
// The page with the keyboard alone and as a screen reader reads it: the whole road by keys (Tab,
// arrows, Home, Space, Shift+arrows, + and -, Ctrl+Z, Registra) downloads the desktop program's
// recording of the same keys; the accessibility tree (CDP) holds the 25 effects, the 8 slots and
// the 4 words by their Italian names, each element over its part of the picture (or grown to
// 24 CSS pixels) at the picture's factors 1, 1.27 and 2; axe-core finds no WCAG 2.2 AA violation
// on the running page, the start overlay, an open class-sound box and the end page.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert');
const s = require('./support');
const {KEY_ROAD: ROAD, VK, desktopKeys} = require('./road_of_use');

const shared = s.browserAndSite();

const axePath = () => {
  try {
    return require.resolve('axe-core/axe.min.js');
  } catch (e) {
    console.log('skipped: missing axe-core (npm ci in tests/web)');
    process.exit(77);
  }
};

// The accessible nodes of the page as a screen reader gets them, with each one's box in CSS
// pixels (from its DOM node).
async function tree(page) {
  const cdp = await page.context().newCDPSession(page);
  const {nodes} = await cdp.send('Accessibility.getFullAXTree');
  const out = [];
  for (const n of nodes) {
    if (n.ignored || !n.role || !n.name)
      continue;
    let box = null;
    if (n.backendDOMNodeId) {
      try {
        const {model} = await cdp.send('DOM.getBoxModel', {backendNodeId: n.backendDOMNodeId});
        const q = model.border;
        box = {left: q[0], top: q[1], right: q[4], bottom: q[5]};
      } catch (e) {
        box = null;  // no box: a text
      }
    }
    const property = (name) => n.properties?.find((p) => p.name === name)?.value.value;
    out.push({role: n.role.value, name: n.name.value, box, focused: property('focused') === true,
              selected: property('selected') === true, shortcut: property('keyshortcuts')});
  }
  await cdp.detach();
  return out;
}

// The program's parts in client pixels, as the desktop's hit tests take them.
function parts() {
  const cells = [];
  for (let e = 0; e < 25; ++e) {
    const c = e % 5, r = Math.floor(e / 5);
    cells.push({left: Math.max(62, 61 + 33 * c), top: Math.max(146, 145 + 33 * r),
                right: c === 4 ? 227 : 61 + 33 * (c + 1), bottom: r === 4 ? 310 : 145 + 33 * (r + 1)});
  }
  const slots = [];
  for (let t = 0; t < 4; ++t)
    for (const left of [345, 563])
      slots.push({left, top: 126 + 27 * t, right: left + 109, bottom: t === 3 ? 234 : 152 + 27 * t});
  const words = [[1, 59], [60, 111], [112, 181], [182, 212]].map(
      ([left, right]) => ({left, top: 24, right, bottom: 45}));
  return {cells, slots, words};
}

const NAMES = ['Uccellino', 'Cane', 'Gatto', 'Leonessa', 'Bove', 'Cavallo', 'Elefante', 'Papero',
               'Motocicletta', 'Automobile', 'Treno', 'Aereo', 'Clacson', 'Ambulanza', 'Martello',
               'Sega', 'Fischietto', 'Risata', 'Pioggia', 'Fulmine', 'Fischio', 'Sveglia',
               'Campana', 'Mitragliatrice', 'Bicchiere'];
const WORDS = [['Ascolta', 'Alt+A'], ['Ferma', 'Alt+F'], ['Registra', 'Alt+R'], ['Esci', 'Alt+E']];

// Whether the element's box covers the part (client pixels, on the canvas at `canvas`), within
// 2 CSS pixels, or is grown to 24 CSS pixels around it along an axis where the part is smaller.
function covers(box, part, canvas) {
  const k = canvas.width / 800;
  const want = {left: canvas.left + part.left * k, top: canvas.top + part.top * k,
                right: canvas.left + part.right * k, bottom: canvas.top + part.bottom * k};
  const axis = (a0, a1, w0, w1) => {
    const size = w1 - w0;
    if (size >= 24 - 0.01)
      return Math.abs(a0 - w0) <= 2 && Math.abs(a1 - w1) <= 2;
    return a1 - a0 >= 24 - 0.01 && a0 <= w0 + 2 && a1 >= w1 - 2;
  };
  return axis(box.left, box.right, want.left, want.right) &&
      axis(box.top, box.bottom, want.top, want.bottom);
}

// Whether the document's focus is on one of the program's items over the canvas.
const onItem = (page) => page.evaluate(() => document.activeElement.closest('#items') !== null);

// Tab from outside the items, past the page's own buttons beside the picture, to the palette:
// what the program's Tab does from outside its groups.
async function tabToPalette(page) {
  for (let i = 0; i < 8 && !await onItem(page); ++i)
    await page.keyboard.press('Tab');
  assert.strictEqual(await page.evaluate(() => document.activeElement.getAttribute('aria-label')),
                     'Uccellino');
}

async function axeViolations(page) {
  await page.addScriptTag({path: axePath()});
  const read = await s.reader(page);
  const result = await read(`axe.run(document, {runOnly: {type: 'tag', values:
      ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa']}})
      .then((r) => r.violations.map((v) => v.id + ': ' + v.nodes.map((n) => n.target).join(' ')))`);
  await read.cdp.detach();
  return result;
}

test('the whole road by keyboard downloads the desktop\'s recording of the same keys', async () => {
  const expected = s.referenceRecordings('2', [...desktopKeys(ROAD),
                                               ...desktopKeys([['Space', VK.space, 0]])]);
  await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
    const page = await s.open(context, shared.site.origin, '?scene=2');
    await s.settle(page);
    const said = [];
    await page.exposeFunction('quorvelSaid', (text) => said.push(text));
    await page.evaluate(() => new MutationObserver(() => window.quorvelSaid(
        document.getElementById('picked').textContent))
        .observe(document.getElementById('picked'), {childList: true, characterData: true,
                                                     subtree: true}));
    for (const [key] of ROAD) {
      if (key === 'Tab' && !await onItem(page))
        await tabToPalette(page);
      else
        await page.keyboard.press(key);
      await s.settle(page);
    }
    // The focus is on Registra, as the document's active element, named as the program names it.
    assert.strictEqual(await page.evaluate(() => document.activeElement.getAttribute('aria-label')),
                       'Registra');
    const recording = await s.download(page, () => page.keyboard.press('Space'));
    assert.strictEqual(recording.name, 'QUORVEL0.WAV');
    assert.ok(recording.bytes.equals(expected['QUORVEL0.WAV']), 'the desktop\'s recording');
    await page.waitForFunction(() => document.getElementById('picked').textContent ===
                               'Registrato QUORVEL0.WAV', null, {timeout: s.DEADLINE});
    // Every step was said.
    for (const text of ['Cane', 'Traccia 2, primo posto: Cane, da 0,0 a ',
                        'Annullato: Traccia 2, primo posto: Cane, da '])
      assert.ok(said.some((t) => t.startsWith(text)), `said "${text}" in ${JSON.stringify(said)}`);
    // Alt+arrows stay the browser's: the page does not take them from it.
    const taken = await page.evaluate(() => {
      const e = new KeyboardEvent('keydown', {key: 'ArrowLeft', code: 'ArrowLeft', altKey: true,
                                              bubbles: true, cancelable: true});
      document.activeElement.dispatchEvent(e);
      return e.defaultPrevented;
    });
    assert.strictEqual(taken, false, 'Alt+ArrowLeft left to the browser');
    // Esc takes the focus out; then Esc ends the program, as specified.
    await page.keyboard.press('Escape');
    await s.settle(page);
    assert.strictEqual(await page.evaluate(() => document.activeElement === document.body), true);
    await page.keyboard.press('Escape');
    await page.waitForSelector('#ended:not([hidden])', {timeout: s.DEADLINE});
    assert.deepStrictEqual(page.errors, []);
  });
});

for (const factor of [1, 1.27, 2]) {
  test(`at factor ${factor} the tree names the effects, slots and words over their parts`,
       async () => {
         await s.withContext(shared.browser, {viewport: {width: 1700, height: 1300}},
                             async (context) => {
           const page = await s.open(context, shared.site.origin, `?scene=1&scale=${factor}`);
           await s.settle(page);
           const canvas = await page.evaluate(() => {
             const r = document.getElementById('quorvel').getBoundingClientRect();
             return {left: r.left, top: r.top, width: r.width};
           });
           assert.ok(Math.abs(canvas.width / 800 - factor) < 0.01, `factor ${canvas.width / 800}`);
           const nodes = await tree(page);
           const {cells, slots, words} = parts();
           const find = (role, name) => {
             const found = nodes.filter((n) => n.role === role && n.name === name);
             assert.strictEqual(found.length, 1, `one ${role} "${name}"`);
             return found[0];
           };
           NAMES.forEach((name, e) => {
             const n = find('gridcell', name);
             assert.ok(covers(n.box, cells[e], canvas), `${name}: ${JSON.stringify(n.box)}`);
           });
           for (let i = 0; i < 8; ++i) {
             const name = `Traccia ${Math.floor(i / 2) + 1}, ${i % 2 ? 'secondo' : 'primo'} posto: vuoto`;
             assert.ok(covers(find('gridcell', name).box, slots[i], canvas), name);
           }
           WORDS.forEach(([name, keys], k) => {
             const n = find('button', name);
             assert.strictEqual(n.shortcut, keys);
             assert.ok(covers(n.box, words[k], canvas), `${name}: ${JSON.stringify(n.box)}`);
           });
           for (const name of ['Effetti', 'Partitura'])
             find('grid', name);
           assert.ok(nodes.some((n) => n.name === 'Quorvel – Al mare'));
           assert.ok(nodes.some((n) => n.name === 'Tab per muoversi, Spazio per scegliere'));
           // The picture itself is not in the tree, nor can the keyboard reach it.
           assert.ok(!nodes.some((n) => n.role === 'img' || n.role === 'canvas'));
           assert.strictEqual(await page.getAttribute('#quorvel', 'tabindex'), null);
         });
       });
}

test('axe-core finds no violation on the running page, an open class-sound box and the end page',
     async () => {
       await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
         const page = await s.open(context, shared.site.origin, '?scene=1');
         await s.settle(page);
         assert.deepStrictEqual(await axeViolations(page), [], 'the running page');
         await tabToPalette(page);
         await page.keyboard.press('ArrowRight');
         await s.settle(page);
         assert.deepStrictEqual(await axeViolations(page), [], 'with the focus on an icon');
         await page.keyboard.press('Shift+F10');
         await page.waitForFunction(() => document.querySelector('#items [role=dialog]') !== null,
                                    null, {timeout: s.DEADLINE});
         const dialog = await page.evaluate(() => {
           const d = document.querySelector('#items [role=dialog]');
           return {name: d.getAttribute('aria-label'), inside: d.contains(document.activeElement)};
         });
         assert.deepStrictEqual(dialog, {name: 'Il suono della classe: Cane', inside: true});
         assert.deepStrictEqual(await axeViolations(page), [], 'the class-sound box');
         // Tab stays in the box.
         for (let i = 0; i < 8; ++i) {
           await page.keyboard.press('Tab');
           await s.settle(page);
           assert.ok(await page.evaluate(() => document.querySelector('#items [role=dialog]')
               .contains(document.activeElement)), 'the focus stays in the box');
         }
         await page.keyboard.press('Escape');
         await page.waitForFunction(() => document.querySelector('#items [role=dialog]') === null,
                                    null, {timeout: s.DEADLINE});
         await page.keyboard.press('Alt+e');
         await page.waitForSelector('#ended:not([hidden])', {timeout: s.DEADLINE});
         assert.deepStrictEqual(await axeViolations(page), [], 'the end page');
         assert.deepStrictEqual(page.errors, []);
       });
     });

// Alt+D is the browser's (its address bar): in the class-sound box Da un file claims no Alt
// letter and the page leaves Alt+D alone, while Tab reaches the button and Enter and Space press
// it (the browser's picker opens).
test('in the class-sound box Alt+D is left to the browser; Tab, Enter and Space reach Da un file',
     async () => {
       await s.withContext(shared.browser, {viewport: {width: 1024, height: 768}}, async (context) => {
         const page = await s.open(context, shared.site.origin, '?scene=1');
         await s.settle(page);
         await tabToPalette(page);
         await page.keyboard.press('ArrowRight');
         await page.keyboard.press('Shift+F10');
         await page.waitForFunction(() => document.querySelector('#items [role=dialog]') !== null,
                                    null, {timeout: s.DEADLINE});
         let choosers = 0;
         page.on('filechooser', () => ++choosers);
         await page.evaluate(() => window.addEventListener('keydown', (e) => {
           if (e.altKey && e.code === 'KeyD')
             window.altDTaken = e.defaultPrevented;
         }));
         const shortcuts = () => page.evaluate(() => Object.fromEntries(
             [...document.querySelectorAll('#items [role=dialog] [role=button]')].map(
                 (b) => [b.getAttribute('aria-label'), b.getAttribute('aria-keyshortcuts')])));
         const said = () => page.evaluate(
             () => document.querySelector('#items [role=dialog] p').textContent);
         await page.keyboard.press('Alt+d');
         await s.settle(page);
         assert.strictEqual(await page.evaluate(() => window.altDTaken), false);
         assert.strictEqual(choosers, 0);
         assert.doesNotMatch(await said(), /Scegli il file/);
         const keys = await shortcuts();
         assert.strictEqual(keys['Da un file'], null);
         assert.strictEqual(keys['Registra'], 'Alt+R');

         for (let i = 0; i < 7; ++i) {
           if (await page.evaluate(() => document.activeElement.getAttribute('aria-label')) ===
               'Da un file')
             break;
           await page.keyboard.press('Tab');
           await s.settle(page);
         }
         for (const key of ['Enter', 'Space'])
           await Promise.all([page.waitForEvent('filechooser', {timeout: s.DEADLINE}),
                              page.keyboard.press(key)]);
         assert.match(await said(), /Scegli il file/);
         assert.deepStrictEqual(page.errors, []);
       });
     });

test('axe-core finds no violation on the start overlay', async () => {
  const browser = await s.launch([]);  // the browser's own autoplay rule: the overlay shows
  try {
    await s.withContext(browser, {viewport: {width: 1024, height: 768}}, async (context) => {
      const page = await context.newPage();
      await page.goto(`${shared.site.origin}/?scene=1`);
      // Read without a gesture of the test's, which would let the sound start by itself.
      const read = await s.reader(page);
      await read.until('the overlay', `!document.getElementById('overlay').hidden`);
      await read.cdp.detach();
      assert.deepStrictEqual(await axeViolations(page), [], 'the overlay');
    });
  } finally {
    await browser.close();
  }
});
