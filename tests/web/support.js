// SPDX-License-Identifier: GPL-3.0-or-later
// What the web page's tests share: the site served on a loopback port of its own, Debian's
// Chromium through playwright-core, the page's canvas read back, gestures at client
// coordinates by mouse and by finger, and the same program on the headless backend
// (web_reference) to compare with. Every wait has a deadline; nothing sleeps for a fixed time.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const net = require('node:net');
const {execFileSync, spawn} = require('node:child_process');
const {before, after} = require('node:test');

const SKIP = 77;
const SITE = process.env.QUORVEL_WEB_SITE || path.join(__dirname, '../../build-web/site');
const REFERENCE = process.env.QUORVEL_WEB_REFERENCE || '';
const SOUNDS = process.env.QUORVEL_SOUNDS_DIR || '';
// How long a step may take: generous, as other work on the machine can slow the browser down
// several times over.
const DEADLINE = Number(process.env.QUORVEL_WEB_DEADLINE || 60000);
// A server's start on a busy machine (a Python interpreter loading) may take far longer than a
// page's step.
const START_DEADLINE = Number(process.env.QUORVEL_START_DEADLINE || 120000);
const CLIENT = {width: 800, height: 601};

function findChromium() {
  for (const dir of ['/usr/bin', ...(process.env.PATH || '').split(':')]) {
    const candidate = path.join(dir, 'chromium');
    if (fs.existsSync(candidate))
      return candidate;
  }
  return null;
}

// Exits with SKIP when something the tests need is not there.
function requirements() {
  const missing = [];
  let playwright = null;
  try {
    playwright = require('playwright-core');
  } catch (e) {
    missing.push('playwright-core (npm ci in tests/web)');
  }
  const chromium = findChromium();
  if (!chromium)
    missing.push('chromium');
  if (!fs.existsSync(path.join(SITE, 'quorvel.wasm')))
    missing.push(`the site (scripts/build-web) in ${SITE}`);
  if (missing.length) {
    console.log(`skipped: missing ${missing.join(', ')}`);
    process.exit(SKIP);
  }
  return {playwright, chromium};
}

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.woff2': 'font/woff2', '.txt': 'text/plain', '.WAV': 'audio/wav', '.png': 'image/png',
  '.json': 'application/json', '.webmanifest': 'application/manifest+json',
};

// A static server of the site on 127.0.0.1, as any web server would serve it; its folder can
// be changed while it serves (server.root), as a new build is published. A test's own script
// (pageScript) can be put first into the page's head, where no driver can run one before the
// page's own.
function serve(folder = SITE, {pageScript = null} = {}) {
  let root = path.resolve(folder);
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    const file = path.resolve(root, '.' + decodeURIComponent(url.pathname));
    const target = file === root ? path.join(root, 'index.html') : file;
    if (!target.startsWith(root + path.sep) || !fs.existsSync(target) ||
        !fs.statSync(target).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    let body = fs.readFileSync(target);
    if (pageScript && target === path.join(root, 'index.html'))
      body = Buffer.from(body.toString('utf8').replace('<head>', `<head><script>${pageScript}</script>`));
    res.writeHead(200, {'Content-Type': TYPES[path.extname(target)] || 'application/octet-stream',
                        'Content-Length': body.length});
    res.end(body);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const port = server.address().port;
      portOpen(port, 'the site\'s server').then(() => resolve({
        server, origin: `http://127.0.0.1:${port}`, setRoot: (to) => { root = path.resolve(to); },
      }), reject);
    });
  });
}

// Waits until something accepts connections on the loopback port; stopped, with what it says,
// where ended() names why the server will never come.
async function portOpen(port, what, ended = () => null) {
  const accepts = () => new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    socket.once('connect', () => { socket.destroy(); resolve(true); });
    socket.once('error', () => resolve(false));
  });
  const end = Date.now() + START_DEADLINE;
  while (!(await accepts())) {
    const why = ended();
    if (why)
      throw new Error(`${what} ended before it listened: ${why}`);
    if (Date.now() > end)
      throw new Error(`timed out waiting for ${what} on port ${port}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Starts a server program that takes port 0 and prints the address it listens on
// (http://127.0.0.1:PORT/), and waits until its port accepts connections. Its origin, and
// stop() to end it.
async function startServer(what, command, args) {
  const child = spawn(command, args, {stdio: ['ignore', 'pipe', 'pipe']});
  let out = '', err = '', status = null;
  child.stdout.on('data', (d) => { out += d; });
  child.stderr.on('data', (d) => { err += d; });
  child.on('exit', (code, signal) => { status = signal || `status ${code}`; });
  const ended = () => status && `${status}: ${err.trim()}`;
  const stop = () => { if (status === null) child.kill(); };
  try {
    const port = Number(await until(`${what} to say its port`, () => {
      if (ended())
        throw new Error(`${what} ended before it listened: ${ended()}`);
      return /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out)?.[1];
    }, START_DEADLINE));
    await portOpen(port, what, ended);
    return {origin: `http://127.0.0.1:${port}`, stop};
  } catch (e) {
    stop();
    throw e;
  }
}

// The browser; each of its contexts gives every step (a page's load, a click) the deadline.
async function launch(extraArgs = []) {
  const {playwright, chromium} = requirements();
  const browser = await playwright.chromium.launch({
    executablePath: chromium,
    headless: true,
    timeout: START_DEADLINE,
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--no-first-run', ...extraArgs],
  });
  const newContext = browser.newContext.bind(browser);
  browser.newContext = async (options) => {
    const context = await newContext(options);
    context.setDefaultTimeout(DEADLINE);
    return context;
  };
  return browser;
}

// Opens the page and waits for its first frame.
async function open(context, origin, query = '') {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.errors = errors;
  await page.goto(`${origin}/${query}`);
  await page.waitForFunction(() => window.quorvelFirstFrame !== undefined, null,
                             {timeout: DEADLINE});
  return page;
}

// The program's picture as the page was given it, at its own size (the canvas shows it scaled),
// as RGBA bytes; with shown, the canvas's own backing store, at the scale it shows.
async function canvasPixels(page, {shown = false} = {}) {
  const base64 = await page.evaluate((visible) => {
    const c = visible ? document.getElementById('quorvel') : window.quorvelFramebuffer;
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < data.length; i += 0x8000)
      s += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return btoa(s);
  }, shown);
  return Buffer.from(base64, 'base64');
}

const pixelAt = (rgba, x, y) => {
  const i = (y * CLIENT.width + x) * 4;
  return [rgba[i], rgba[i + 1], rgba[i + 2]];
};

// Waits until the canvas satisfies the check.
async function waitForCanvas(page, what, check) {
  const end = Date.now() + DEADLINE;
  for (;;) {
    const rgba = await canvasPixels(page);
    if (check(rgba))
      return rgba;
    if (Date.now() > end)
      throw new Error(`timed out waiting for ${what}`);
    await page.waitForTimeout(50);
  }
}

// The page position of a client pixel's centre.
async function pagePoint(page, x, y) {
  const r = await page.evaluate(() => {
    const b = document.getElementById('quorvel').getBoundingClientRect();
    return {left: b.left, top: b.top, width: b.width, height: b.height};
  });
  return {x: r.left + (x + 0.5) * r.width / CLIENT.width,
          y: r.top + (y + 0.5) * r.height / CLIENT.height};
}

// Mouse gestures at client coordinates, and the messages the desktop gets for them.
const mouse = {
  async click(page, x, y, options = {}) {
    const p = await pagePoint(page, x, y);
    await page.mouse.click(p.x, p.y, options);
  },
  async doubleClick(page, x, y) {
    const p = await pagePoint(page, x, y);
    await page.mouse.dblclick(p.x, p.y);
  },
  async drag(page, from, to) {
    const a = await pagePoint(page, from.x, from.y), b = await pagePoint(page, to.x, to.y);
    await page.mouse.move(a.x, a.y);
    await page.mouse.down();
    await page.mouse.move(b.x, b.y, {steps: 8});
    await page.mouse.up();
  },
};

const MK_LBUTTON = 1;
const desktop = {
  click: (x, y) => [`down ${x} ${y} ${MK_LBUTTON}`, `up ${x} ${y} 0`],
  doubleClick: (x, y) =>
    [...desktop.click(x, y), `dbl ${x} ${y} ${MK_LBUTTON}`, `up ${x} ${y} 0`],
  drag: (from, to) => [`down ${from.x} ${from.y} ${MK_LBUTTON}`,
                       `move ${to.x} ${to.y} ${MK_LBUTTON}`, `up ${to.x} ${to.y} 0`],
};

// A finger on the page's touch screen, through the browser's own touch input. A gesture's
// events are sent together, its points worked out first: awaited one by one, a busy machine can
// leave half a second between a tap's touch and its lift, which the page takes for a long press.
async function finger(page) {
  const cdp = await page.context().newCDPSession(page);
  const send = (type, points) => cdp.send('Input.dispatchTouchEvent', {type, touchPoints: points});
  const gesture = (events) => Promise.all(events.map(([type, points]) => send(type, points)));
  const at = async (x, y) => {
    const p = await pagePoint(page, x, y);
    return {x: p.x, y: p.y};
  };
  return {
    async tap(x, y) {
      await gesture([['touchStart', [await at(x, y)]], ['touchEnd', []]]);
    },
    // Two taps as one gesture: sent one after the other, a busy machine can leave more than a
    // double tap's half second between them.
    async doubleTap(x, y) {
      const p = await at(x, y);
      await gesture([['touchStart', [p]], ['touchEnd', []], ['touchStart', [p]], ['touchEnd', []]]);
    },
    async drag(from, to, steps = 8) {
      const events = [['touchStart', [await at(from.x, from.y)]]];
      for (let i = 1; i <= steps; ++i) {
        const x = Math.round(from.x + (to.x - from.x) * i / steps);
        events.push(['touchMove', [await at(x, from.y + Math.round((to.y - from.y) * i / steps))]]);
      }
      await gesture([...events, ['touchEnd', []]]);
    },
    // Held until the page has acted on it (the check), then lifted.
    async hold(x, y, until) {
      await send('touchStart', [await at(x, y)]);
      try {
        await until();
      } finally {
        await send('touchEnd', []);
      }
    },
    async tapFingers(points) {
      const all = [];
      for (const [x, y] of points)
        all.push({...(await at(x, y)), id: all.length});
      await gesture([['touchStart', all], ['touchEnd', []]]);
    },
  };
}

// A pen on the page, through CDP: a tap of its tip at a client point, or at a page point (CSS
// pixels) with {page: true}.
async function pen(page) {
  const cdp = await page.context().newCDPSession(page);
  const send = (type, p, buttons) => cdp.send('Input.dispatchMouseEvent', {
    type, x: p.x, y: p.y, button: 'left', buttons, clickCount: 1, pointerType: 'pen'});
  return {
    async tap(x, y, {page: onPage = false} = {}) {
      const p = onPage ? {x, y} : await pagePoint(page, x, y);
      await send('mousePressed', p, 1);
      await send('mouseReleased', p, 0);
    },
  };
}

function scratch(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `quorvel-web-${prefix}-`));
}

function requireReference() {
  if (!REFERENCE || !fs.existsSync(REFERENCE))
    throw new Error('web_reference is missing (QUORVEL_WEB_REFERENCE)');
}

// The desktop program's start-up screen: RGB bytes and the text controls' rectangles.
function referenceScreen(argument) {
  requireReference();
  const dir = scratch('screen');
  try {
    const out = path.join(dir, 'screen.rgb');
    const printed = execFileSync(REFERENCE, ['screen', argument, out], {encoding: 'utf8'});
    const numbers = JSON.parse(printed).text;
    const boxes = [];
    for (let i = 0; i < numbers.length; i += 4)
      boxes.push({left: numbers[i], top: numbers[i + 1], right: numbers[i + 2], bottom: numbers[i + 3]});
    return {rgb: fs.readFileSync(out), boxes};
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
  }
}

// The recordings the desktop program writes for the messages, by name; the command line ends
// in the argument.
function referenceRecordings(argument, messages) {
  requireReference();
  const dir = scratch('record');
  try {
    execFileSync(REFERENCE, ['record', argument, SOUNDS, dir], {input: messages.join('\n') + '\n'});
    const files = {};
    for (const name of fs.readdirSync(dir))
      files[name] = fs.readFileSync(path.join(dir, name));
    return files;
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
  }
}

// Saves a screenshot where QUORVEL_WEB_SHOTS names a folder, for a person to look at.
async function shot(page, name) {
  const folder = process.env.QUORVEL_WEB_SHOTS;
  if (folder)
    await page.screenshot({path: path.join(folder, `${name}.png`)});
}

// The samples of a WAV file of the site's folder, after its 44-byte header.
function wavSamples(name) {
  const bytes = fs.readFileSync(path.join(SITE, 'sounds', name));
  return bytes.subarray(44, 44 + bytes.readUInt32LE(40));
}

// A PNG screenshot's pixels (8-bit RGB or RGBA, not interlaced, as Chromium writes them).
function decodePng(png) {
  const zlib = require('node:zlib');
  let width = 0, height = 0, channels = 0;
  const data = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at), type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      channels = {2: 3, 6: 4}[body[9]];
      if (body[8] !== 8 || !channels || body[12] !== 0)
        throw new Error('unexpected PNG format');
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const out = Buffer.alloc(width * height * 4);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const row = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? row[i - channels] : 0, b = previous[i];
      const c = i >= channels ? previous[i - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      row[i] = (row[i] + predictor) & 0xFF;
    }
    for (let x = 0; x < width; ++x) {
      for (let k = 0; k < 3; ++k)
        out[(y * width + x) * 4 + k] = row[x * channels + k];
      out[(y * width + x) * 4 + 3] = 255;
    }
    previous = row;
  }
  return {width, height, rgba: out};
}

// The tap's blocks as one array.
async function soundTap(page) {
  const base64 = await page.evaluate(() => {
    let s = '';
    for (const block of window.quorvelSoundTap)
      s += String.fromCharCode.apply(null, block);
    return btoa(s);
  });
  return Buffer.from(base64, 'base64');
}

// Waits until the tap holds at least count samples.
async function waitForTap(page, count) {
  await page.waitForFunction(
      (n) => window.quorvelSoundTap.reduce((sum, b) => sum + b.length, 0) >= n, count,
      {timeout: DEADLINE});
  return soundTap(page);
}

const PREVIEW_BUFFER_BYTES = 65798;

// The sample the device mixes at i: the looping ambience, and the preview once from start.
function mixed(ambience, preview, start, i) {
  let sum = ambience[i % ambience.length] - 128;
  const j = i - start;
  if (start >= 0 && j >= 0 && j < PREVIEW_BUFFER_BYTES)
    sum += (j < preview.length ? preview[j] : 128) - 128;
  return Math.max(0, Math.min(255, 128 + sum));
}

// The first sample at which the tap differs from the ambience alone, or -1.
function firstDifference(tap, ambience) {
  for (let i = 0; i < tap.length; ++i)
    if (tap[i] !== ambience[i % ambience.length])
      return i;
  return -1;
}

// The sample at which the preview's mix begins: the first b at or after from for which the tap
// over [from, to) is the ambience alone before b and the ambience with the preview from b on;
// -1 when there is none.
function previewStart(tap, ambience, preview, from, to = tap.length) {
  let alone = from;
  while (alone < to && tap[alone] === ambience[alone % ambience.length])
    ++alone;
  if (alone === to)
    return -1;
  for (let b = from; b <= alone; ++b) {
    let i = b;
    while (i < to && tap[i] === mixed(ambience, preview, b, i))
      ++i;
    if (i === to)
      return b;
  }
  return -1;
}

// Waits until the asynchronous check gives something true, and returns it.
async function until(what, check, deadline = DEADLINE) {
  const end = Date.now() + deadline;
  for (;;) {
    const value = await check();
    if (value)
      return value;
    if (Date.now() > end)
      throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Waits until the program has handled every event so far and painted what they changed.
async function settle(page) {
  await page.waitForFunction(() => window.quorvelIdle === true, null, {timeout: DEADLINE});
}

// Runs the action and returns the download it starts: its name and bytes.
async function download(page, action) {
  const [d] = await Promise.all([page.waitForEvent('download', {timeout: DEADLINE}), action()]);
  const file = await d.path();
  return {name: d.suggestedFilename(), bytes: fs.readFileSync(file)};
}

// The browser and the site's server that one file's tests share: started before them, closed
// after them. The browser plays sound without a gesture unless asked for its own autoplay
// policy.
function browserAndSite({ownAutoplay = false} = {}) {
  const shared = {browser: null, site: null};
  before(async () => {
    shared.browser = await launch(ownAutoplay ? [] : ['--autoplay-policy=no-user-gesture-required']);
    shared.site = await serve();
  });
  after(async () => {
    await shared.browser?.close();
    shared.site?.server.close();
  });
  return shared;
}

// The names the page's storage holds in its store of recordings, each with what it keeps
// under it.
async function storedRecordings(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const r = indexedDB.open('quorvel');
    r.onerror = () => reject(r.error);
    r.onsuccess = () => {
      const names = {};
      const cursor = r.result.transaction('recordings').objectStore('recordings').openCursor();
      cursor.onerror = () => reject(cursor.error);
      cursor.onsuccess = () => {
        const at = cursor.result;
        if (!at) {
          r.result.close();
          resolve(names);
          return;
        }
        names[at.key] = at.value;
        at.continue();
      };
    };
  }));
}

// Reads the page's state through CDP without a gesture (playwright's own evaluate counts as one,
// which would let the sound start by itself); until() waits for an expression to be true.
async function reader(page) {
  const cdp = await page.context().newCDPSession(page);
  const read = async (expression) => {
    const r = await cdp.send('Runtime.evaluate', {expression, userGesture: false,
                                                  returnByValue: true, awaitPromise: true});
    if (r.exceptionDetails)
      throw new Error(`${expression}: ${r.exceptionDetails.text}`);
    return r.result.value;
  };
  read.until = (what, expression) => until(what, () => read(expression));
  read.cdp = cdp;
  return read;
}

// For an init script: a browser that plays only at its own rate, refusing the mixer's.
function refuseMixerRate() {
  const Browser = window.AudioContext;
  window.AudioContext = class extends Browser {
    constructor(options) {
      if (options && options.sampleRate)
        throw new DOMException('rate not supported', 'NotSupportedError');
      super();
    }
  };
}

// Runs the test's steps in a fresh browser context made with the options (a viewport, touch,
// downloads), closed afterwards whatever happens; returns what the steps return.
async function withContext(browser, options, run) {
  const context = await browser.newContext(options);
  try {
    return await run(context);
  } finally {
    await context.close();
  }
}

// A row of pixels across slot 0's label: the assigned name shows there, a cleared slot is plain
// fill; slot0Row takes the picture's RGBA bytes.
function slot0Row(rgba) {
  const row = [];
  for (let x = 346; x < 453; ++x)
    row.push(...pixelAt(rgba, x, 139));
  return row.join();
}
const slot0Pixels = async (page) => slot0Row(await canvasPixels(page));

module.exports = {
  CLIENT, DEADLINE, SITE, serve, startServer, launch, open, canvasPixels, pixelAt, waitForCanvas,
  pagePoint, mouse, desktop, finger, pen, referenceScreen, referenceRecordings, shot, wavSamples,
  decodePng, soundTap, waitForTap, mixed, firstDifference, previewStart, PREVIEW_BUFFER_BYTES,
  settle, download, browserAndSite, reader, refuseMixerRate, storedRecordings, slot0Pixels,
  slot0Row, withContext, scratch, until, requirements,
};
