// SPDX-License-Identifier: GPL-3.0-or-later
// The page's copy of a buffer's state, which answers the program's audio clock between the
// worklet's reports: the mixer's rule for where a buffer is at a sample of the stream, and the
// moment of the stream being heard, from the output's timestamp where it can be believed.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert');
const {loadPageModule} = require('./load_page_module');

const {positionAt, settle, heardTime, latencyAskable} =
    loadPageModule('sound', ['positionAt', 'settle', 'heardTime', 'latencyAskable']);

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

test('the moment heard: the output\'s timestamp where it is near the context\'s reckoning', () => {
  // Rendered to 10 s, the output 40 ms behind as the context reports it, asked at 5000 ms of the
  // page's clock.
  const context = (stamp, latencies = {baseLatency: 0.01, outputLatency: 0.03}) => ({
    currentTime: 10, ...latencies,
    getOutputTimestamp: stamp === undefined ? undefined : () => stamp,
  });
  const stamp = (contextTime, performanceTime = 5000) => context({contextTime, performanceTime});
  const cases = [
    ['the timestamp moved on to now', stamp(9.97, 4990), 9.98],
    ['the timestamp a little ahead of the render clock', stamp(10.02), 10],
    ['the timestamp 300 ms ahead', stamp(10.3), 9.96],
    ['the timestamp 300 ms behind', stamp(9.66), 9.96],
    ['its page time on another clock', stamp(9.96, 4500), 9.96],
    ['no timestamp yet', stamp(0, 0), 9.96],
    ['no timestamps at all', context(undefined), 9.96],
    ['no output latency known', context(undefined, {baseLatency: 0.01}), 9.99],
  ];
  for (const [what, c, heard] of cases)
    assert.ok(Math.abs(heardTime(c, 5000) - heard) < 1e-9, `${what}: ${heardTime(c, 5000)}`);
});

test('where the latency may not be asked: the frames rendered less the context\'s delay', () => {
  const asked = [];
  const context = {
    currentTime: 10, baseLatency: 0.01,
    get outputLatency() { asked.push('outputLatency'); return 0.03; },
    getOutputTimestamp() {
      asked.push('getOutputTimestamp');
      return {contextTime: 9.97, performanceTime: 5000};
    },
  };
  assert.ok(Math.abs(heardTime(context, 5000, false) - 9.99) < 1e-9);
  assert.deepStrictEqual(asked, [], 'neither the latency nor the timestamp read');
  const agents = [
    ['Mozilla/5.0 (X11; Linux x86_64; rv:140.0) Gecko/20100101 Firefox/140.0', false],
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/143.0.0.0 ' +
     'Safari/537.36', true],
    ['Mozilla/5.0 (X11; Ubuntu; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) ' +
     'Version/18.0 Safari/605.1.15', true],
  ];
  for (const [agent, askable] of agents)
    assert.strictEqual(latencyAskable(agent), askable, agent);
});
