// SPDX-License-Identifier: GPL-3.0-or-later
// The web page's offline copy, measured in Debian's Chromium and printed as Google Benchmark's
// JSON for scripts/bench's table: the first frame of the reload after a new build has been
// published while a tab was open (and how many reloads more show the new build); a class of 25
// pupils opening the page at once on one shared school line (a throttling proxy in front of the
// site as scripts/run --web serves it, with its compressed copies): the last first frame
// against what the line itself allows, and the bytes on the line, none of them twice for one
// pupil; and the tab's peak memory while "Da un file" takes a 30-minute WAV.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const {spawn, execFileSync} = require('node:child_process');
const s = require('../tests/web/support');
const {anotherBuild} = require('../tests/web/site_builds');

const {wanted, figure} = require('./web_figures');

const firstFrame = (page, timeout = s.DEADLINE) =>
  page.waitForFunction(() => window.quorvelFirstFrame !== undefined, null, {timeout});
const soundsArrived = (page, timeout = s.DEADLINE) =>
  page.waitForFunction(() => window.quorvelSoundsArrived === true &&
                             navigator.serviceWorker.controller !== null, null, {timeout});

const RELOADS = 5;

// A tab open on build A; build B published; the reload's first frame, and the reloads after
// it until B shows.
async function newBuildReload(browser) {
  const b = anotherBuild('b');
  const site = await s.serve();
  const frames = [], reloads = [];
  try {
    for (let i = 0; i < RELOADS; ++i) {
      site.setRoot(s.SITE);
      await s.withContext(browser, {}, async (context) => {
        const page = await s.open(context, site.origin, '?scene=2');
        await soundsArrived(page);
        site.setRoot(b.folder);
        await page.reload();
        await firstFrame(page);
        frames.push(await page.evaluate(() => window.quorvelFirstFrame));
        // As a pupil would: the next reload once this start is done, and so on until B shows.
        let n = 0;
        do {
          await soundsArrived(page);
          await page.reload();
          await firstFrame(page);
          ++n;
        } while (await page.getAttribute('body', 'data-build') !== 'b' && n < 10);
        reloads.push(n);
      });
    }
  } finally {
    site.server.close();
    fs.rmSync(b.folder, {recursive: true, force: true});
  }
  const mean = frames.reduce((a, b) => a + b) / frames.length;
  return figure('BM_WebNewBuildReload', mean,
                {first_frame_ms: mean, worst_ms: Math.max(...frames),
                 reloads_to_new_build: Math.max(...reloads)},
                'worst_ms < 2000');
}

// One school line shared by every pupil: 1.6 Mbit/s down, 150 ms round trips. Each pupil has
// a port of its own (so an origin of its own, and its own count of what it fetched); every
// response goes out through the one line, the active ones sharing it in turn as TCP's flows
// share a bottleneck.
const LINE_BYTES_PER_S = 1.6e6 / 8;
const ROUND_TRIP_MS = 150;
const SEGMENT = 1448;
const TICK_MS = 5;

function schoolLine(upstream) {
  const active = [];
  let credit = 0, last = process.hrtime.bigint();
  const line = {bytes: 0, pupils: []};
  const timer = setInterval(() => {
    const now = process.hrtime.bigint();
    credit = Math.min(credit + Number(now - last) / 1e9 * LINE_BYTES_PER_S, 4 * SEGMENT);
    last = now;
    while (credit >= 1 && active.length) {
      const flow = active.shift();
      const n = Math.min(SEGMENT, flow.data.length - flow.sent, Math.floor(credit));
      if (n <= 0)
        break;
      flow.res.write(flow.data.subarray(flow.sent, flow.sent + n));
      flow.sent += n;
      credit -= n;
      line.bytes += n;
      flow.pupil.bytes += n;
      if (flow.sent < flow.data.length)
        active.push(flow);
      else
        flow.res.end();
    }
  }, TICK_MS);

  function pupil() {
    const me = {bytes: 0, fetched: new Map(), twice: 0, server: null, origin: ''};
    me.server = http.createServer((req, res) => {
      // A new connection costs a round trip of its own before its first request.
      const setUp = req.socket.quorvelUsed ? 0 : ROUND_TRIP_MS;
      req.socket.quorvelUsed = true;
      const forward = http.request({host: '127.0.0.1', port: upstream, path: req.url,
                                    method: req.method, headers: req.headers}, (up) => {
        const chunks = [];
        up.on('data', (c) => chunks.push(c));
        up.on('end', () => setTimeout(() => {
          const body = Buffer.concat(chunks);
          const file = new URL(req.url, 'http://x').pathname;
          if (up.statusCode === 200) {
            if (me.fetched.has(file))
              me.twice += body.length;
            me.fetched.set(file, (me.fetched.get(file) || 0) + 1);
          }
          res.writeHead(up.statusCode, up.headers);
          active.push({res, pupil: me, data: body, sent: 0});
          if (!body.length) {
            active.pop();
            res.end();
          }
        }, setUp + ROUND_TRIP_MS));
      });
      forward.on('error', () => res.destroy());
      req.pipe(forward);
    });
    line.pupils.push(me);
    return new Promise((resolve) => me.server.listen(0, '127.0.0.1', () => {
      me.origin = `http://127.0.0.1:${me.server.address().port}`;
      resolve(me);
    }));
  }

  line.pupil = pupil;
  line.close = () => {
    clearInterval(timer);
    for (const p of line.pupils)
      p.server.close();
  };
  return line;
}

// scripts/serve-site on a free port of its own: the site as a careful server serves it.
async function serveSite() {
  const server = spawn('python3', [path.join(__dirname, '../scripts/serve-site'), s.SITE, '0'],
                       {stdio: ['ignore', 'pipe', 'ignore']});
  let said = '';
  const port = await new Promise((resolve, reject) => {
    server.stdout.on('data', (d) => {
      said += d;
      const m = /:(\d+)/.exec(said);
      if (m)
        resolve(Number(m[1]));
    });
    server.on('exit', () => reject(new Error(`serve-site ended: ${said}`)));
  });
  return {port, close: () => server.kill()};
}

const PUPILS = 25;

// Opens the page as a pupil on the line: its first frame's time from the class's start and the
// line's bytes by then, and (done) when every sound has come and the copy serves it.
async function pupilVisit(browser, line, pupil, start) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`${pupil.origin}/?scene=3`, {waitUntil: 'commit', timeout: 120000});
  await firstFrame(page, 300000);
  const frame = {ms: Date.now() - start, bytes: pupil.bytes, lineBytes: line.bytes};
  const done = soundsArrived(page, 600000).then(() => Date.now() - start);
  return {context, frame, done};
}

async function classOnOneLine(browser) {
  const site = await serveSite();
  const line = schoolLine(site.port);
  try {
    // One pupil alone first: the bytes that a first frame takes on the line.
    const alone = await line.pupil();
    const single = await pupilVisit(browser, line, alone, Date.now());
    await single.done;
    await single.context.close();
    const before = line.bytes;
    const pupils = [];
    for (let i = 0; i < PUPILS; ++i)
      pupils.push(await line.pupil());
    const start = Date.now();
    const visits = await Promise.all(pupils.map((p) => pupilVisit(browser, line, p, start)));
    const done = await Promise.all(visits.map((v) => v.done));
    for (const v of visits)
      await v.context.close();
    const last = visits.reduce((a, v) => (v.frame.ms > a.frame.ms ? v : a));
    const lastFrame = last.frame.ms;
    const limit = PUPILS * single.frame.bytes / LINE_BYTES_PER_S * 1000;
    const twice = pupils.reduce((t, p) => t + p.twice, 0);
    return figure('BM_WebClassOnOneLine', lastFrame,
                  {last_first_frame_ms: lastFrame, line_limit_ms: limit,
                   ratio_to_line_limit: lastFrame / limit,
                   first_frame_KB_per_pupil: single.frame.bytes / 1024,
                   // The line's bytes by the last first frame against 25 first frames' worth:
                   // above 1, what went on the line for pupils past their first frame.
                   line_bytes_ratio: (last.frame.lineBytes - before) / (PUPILS * single.frame.bytes),
                   all_sounds_ms: Math.max(...done),
                   line_KB: (line.bytes - before) / 1024,
                   KB_per_pupil: (line.bytes - before) / 1024 / PUPILS,
                   twice_KB: (twice + alone.twice) / 1024},
                  'ratio_to_line_limit <= 1.25');
  } finally {
    line.close();
    site.close();
  }
}

// The tab's peak resident memory (its renderer's, from /proc) while "Da un file" in the box of
// Cane takes a 30-minute WAV at 44.1 kHz in 16-bit stereo, 318 MB.
async function longFileMemory(browser) {
  const folder = s.scratch('long-file');
  try {
    const file = path.join(folder, 'lezione.wav');
    execFileSync('sox', ['-n', '-r', '44100', '-c', '2', '-b', '16', file, 'synth', '1800',
                         'sine', '300-900', 'gain', '-12']);
    const site = await s.serve();
    try {
      return await s.withContext(browser, {viewport: {width: 1024, height: 768}}, async (context) => {
        const page = await s.open(context, site.origin, '?scene=1');
        await s.settle(page);
        const cdp = await browser.newBrowserCDPSession();
        const {processInfo} = await cdp.send('SystemInfo.getProcessInfo');
        const peak = () => Math.max(...processInfo.filter((p) => p.type === 'renderer').map((p) => {
          try {
            return Number(/VmHWM:\s+(\d+)/.exec(fs.readFileSync(`/proc/${p.id}/status`, 'utf8'))[1]);
          } catch (e) {
            return 0;
          }
        })) / 1024;
        const before = peak();
        await s.mouse.click(page, 62 + 33 + 16, 146 + 16, {button: 'right'});
        await page.waitForTimeout(500);
        const [chooser] = await Promise.all([page.waitForEvent('filechooser'),
                                             s.mouse.click(page, 180 + 370, 200 + 144)]);
        const start = Date.now();
        await chooser.setFiles(file);
        // Taken once the program has it: its Usa enabled, the box's status drawn.
        await page.waitForFunction(() => window.quorvelIdle === true, null, {timeout: 120000});
        await s.until('the file taken', async () => {
          const rgba = await s.canvasPixels(page);
          for (let x = 180 + 78; x < 180 + 162; ++x)
            for (let y = 200 + 168; y < 200 + 184; ++y)
              if (s.pixelAt(rgba, x, y).every((v) => v === 0))
                return true;
          return false;
        });
        const ms = Date.now() - start;
        return figure('BM_WebLongFileMemory', ms, {peak_MB: peak(), before_MB: before,
                                                   file_MB: fs.statSync(file).size / 1048576},
                      'peak_MB < 400');
      });
    } finally {
      site.server.close();
    }
  } finally {
    fs.rmSync(folder, {recursive: true, force: true});
  }
}

async function main() {
  const results = [];
  const browser = await s.launch(['--autoplay-policy=no-user-gesture-required']);
  try {
    for (const [name, run] of [['BM_WebNewBuildReload', newBuildReload],
                               ['BM_WebClassOnOneLine', classOnOneLine],
                               ['BM_WebLongFileMemory', longFileMemory]])
      if (wanted(name))
        results.push(await run(browser));
  } finally {
    await browser.close();
  }
  console.log(JSON.stringify({benchmarks: results}, null, 1));
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
