// SPDX-License-Identifier: GPL-3.0-or-later
// The page's address as the program's command line, over the school's settings, and the query
// that keeps the composition.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert');
const {loadPageModule} = require('./load_page_module');

const fs = require('node:fs');
const path = require('node:path');

const {programArguments, layeredValues, linkValues, sceneOf, scoreQuery, replacedQuery} =
    loadPageModule(['program_options', 'address'],
                   ['programArguments', 'layeredValues', 'linkValues', 'sceneOf', 'scoreQuery',
                    'replacedQuery']);

// The table that the launcher's own test reads too (tests/launcher/kept_work_test.cpp).
test('a link is read as the desktop\'s --open reads it', () => {
  const table = fs.readFileSync(path.join(__dirname, '../../link_cases.txt'), 'utf8');
  for (const line of table.split('\n')) {
    if (line.startsWith('#') || line === '')
      continue;
    const [search, code, scene] = line.split('\t');
    const none = (field) => (field === '-' ? null : field);
    assert.deepStrictEqual({...linkValues(new URLSearchParams(search))},
                           {code: none(code), scene: none(scene)}, line);
  }
});

test('a scene that is not one digit, from the address or the school, is passed over', () => {
  assert.deepStrictEqual([...programArguments(new URLSearchParams('scene=1%20--kiosk%201'))], []);
  assert.deepStrictEqual(
      [...programArguments(layeredValues({scene: '1 --kiosk 1'}, new URLSearchParams('')))], []);
});

test('settings.json takes the settings files\' words, and its obbligatorio wins', () => {
  const words = (school, search) =>
    [...programArguments(layeredValues(school, new URLSearchParams(search)))];
  assert.deepStrictEqual(words({kiosk: 'sì'}, ''), ['--kiosk']);
  assert.deepStrictEqual(words({kiosk: 'No', sfondo: 'off'}, ''), ['--no-kiosk', '--no-sfondo']);
  assert.deepStrictEqual(words({kiosk: 'forse'}, ''), []);
  assert.deepStrictEqual(words({obbligatorio: {kiosk: true, scene: 2}}, 'kiosk=0&scene=4'),
                         ['--kiosk', '2']);
  assert.deepStrictEqual(words({kiosk: true, obbligatorio: []}, 'kiosk=0'), ['--no-kiosk']);
});

test('the address\'s values become the program\'s words, the scene last', () => {
  const cases = [
    ['', []],
    ['scene=3', ['3']],
    ['scene=2&kiosk=1&scale=2', ['--kiosk', '--scale', '2', '2']],
    ['kiosk=0', ['--no-kiosk']],
    ['kiosk=yes&scale=&partitura=a%20b', []],  // not a switch's value, empty, a blank
    ['partitura=ABC4&scene=1', ['--partitura', 'ABC4', '1']],
    ['sfondo=0&contrasto=alto&annunci=suoni&tocco=semplice&scene=2',
     ['--no-sfondo', '--contrasto', 'alto', '--annunci', 'suoni', '--tocco', 'semplice', '2']],
  ];
  for (const [search, words] of cases)
    assert.deepStrictEqual([...programArguments(new URLSearchParams(search))], words, search);
});

test('the address wins over the school\'s settings, which give switches and numbers', () => {
  const school = {kiosk: true, scene: 4, scale: 2, partitura: null, extra: 'x'};
  assert.deepStrictEqual([...programArguments(layeredValues(school, new URLSearchParams('scale=3')))],
                         ['--kiosk', '--scale', '3', '4']);
  assert.deepStrictEqual(
      [...programArguments(layeredValues({kiosk: false}, new URLSearchParams('')))], ['--no-kiosk']);
});

test('the scene is the last word\'s last digit, 1 to 5, else the first', () => {
  const cases = [[[], 0], [['3'], 2], [['--kiosk', '5'], 4], [['6'], 0], [['0'], 0], [['x2'], 1]];
  for (const [words, scene] of cases)
    assert.strictEqual(sceneOf(words), scene, words.join(' '));
});

test('the kept query holds the scene and the code, every other value as it was', () => {
  const cases = [
    ['', 'scene=3&partitura=XY3'],
    ['kiosk=1', 'kiosk=1&scene=3&partitura=XY3'],
    ['scene=1&kiosk=1&partitura=OLD1', 'scene=3&kiosk=1&partitura=XY3'],
    ['scene=1&scene=2&tap=1', 'scene=3&tap=1&partitura=XY3'],  // a repeat of a name goes
    ['sc%65ne=1&a=%ZZ', 'scene=3&a=%ZZ&partitura=XY3'],       // names read as the browser does
    ['&&kiosk=0&', 'kiosk=0&scene=3&partitura=XY3'],
  ];
  for (const [search, kept] of cases)
    assert.strictEqual(scoreQuery(search, 'XY3'), kept, search);
});

test('a setting the child changed replaces its value in the query, or is added', () => {
  const cases = [
    ['', 'sfondo=0'],
    ['scene=3&partitura=XY3', 'scene=3&partitura=XY3&sfondo=0'],
    ['sfondo=1&scene=2&sfondo=1', 'sfondo=0&scene=2'],
  ];
  for (const [search, kept] of cases)
    assert.strictEqual(replacedQuery(search, {sfondo: '0'}), kept, search);
});
