// SPDX-License-Identifier: GPL-3.0-or-later
// The web page's figures, measured in Debian's Chromium, printed as Google Benchmark's JSON so
// that scripts/bench puts them in its one table: the page's load to its first frame against
// the desktop program's start to its first frame, the bytes a first visit fetches before its
// first frame, that first frame on a school's slow line, the code shipped, the CPU of an idle
// tab with the ambience playing against a bare <audio loop> of the same WAV and against a bare
// AudioWorklet (in Chromium and in Firefox ESR, the second read from /proc), a finger's tap on
// the palette to the preview's first sample at the graph's output against a bare Web Audio
// page's tap to its buffer's, unthrottled and with the CPU four times slower, and the main
// thread's time for a frame of the moving playhead at factor 2 and the line's distance from the
// sample heard as it is presented.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const {execFileSync} = require('node:child_process');
const s = require('../tests/web/support');
const {recordOutput} = require('../tests/web/output_recorder');
const {watchPresentsHeard, presentAndClock, lineFromClock} = require('../tests/web/playhead_clock');

const LOADS = 10;

const {wanted, figure} = require('./web_figures');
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
  // The renderers' worklet threads from /proc, in the same ms: where the process() calls run.
  const worklet = processInfo.filter((p) => p.type === 'renderer').reduce((t, p) => {
    const tasks = `/proc/${p.id}/task`;
    for (const thread of fs.existsSync(tasks) ? fs.readdirSync(tasks) : []) {
      try {
        const task = `${tasks}/${thread}`;
        if (fs.readFileSync(`${task}/comm`, 'utf8').startsWith('Realtime AudioW'))
          t += procTicksMs(fs.readFileSync(`${task}/stat`, 'utf8'));
      } catch (e) {
        // (a thread that ended meanwhile)
      }
    }
    return t;
  }, 0);
  return {all: sum(null), tab: sum(['renderer']), worklet: worklet / 1000};
}

// A /proc stat line's fields after the name, which may hold spaces: [state, parent, ...].
const statFields = (stat) => stat.slice(stat.lastIndexOf(')') + 2).split(' ');

// The user and system time in a /proc stat line, in ms.
function procTicksMs(stat) {
  const TICK_MS = 10;  // the kernel's USER_HZ
  const fields = statFields(stat);
  return (Number(fields[11]) + Number(fields[12])) * TICK_MS;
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
    const percent = (key) => (after[key] - before[key]) / seconds * 100;
    return {tab: percent('tab'), all: percent('all'), worklet: percent('worklet')};
  } finally {
    await context.close();
  }
}

const BARE_WORKLET_SCRIPT = `
const context = new AudioContext({sampleRate: 11025});
const code = "registerProcessor('constant', class extends AudioWorkletProcessor {" +
    "process(inputs, outputs) { outputs[0][0].fill(0.01); return true; } });";
context.audioWorklet.addModule(URL.createObjectURL(new Blob([code], {type: 'text/javascript'})))
    .then(() => {
      new AudioWorkletNode(context, 'constant').connect(context.destination);
      window.playing = true;
    });
`;
const BARE_WORKLET_PAGE = `<!doctype html><script>${BARE_WORKLET_SCRIPT}</script>`;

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
  // And the least an AudioWorklet costs the browser: one at the mixer's rate that plays a
  // constant and does nothing else.
  const worklet = await idlePercent(browser, async (context) => {
    await context.route('**/bare_worklet.html', (route) => route.fulfill({
      contentType: 'text/html', body: BARE_WORKLET_PAGE}));
    const page = await context.newPage();
    await page.goto(`${origin}/bare_worklet.html`);
    await page.waitForFunction(() => window.playing === true, null, {timeout: s.DEADLINE});
    return page;
  });
  return idleFigures('BM_WebIdleCpu', 'tab', quorvel.tab, bare.tab, worklet.tab,
                     {browser_cpu_percent_of_a_core: quorvel.all,
                      worklet_thread_percent_of_a_core: quorvel.worklet,
                      bare_worklet_thread_percent_of_a_core: worklet.worklet});
}

// Why the page cannot come within 1.5 x of <audio loop> with a worklet, as scripts/bench says.
const idleNote = (floor) => `a bare AudioWorklet that only plays a constant costs ${
  floor.toFixed(1)} x an <audio loop> page (it wakes the audio thread every 128-frame quantum, ` +
    'where the element plays from a long buffer of its own): 1.5 x <audio loop> is out of a ' +
    'worklet\'s reach, and the page is held to 1.5 x the bare worklet';

// An idle page's percent of a core (`what`: whose time it is) against <audio loop> and against
// the bare worklet: the same figures under each goal, the first explained where a bare worklet
// alone misses it.
function idleFigures(name, what, quorvel, bare, worklet, extra) {
  const page = {[`${what}_cpu_percent_of_a_core`]: quorvel};
  const floor = worklet / Math.max(bare, 0.01);
  const against = figure(name, IDLE_MS, {...page, bare_audio_percent_of_a_core: bare,
                                         ratio_to_bare_audio: quorvel / Math.max(bare, 0.01),
                                         bare_worklet_ratio_to_bare_audio: floor},
                         'ratio_to_bare_audio <= 1.5');
  if (floor > 1.5)
    against.note = idleNote(floor);
  return [against,
          figure(`${name}/against_bare_worklet`, IDLE_MS,
                 {...page, bare_worklet_percent_of_a_core: worklet,
                  ratio_to_bare_worklet: quorvel / Math.max(worklet, 0.01), ...extra},
                 'ratio_to_bare_worklet <= 1.5')];
}

// ---- the idle tab in Firefox ESR, its CPU time read from /proc

// The CPU time in ms of process `root` and all below it, and of those among them that are tabs'
// content processes.
function treeCpu(root) {
  const all = [];
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      // (A process from Firefox's fork server has its words in one, apart with spaces.)
      const line = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').replace(/\0/g, ' ').trim();
      all.push({pid: Number(pid), parent: Number(statFields(stat)[1]),
                ms: procTicksMs(stat),
                tab: / -contentproc /.test(line) && / tab$/.test(line)});
    } catch (e) {
      // (a process that ended meanwhile)
    }
  }
  const tree = new Set([root]);
  for (let grown = true; grown;) {
    grown = false;
    for (const p of all)
      if (!tree.has(p.pid) && tree.has(p.parent)) {
        tree.add(p.pid);
        grown = true;
      }
  }
  const mine = all.filter((p) => tree.has(p.pid));
  const sum = (ps) => ps.reduce((t, p) => t + p.ms, 0);
  return {all: sum(mine), tab: sum(mine.filter((p) => p.tab))};
}

// Percent of a core over IDLE_MS of a page that open(page) makes, in a Firefox of its own.
async function firefoxIdlePercent(firefox, open) {
  const raw = await firefox.newPage();
  try {
    await open(raw);
    await new Promise((r) => setTimeout(r, 2000));  // past the start
    const before = treeCpu(firefox.pid), start = Date.now();
    await new Promise((r) => setTimeout(r, IDLE_MS));
    const after = treeCpu(firefox.pid), seconds = (Date.now() - start) / 1000;
    const percent = (ms) => ms / seconds / 10;
    return {tab: percent(after.tab - before.tab), all: percent(after.all - before.all)};
  } finally {
    await raw.close();
  }
}

// The three pages of idleCpu in Firefox ESR, driven as the tests drive it. Its sound goes to a
// sound server of the tests' own, and its Web Audio is mixed in its main process as well as the
// tab's, so the whole browser's time is compared.
async function idleCpuFirefox(origin) {
  // (The driver's layer ends the process where the browser cannot start: asked first.)
  const missing = ['/usr/bin/firefox-esr', '/usr/bin/pulseaudio'].find((f) => !fs.existsSync(f));
  if (missing)
    return skipped('BM_WebIdleCpuFirefox', `${missing} is not installed`);
  const {engines, pageVerbs} = require('../tests/web/browsers');
  const firefox = await engines.firefox();
  try {
    const quorvel = await firefoxIdlePercent(
        firefox, (raw) => pageVerbs(firefox, raw).open(origin, '?scene=3'));
    const bare = await firefoxIdlePercent(firefox, async (raw) => {
      await raw.goto(`${origin}/sounds/names.txt`);
      await raw.read(`document.body.innerHTML =
                        '<audio src="${origin}/sounds/CITTA.WAV" loop autoplay></audio>'`);
      await s.until('the bare loop',
                    () => raw.read('document.querySelector("audio").currentTime > 0'));
    });
    const worklet = await firefoxIdlePercent(firefox, async (raw) => {
      await raw.goto(`${origin}/sounds/names.txt`);
      await raw.read(`(() => { ${BARE_WORKLET_SCRIPT} })()`);
      await s.until('the bare worklet', () => raw.read('window.playing === true'));
    });
    return idleFigures('BM_WebIdleCpuFirefox', 'browser', quorvel.all, bare.all, worklet.all,
                       {tab_cpu_percent_of_a_core: quorvel.tab,
                        bare_audio_tab_percent_of_a_core: bare.tab,
                        bare_worklet_tab_percent_of_a_core: worklet.tab});
  } finally {
    await firefox.close();
  }
}

// The sound engine's own work for a render quantum while the ambience loops alone, in node's
// JavaScript engine with the module the site ships: what process() adds to the audio thread's
// wake-up, which the bare worklet's figures price. (Read as plain script: a vm context of its
// own makes every global's look-up many times slower than a worklet's.)
function engineQuantum() {
  const source = ['sound_steps', 'mix_engine'].map(
      (n) => fs.readFileSync(path.join(__dirname, '../backends/web/page', `${n}.js`), 'utf8'));
  const createMixEngine = new Function(`${source.join('\n')}\nreturn createMixEngine;`)();
  const mixer = new WebAssembly.Instance(
      new WebAssembly.Module(fs.readFileSync(path.join(s.SITE, 'quorvel_mixer.wasm'))), {});
  const ambience = Uint8Array.from(s.wavSamples('CITTA.WAV'));
  let messages = 0;
  const engine = createMixEngine(mixer.exports, 11025, 11025, false, () => ++messages);
  engine.receive({number: 1, commands: [['create', 1, ambience.length],
                                        ['write', 1, 0, ambience], ['play', 1, 1]]});
  const out = new Float32Array(128);
  const QUANTA = 11025 / 128 * 60;  // a minute of the output
  for (let i = 0; i < QUANTA / 10; ++i)
    engine.render(out);  // warmed up
  messages = 0;
  const start = process.hrtime.bigint();
  for (let i = 0; i < QUANTA; ++i)
    engine.render(out);
  const us = Number(process.hrtime.bigint() - start) / 1000 / QUANTA;
  return figure('BM_WebEngineQuantum', us / 1000,
                {us_per_quantum: us, percent_of_a_core: us * 11025 / 128 / 1e4,
                 messages_per_minute: messages}, 'percent_of_a_core <= 0.1');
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

// ---- a tap to its sound at the graph's output, against a bare Web Audio page

const TAPS = 20;
const EFFECTS = [[0, 'BLACKBRD'], [1, 'CANE'], [2, 'CATCRY'], [3, 'LION'], [5, 'HORSE'],
                 [6, 'ELEPHNT1'], [10, 'STEAM5'], [11, 'AEREO']];

// A finger's lift as the page's handler saw it: its time and, as the output's own timestamp
// has it then, where the audio clock was at that time. The worklet has no clock of the page's,
// so a frame of the output is timed by the audio clock from there: the sound at frame `frame`
// is heard this long after the lift.
const LIFT = `(e) => {
  const c = window.quorvelOutputContext, t = c.getOutputTimestamp();
  window.quorvelLift = {lift: e.timeStamp,
                        audio: t.contextTime + (e.timeStamp - t.performanceTime) / 1000};
}`;
const sinceLift = ({audio}, frame, rate) => (frame / rate - audio) * 1000;

// A bare page that starts a buffer on the same pointer event, its output recorded alike.
// (Its button takes the canvas's name, where the tests' finger aims.)
const BARE_PAGE = `<!doctype html><button id="quorvel" style="position:fixed;inset:0">Tocca</button>
<script>
const context = new AudioContext();
context.createGain().connect(context.destination);  // the recorder from the start
let buffer = null;
fetch('sounds/LION.WAV').then((r) => r.arrayBuffer()).then((b) => context.decodeAudioData(b))
    .then((decoded) => { buffer = decoded; });
document.getElementById('quorvel').addEventListener('pointerup', (e) => {
  (${LIFT})(e);
  const source = context.createBufferSource();
  source.buffer = buffer;
  source.connect(context.destination);
  source.start();
  source.stop(context.currentTime + 0.2);
});
</script>`;

// The output's recorder, as the tests' but with the context's frame of each part it posts: eight
// render quanta as {frame: the first's, samples}.
const FRAMED_RECORDER = `registerProcessor('quorvel-recorder', class extends AudioWorkletProcessor {
  constructor() {
    super();
    this.samples = new Float32Array(8 * 128);
    this.filled = 0;
  }
  process(inputs) {
    if (this.filled === 0)
      this.frame = currentFrame;
    const channel = inputs[0][0];
    if (channel)
      this.samples.set(channel, this.filled);
    else
      this.samples.fill(0, this.filled, this.filled + 128);
    this.filled += 128;
    if (this.filled === this.samples.length) {
      this.port.postMessage({frame: this.frame, samples: this.samples});
      this.samples = new Float32Array(8 * 128);
      this.filled = 0;
    }
    return true;
  }
});`;


// The recording's samples from frame `from` on, and the frame of the first.
const recordedFrom = (read, from) => read(`(() => {
  const parts = window.quorvelRecorded.filter((p) => p.frame + p.samples.length > ${from});
  return parts.length ? {frame: parts[0].frame, samples: parts.flatMap((p) => Array.from(p.samples))}
                      : {frame: ${from}, samples: []};
})()`);

// A tablet's touch screen and the page's output recorded, at the CPU throttling `rate`.
async function tapContext(browser, rate, open) {
  const context = await browser.newContext({viewport: {width: 1024, height: 768}, hasTouch: true});
  await context.addInitScript(recordOutput, FRAMED_RECORDER);
  const page = await open(context);
  const read = await s.reader(page);
  await read.until('the recorder', 'window.quorvelRecorderReady === true');
  await read.cdp.send('Emulation.setCPUThrottlingRate', {rate});
  return {context, page, read, finger: await s.finger(page)};
}

// The first sample b at or after `from` from which the tap is the ambience with the preview
// played from its start (the last preview, which it replaces, may have sounded before it).
function previewRestart(tap, ambience, preview, from) {
  for (let b = from; b < from + 11025 && b + 4096 <= tap.length; ++b) {
    let i = b;
    while (i < b + 4096 && tap[i] === s.mixed(ambience, preview, b, i))
      ++i;
    if (i === b + 4096)
      return b;
  }
  return -1;
}

// The output frame at which the stream's first sample plays: a second of the recording, from
// its middle on, matched against the stream frame by frame; null where it is nowhere.
function streamZero(recorded, tap, step) {
  const level = (i) => (tap[i] - 128) / 128;
  const at = Math.floor(recorded.samples.length / 2), frames = Math.round(11025 / step);
  const matches = (j) => {
    for (let k = 0; k < frames; ++k) {
      const place = j + k * step, i = Math.floor(place);
      const v = recorded.samples[at + k];
      if (i >= tap.length || !(v === level(i) || (place - i < 1e-6 && v === level(i - 1))))
        return false;
    }
    return true;
  };
  for (let j = 0; j < tap.length; ++j)
    if (matches(j))
      return recorded.frame + at - j / step;
  return null;
}

// Each tap's lift to the output's first sample of its preview, in ms.
async function quorvelTaps(browser, origin, rate) {
  const {context, page, read, finger} = await tapContext(
      browser, rate, (c) => s.open(c, origin, '?scene=1&tap=1'));
  try {
    await read.until('a second of sound', 'window.quorvelSoundTap.length > 22');
    await read(`document.getElementById('quorvel').addEventListener('pointerup', ${LIFT},
                                                                    {capture: true})`);
    const ambience = s.wavSamples('MARE.WAV');
    const taps = [];
    for (let n = 0; n < TAPS; ++n) {
      const [effect, name] = EFFECTS[n % EFFECTS.length];
      const from = await read('window.quorvelSoundTap.length * 512');
      await finger.tap(62 + 33 * (effect % 5) + 16, 146 + 33 * Math.floor(effect / 5) + 16);
      await read.until('the preview', `window.quorvelSoundTap.length * 512 > ${from + 11025}`);
      taps.push({from, preview: s.wavSamples(`${name}.WAV`), lift: await read('window.quorvelLift')});
    }
    const tap = await s.soundTap(page);
    // The output frame of the stream's first sample, from where a stretch of the recorded
    // output is found in the stream (the recorder may have begun after the stream did).
    const outRate = await read('window.quorvelOutputContext.sampleRate');
    const step = 11025 / outRate;
    const zero = streamZero(await recordedFrom(read, 0), tap, step);
    if (zero === null)
      return [];
    const latencies = [];
    for (const {from, preview, lift} of taps) {
      const b = previewRestart(tap, ambience, preview, from);
      if (b < 0)
        continue;
      const sounding = b + preview.findIndex((v) => v !== 128);
      latencies.push(sinceLift(lift, zero + Math.ceil(sounding / step), outRate));
    }
    return latencies;
  } finally {
    await context.close();
  }
}

async function bareTaps(browser, origin, rate) {
  const {context, read, finger} = await tapContext(browser, rate, async (c) => {
    await c.route('**/bare.html', (route) => route.fulfill({contentType: 'text/html',
                                                            body: BARE_PAGE}));
    const page = await c.newPage();
    await page.goto(`${origin}/bare.html`);
    await page.waitForFunction(() => window.quorvelOutputContext?.state === 'running', null,
                               {timeout: s.DEADLINE});
    return page;
  });
  try {
    const latencies = [];
    let from = 0;
    for (let n = 0; n < TAPS; ++n) {
      await read.until('silence again', `(() => {
        const c = window.quorvelOutputContext, parts = window.quorvelRecorded;
        const last = parts[parts.length - 1];
        return last && last.frame > ${from} + 0.3 * c.sampleRate;
      })()`);
      await finger.tap(400, 300);
      await read.until('the lift', 'window.quorvelLift !== undefined');
      const lift = await read('window.quorvelLift');
      let heard = -1;
      await s.until('the sound', async () => {
        const r = await recordedFrom(read, from);
        const i = r.samples.findIndex((v, k) => v !== 0 && r.frame + k >= from);
        heard = i < 0 ? -1 : r.frame + i;
        return heard >= 0;
      });
      const rate = await read('window.quorvelOutputContext.sampleRate');
      latencies.push(sinceLift(lift, heard, rate));
      await read('window.quorvelLift = undefined');
      from = heard + Math.ceil(0.25 * rate);
    }
    return latencies;
  } finally {
    await context.close();
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor((sorted.length - 1) / 2)];
};

// The same pointer event (a finger's lift) on the program's palette and on a bare page, one
// after the other in one browser, unthrottled or with the CPU throttled `rate` times.
async function tapToSound(browser, origin, rate) {
  const name = `BM_WebTapToSound/cpu_x${rate}`;
  // A context whose output timestamps are off (some put every sound before its tap, by a few
  // hundred ms) is measured again in a fresh one.
  const measured = async (taps) => {
    let latencies = await taps(browser, origin, rate);
    for (let again = 0; again < 2 && Math.min(...latencies) <= 0; ++again)
      latencies = await taps(browser, origin, rate);
    return latencies;
  };
  const quorvel = await measured(quorvelTaps);
  const bare = await measured(bareTaps);
  if (quorvel.length < TAPS / 2)
    return skipped(name, 'the previews were not found in the mixed stream');
  if (Math.min(...quorvel, ...bare) <= 0)
    return skipped(name, 'the output\'s timestamps put a sound before its tap, three times');
  const counters = {median_ms: median(quorvel), max_ms: Math.max(...quorvel),
                    bare_median_ms: median(bare), bare_max_ms: Math.max(...bare),
                    taps: quorvel.length};
  counters.excess_ms = Math.max(counters.median_ms - counters.bare_median_ms,
                                counters.max_ms - counters.bare_max_ms);
  return figure(name, counters.median_ms, counters, 'excess_ms <= 15');
}

const PLAYHEAD_MS = 5000;

// The dog in the first slot of each of the four tracks, by the mouse, and Ascolta.
async function listenToFourTracks(page) {
  await s.mouse.click(page, 62 + 16, 146 + 16);
  for (let t = 0; t < 4; ++t)
    await s.mouse.doubleClick(page, 400, 139 + 27 * t);
  await s.mouse.click(page, 30, 35);  // Ascolta
  await s.settle(page);
}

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
    await listenToFourTracks(page);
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

const DISTANCE_FRAMES = 40;

// The playhead's distance from the sample heard as its frame was presented, by the page's tap
// clock, over DISTANCE_FRAMES frames a tenth of a second apart of the same score at factor 2.
async function playheadDistance(browser, origin) {
  const context = await browser.newContext({viewport: {width: 1024, height: 768},
                                            deviceScaleFactor: 2});
  try {
    await context.addInitScript(watchPresentsHeard);
    const page = await s.open(context, origin, '?scene=1&tap=1');
    await listenToFourTracks(page);
    const loop = s.wavSamples('MARE.WAV').length;
    const distances = [];
    for (let k = 0; k < DISTANCE_FRAMES; ++k) {
      await page.waitForTimeout(100);
      const shown = await page.evaluate(presentAndClock, [204, 0, 0]);
      if (shown.columns.length === 2 && shown.tracksFrom !== null)
        distances.push(lineFromClock(shown, loop));
    }
    if (distances.length < DISTANCE_FRAMES / 2)
      return skipped('BM_WebPlayheadDistance', 'the playhead was not found in the frames');
    // The line stands for a column's samples (32 ms of the loop): the distance is to the nearest
    // of them, and from its first.
    const ms = distances.map((d) => d.ms), fromLeft = distances.map((d) => d.fromLeftMs);
    const counters = {distance_ms: median(ms), distance_max_ms: Math.max(...ms),
                      from_left_ms: median(fromLeft), from_left_min_ms: Math.min(...fromLeft),
                      from_left_max_ms: Math.max(...fromLeft), frames: distances.length};
    return figure('BM_WebPlayheadDistance', counters.distance_ms, counters, 'distance_max_ms < 40');
  } finally {
    await context.close();
  }
}

async function main() {
  const results = [];
  if (wanted('BM_WebCodeShipped'))
    results.push(codeShipped());
  if (wanted('BM_WebEngineQuantum'))
    results.push(engineQuantum());
  const browser = await s.launch(['--autoplay-policy=no-user-gesture-required']);
  const site = await s.serve();
  try {
    for (const [name, run] of [['BM_WebFirstFrame', firstFrame],
                               ['BM_WebBytesBeforeFirstFrame', bytesBeforeFirstFrame],
                               ['BM_WebFirstFrameSchoolLine', throttledFirstFrame],
                               ['BM_WebIdleCpu', idleCpu], ['BM_WebPlayheadFrame', playheadFrame],
                               ['BM_WebPlayheadDistance', playheadDistance]])
      if (wanted(name))
        results.push(...[await run(browser, site.origin)].flat());
    if (wanted('BM_WebIdleCpuFirefox'))
      results.push(...[await idleCpuFirefox(site.origin)].flat());
    for (const rate of [1, 4])
      if (wanted(`BM_WebTapToSound/cpu_x${rate}`))
        results.push(await tapToSound(browser, site.origin, rate));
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
