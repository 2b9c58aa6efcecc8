// SPDX-License-Identifier: GPL-3.0-or-later
// The page's copy of a buffer's state, which answers the program's audio clock between the
// worklet's reports: the mixer's rule for where a buffer is at a sample of the stream.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert');
const {loadPageModule} = require('./load_page_module');

const {positionAt, settle} = loadPageModule('sound', ['positionAt', 'settle']);

const buffer = (state) => ({size: 100, position: 10, anchor: 1000, playing: true, looping: false,
                            ...state});

test('a buffer\'s position at a sample of the stream', () => {
  const cases = [
    ['stopped', {playing: false}, 5000, 10],
    ['before its anchor', {}, 900, 10],
    ['played once', {}, 1050, 60],
    ['played once, held at its end', {}, 5000, 100],
    ['looping, wrapped', {looping: true}, 1250, 60],
    ['looping, at its end', {looping: true}, 1090, 0],
  ];
  for (const [what, state, sample, position] of cases)
    assert.strictEqual(positionAt(buffer(state), sample), position, what);
});

test('moved on to a sample, a buffer played once to its end has stopped there', () => {
  const ended = buffer({});
  settle(ended, 2000);
  assert.deepStrictEqual({...ended}, buffer({position: 100, anchor: 2000, playing: false}));
  const looping = buffer({looping: true});
  settle(looping, 1250);
  assert.deepStrictEqual({...looping}, buffer({looping: true, position: 60, anchor: 1250}));
  // Never moved back in time: a sample before the anchor leaves it where it is.
  const early = buffer({});
  settle(early, 900);
  assert.deepStrictEqual({...early}, buffer({}));
});
