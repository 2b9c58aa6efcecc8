// SPDX-License-Identifier: GPL-3.0-or-later
// The web page's figures, measured in Debian's Chromium, printed as Google Benchmark's JSON so
// that scripts/bench puts them in its one table: the page's load to its first frame against
// the desktop program's start to its first frame, the bytes a first visit fetches before its
// first frame, that first frame on a school's slow line, the code shipped, the CPU of an idle
// tab with the ambience playing against a bare <audio loop> of the same WAV, a palette click to
// the preview's first mixed sample, and the main thread's time for a frame of the moving
// playhead at factor 2.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const {execFileSync} = require('node:child_process');
const s = require('../tests/web/support');

const LOADS = 10;
const CLICKS = 10;
const PERIOD_MS = 512 / 11025 * 1000;

const filter = (process.argv.find((a) => a.startsWith('--benchmark_filter=')) || '')
                   .slice('--benchmark_filter='.length);
const wanted = (name) => !filter || new RegExp(filter).test(name);

function figure(name, ms, counters, goal) {
  return {name, run_type: 'iteration', iterations: 1, real_time: ms, cpu_time: ms,
          time_unit: 'ms', label: goal ? `goal: ${goal}` : '', ...counters};
}
const skipped = (name, why) => ({name, error_occurred: true, error_message: why});

// The desktop program's start to its first frame, from the desktop's own start-up benchmark.
function desktopFirstFrameMs() {
  const bench = process.env.QUORVEL_STARTUP_BENCH;
  if (!bench || !fs.existsSync(bench))
    return null;
  const out = execFileSync(bench, ['--benchmark_filter=BM_ProgramFirstFrame',
                                   '--benchmark_format=json'], {encoding: 'utf8'});
  const run = JSON.parse(out).benchmarks.find((b) => b.name.startsWith('BM_ProgramFirstFrame'));
  return run && !run.error_occurred ? run.program_ms : null;
}

async function firstFrame(browser, origin) {
  const times = [];
  for (let i = 0; i < LOADS; ++i) {
    const context = await browser.newContext();  // nothing cached
    const page = await s.open(context, origin, '?scene=3');
    times.push(await page.evaluate(() => window.quorvelFirstFrame));
    await context.close();
  }
  const web = times.reduce((a, b) => a + b) / times.length;
  const desktop = desktopFirstFrameMs();
  if (desktop === null)
    return skipped('BM_WebFirstFrame', 'no desktop figure (startup_bench needs a display)');
  return figure('BM_WebFirstFrame', web, {web_ms: web, desktop_ms: desktop,
                                          ratio_to_desktop: web / desktop},
                'ratio_to_desktop <= 1.5');
}

function codeShipped() {
  const files = ['quorvel.js', 'quorvel.wasm', 'quorvel_page.js'];
  const bytes = files.map((f) => zlib.gzipSync(fs.readFileSync(path.join(s.SITE, f)), {level: 9}).length);
  const total = bytes.reduce((a, b) => a + b);
  return figure('BM_WebCodeShipped', 0, {gzip_KB: total / 1024, wasm_gzip_KB: bytes[1] / 1024,
                                         js_gzip_KB: (bytes[0] + bytes[2]) / 1024},
                'gzip_KB <= 400');
}

// The CPU time of the browser's processes: all of them, and the tabs' renderers.
async function processCpu(cdp) {
  const {processInfo} = await cdp.send('SystemInfo.getProcessInfo');
  const sum = (types) => processInfo.filter((p) => !types || types.includes(p.type))
                             .reduce((t, p) => t + p.cpuTime, 0);
  return {all: sum(null), tab: sum(['renderer'])};
}

// The CPU times the browser gives move in steps of 10 ms: over 20 s a step is 0.05 % of a core,
// small beside the 1 % an idle tab takes.
const IDLE_MS = 20000;

// Percent of a core over IDLE_MS of the page, open alone in the browser and past its start.
async function idlePercent(browser, open) {
  const context = await browser.newContext();
  try {
    const page = await open(context);
    const cdp = await browser.newBrowserCDPSession();
    await page.waitForTimeout(2000);  // past the start
    const before = await processCpu(cdp), start = Date.now();
    await page.waitForTimeout(IDLE_MS);
    const after = await processCpu(cdp), seconds = (Date.now() - start) / 1000;
    return {tab: (after.tab - before.tab) / seconds * 100, all: (after.all - before.all) / seconds * 100};
  } finally {
    await context.close();
  }
}

// An idle tab with its ambience playing, side by side with a bare page that loops the same WAV
// in an <audio loop> element, one after the other in the same browser.
async function idleCpu(browser, origin) {
  const quorvel = await idlePercent(browser, (context) => s.open(context, origin, '?scene=3'));
  const bare = await idlePercent(browser, async (context) => {
    const page = await context.newPage();
    await page.goto(`${origin}/sounds/names.txt`);
    await page.setContent(`<audio src="${origin}/sounds/CITTA.WAV" loop autoplay></audio>`);
    await page.waitForFunction(() => document.querySelector('audio').currentTime > 0, null,
                               {timeout: s.DEADLINE});
    return page;
  });
  return figure('BM_WebIdleCpu', IDLE_MS,
                {tab_cpu_percent_of_a_core: quorvel.tab, bare_audio_percent_of_a_core: bare.tab,
                 ratio_to_bare_audio: quorvel.tab / Math.max(bare.tab, 0.01),
                 browser_cpu_percent_of_a_core: quorvel.all},
                'ratio_to_bare_audio <= 1.5');
}

// What a fresh visit fetches before the first frame, as a server without compression sends
// it, the scene's ambience apart.
async function bytesBeforeFirstFrame(browser, origin) {
  const context = await browser.newContext();
  try {
    const page = await s.open(context, origin, '?scene=3');
    const {bytes, files} = await page.evaluate(() => {
      const first = window.quorvelFirstFrame;
      const entries = [...performance.getEntriesByType('navigation'),
                       ...performance.getEntriesByType('resource')]
          .filter((e) => e.responseEnd <= first && !e.name.endsWith('/sounds/CITTA.WAV'));
      return {bytes: entries.reduce((t, e) => t + e.encodedBodySize, 0), files: entries.length};
    });
    return figure('BM_WebBytesBeforeFirstFrame', 0, {KB: bytes / 1024, files}, 'KB <= 400');
  } finally {
    await context.close();
  }
}

// A fresh visit's first frame on a school's line: 1.6 Mbit/s down, 150 ms each way.
async function throttledFirstFrame(browser, origin) {
  const times = [];
  for (let i = 0; i < 3; ++i) {
    const context = await browser.newContext();
    try {
      const page = await context.newPage();
      const cdp = await context.newCDPSession(page);
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions',
                     {offline: false, latency: 150, downloadThroughput: 1.6e6 / 8,
                      uploadThroughput: 0.5e6 / 8});
      await page.goto(`${origin}/?scene=3`, {waitUntil: 'commit'});
      await page.waitForFunction(() => window.quorvelFirstFrame !== undefined, null,
                                 {timeout: 60000});
      times.push(await page.evaluate(() => window.quorvelFirstFrame));
    } finally {
      await context.close();
    }
  }
  const mean = times.reduce((a, b) => a + b) / times.length;
  return figure('BM_WebFirstFrameSchoolLine', mean, {first_frame_ms: mean,
                                                     worst_ms: Math.max(...times)},
                'first_frame_ms <= 4000');
}

// The first block from which the tap is the ambience with the preview played from its start
// (the last preview may still be sounding before it).
function restartBlock(tap, ambience, preview, from) {
  for (let b = Math.floor(from / 512) * 512; b + 4096 <= tap.length; b += 512) {
    let i = b;
    while (i < b + 4096 && tap[i] === s.mixed(ambience, preview, b, i))
      ++i;
    if (i === b + 4096)
      return b;
  }
  return -1;
}

// Waits until a quarter of a second of sound has gone out with no callback of the page's sound
// node: the ambience's loop plays alone.
async function untilLoopAlone(page) {
  await s.until('the ambience alone', async () => {
    const [calls, blocks] = await page.evaluate(
        () => [window.quorvelSoundCallbacks, window.quorvelSoundTap.length]);
    await page.waitForFunction((n) => window.quorvelSoundTap.length >= n, blocks + 6,
                               {timeout: s.DEADLINE});
    return await page.evaluate(() => window.quorvelSoundCallbacks) === calls;
  });
}

// A palette click to the first mixed block that holds the preview's first sample, by the time
// each block reached the page's tap: mixed by the sound node's callback, or at once where the
// click took the ambience's loop back from the page's native node.
async function clickToSound(browser, origin) {
  const context = await browser.newContext({viewport: {width: 1024, height: 768}});
  const page = await s.open(context, origin, '?scene=1&tap=1');
  await page.evaluate(() => {
    window.quorvelMixTimes = [];
    const blocks = window.quorvelSoundTap;
    blocks.push = function(...added) {
      for (let i = 0; i < added.length; ++i)
        window.quorvelMixTimes[this.length + i] = performance.now();
      return Array.prototype.push.apply(this, added);
    };
    document.getElementById('quorvel').addEventListener('pointerup', (e) => {
      window.quorvelClickAt = performance.now();
    }, {capture: true});
  });
  const ambience = s.wavSamples('MARE.WAV');
  const effects = [0, 1, 2, 3, 5, 6, 7, 10, 11, 12].slice(0, CLICKS);
  const names = ['BLACKBRD', 'CANE', 'CATCRY', 'LION', 'COW2', 'HORSE', 'ELEPHNT1', 'PAPERO',
                 'MOTORCYC', 'CARSKIDS', 'STEAM5', 'AEREO', 'BIKEHORN'];
  const latencies = [], fromLoop = [];
  for (const [n, effect] of effects.entries()) {
    // Every other click comes once the last preview has ended and the ambience's loop plays
    // alone again, with no callback running, as a child's next click mostly does.
    const idle = n % 2 === 1;
    if (idle)
      await untilLoopAlone(page);
    const from = (await s.soundTap(page)).length;
    await s.mouse.click(page, 62 + 33 * (effect % 5) + 16, 146 + 33 * Math.floor(effect / 5) + 16);
    const preview = s.wavSamples(`${names[effect]}.WAV`);
    const tap = await s.waitForTap(page, from + 8192);
    const start = restartBlock(tap, ambience, preview, from);
    const {clicked, times} = await page.evaluate(
        () => ({clicked: window.quorvelClickAt, times: window.quorvelMixTimes}));
    if (start >= 0)
      (idle ? fromLoop : latencies).push(times[start / 512] - clicked);
  }
  latencies.push(...fromLoop);
  await context.close();
  if (latencies.length === 0)
    return skipped('BM_WebClickToSound', 'no preview found in the mixed output');
  const mean = latencies.reduce((a, b) => a + b) / latencies.length;
  return figure('BM_WebClickToSound', mean, {max_ms: Math.max(...latencies), mean_ms: mean,
                                              from_loop_max_ms: Math.max(...fromLoop),
                                              goal_ms: PERIOD_MS + 10},
                `max_ms <= ${(PERIOD_MS + 10).toFixed(1)}`);
}

const PLAYHEAD_MS = 5000;

// The main thread's busy time over PLAYHEAD_MS of a score of four tracks playing at factor 2,
// and the playhead's frames in it. With less motion asked for the line moves once a second and
// the rest of the work (the sound's periods) is the same, so the difference is the frames'.
async function playheadRun(browser, origin, reducedMotion) {
  const context = await browser.newContext({viewport: {width: 1024, height: 768},
                                            deviceScaleFactor: 2, reducedMotion});
  try {
    await context.addInitScript(() => {
      const frame = window.requestAnimationFrame.bind(window);
      window.quorvelAnimationFrames = 0;
      window.requestAnimationFrame = (f) => frame((t) => {
        ++window.quorvelAnimationFrames;
        f(t);
      });
    });
    const page = await s.open(context, origin, '?scene=1');
    await s.mouse.click(page, 62 + 16, 146 + 16);
    for (let t = 0; t < 4; ++t)
      await s.mouse.doubleClick(page, 400, 139 + 27 * t);
    await s.mouse.click(page, 30, 35);  // Ascolta
    await s.settle(page);
    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable');
    const busy = async () => (await cdp.send('Performance.getMetrics')).metrics
                                 .find((m) => m.name === 'TaskDuration').value * 1000;
    const before = await busy(), framesBefore = await page.evaluate(() => window.quorvelAnimationFrames);
    await page.waitForTimeout(PLAYHEAD_MS);
    const after = await busy(), framesAfter = await page.evaluate(() => window.quorvelAnimationFrames);
    return {busy: after - before, frames: framesAfter - framesBefore};
  } finally {
    await context.close();
  }
}

async function playheadFrame(browser, origin) {
  const gliding = await playheadRun(browser, origin, 'no-preference');
  const stepping = await playheadRun(browser, origin, 'reduce');
  const frames = gliding.frames - PLAYHEAD_MS / 1000;
  const ms = (gliding.busy - stepping.busy) / frames;
  return figure('BM_WebPlayheadFrame', ms, {frame_ms: ms, frames_per_s: gliding.frames * 1000 / PLAYHEAD_MS},
                'frame_ms <= 1');
}

async function main() {
  const results = [];
  if (wanted('BM_WebCodeShipped'))
    results.push(codeShipped());
  const browser = await s.launch(['--autoplay-policy=no-user-gesture-required']);
  const site = await s.serve();
  try {
    for (const [name, run] of [['BM_WebFirstFrame', firstFrame],
                               ['BM_WebBytesBeforeFirstFrame', bytesBeforeFirstFrame],
                               ['BM_WebFirstFrameSchoolLine', throttledFirstFrame],
                               ['BM_WebIdleCpu', idleCpu], ['BM_WebClickToSound', clickToSound],
                               ['BM_WebPlayheadFrame', playheadFrame]])
      if (wanted(name))
        results.push(await run(browser, site.origin));
  } finally {
    await browser.close();
    site.server.close();
  }
  console.log(JSON.stringify({benchmarks: results}, null, 1));
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
