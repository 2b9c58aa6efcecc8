// SPDX-License-Identifier: GPL-3.0-or-later
// The page in the other browsers a school has: Firefox ESR through its own WebDriver BiDi
// (puppeteer-core) and WebKitGTK's MiniBrowser through classic WebDriver (WebKitWebDriver,
// selenium-webdriver) under an Xvfb of its own, its mouse the X server's (xdotool). Both give
// the same few verbs: open the page, read its state with no gesture, press and release the mouse
// at client coordinates, type keys, and take what the browser downloads from a folder of its own.
'use strict';

const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');
const {spawn} = require('node:child_process');
const execFile = require('node:util').promisify(require('node:child_process').execFile);
const s = require('./support');

const VIEWPORT = {width: 1024, height: 768};

function onPath(name) {
  for (const dir of (process.env.PATH || '/usr/bin').split(':')) {
    const candidate = path.join(dir, name);
    if (dir && fs.existsSync(candidate))
      return candidate;
  }
  return null;
}

// WebKitGTK keeps MiniBrowser beside its libraries, under the machine's multiarch folder.
function findMiniBrowser() {
  for (const lib of ['/usr/lib', '/usr/libexec']) {
    if (!fs.existsSync(lib))
      continue;
    for (const arch of ['', ...fs.readdirSync(lib)]) {
      for (const version of ['webkit2gtk-4.1', 'webkitgtk-6.0', 'webkit2gtk-4.0']) {
        const candidate = path.join(lib, arch, version, 'MiniBrowser');
        if (fs.existsSync(candidate))
          return candidate;
      }
    }
  }
  return null;
}

// Exits with the tests' SKIP status, saying which browser could not be had and why.
function skip(browser, why) {
  console.log(`skipped: ${browser} cannot start here: ${why}`);
  process.exit(77);
}

const freePort = () => new Promise((resolve, reject) => {
  const server = net.createServer();
  server.on('error', reject);
  server.listen(0, '127.0.0.1', () => {
    const {port} = server.address();
    server.close(() => resolve(port));
  });
});

async function waitForPort(port, what) {
  await s.until(what, () => new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1', () => {
      socket.end();
      resolve(true);
    });
    socket.on('error', () => resolve(false));
  }));
}

// A child process that ends with the tests, whatever happens to them.
function child(command, args, options = {}) {
  const p = spawn(command, args, {stdio: ['ignore', 'ignore', 'pipe'], ...options});
  p.log = '';
  p.stderr?.on('data', (d) => { p.log = (p.log + d).slice(-4000); });
  process.on('exit', () => p.kill('SIGKILL'));
  return p;
}

// An X server of the test's own, on the first display free.
async function startXvfb() {
  const xvfb = onPath('Xvfb');
  if (!xvfb)
    return null;
  const server = child(xvfb, ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
                       {stdio: ['ignore', 'ignore', 'pipe', 'pipe']});
  const display = await new Promise((resolve, reject) => {
    let text = '';
    server.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n'))
        resolve(`:${text.trim()}`);
    });
    server.on('exit', (code) => reject(new Error(`Xvfb ended (${code}): ${server.log}`)));
  });
  return {display, close: () => server.kill()};
}

// A sound server of the test's own, playing into a null sink, for a browser that holds its sound
// where it finds none. The browser is given its socket; nothing else on the machine hears it.
async function startSoundServer() {
  const pulseaudio = onPath('pulseaudio');
  if (!pulseaudio)
    return null;
  const dir = s.scratch('pulse');
  const socket = path.join(dir, 'native');
  const server = child(pulseaudio, [
    '--daemonize=no', '-n', '--exit-idle-time=-1', '--disable-shm=yes', '--use-pid-file=no',
    `--load=module-native-protocol-unix socket=${socket} auth-anonymous=1`,
    '--load=module-null-sink sink_name=quorvel rate=48000',
  ], {env: {...process.env, HOME: dir, PULSE_RUNTIME_PATH: dir, PULSE_STATE_PATH: dir}});
  await s.until('the sound server', () => server.exitCode === null ? fs.existsSync(socket)
                                                                   : Promise.reject(new Error(server.log)));
  return {
    env: {PULSE_SERVER: `unix:${socket}`},
    close: () => {
      server.kill();
      fs.rmSync(dir, {recursive: true, force: true});
    },
  };
}

// Where the browser's sound goes, or a skip that says why there is none.
async function soundServerFor(browser) {
  const sound = await startSoundServer().catch((e) => skip(browser, `its sound server did not start: ${e.message}`));
  if (!sound)
    skip(browser, 'no sound server to play into (pulseaudio is not installed)');
  return sound;
}

// No sound device at all: a sound server's address where none answers, and a sound library with
// no device of its own (its settings an empty file).
function noSoundDevice() {
  const dir = s.scratch('no-sound');
  const none = path.join(dir, 'asound.conf');
  fs.writeFileSync(none, '');
  return {
    env: {PULSE_SERVER: `unix:${path.join(dir, 'native')}`, ALSA_CONFIG_PATH: none},
    close: () => fs.rmSync(dir, {recursive: true, force: true}),
  };
}

// Files the browser has finished downloading into the folder, by name, oldest first.
// A file the browser renames as it finishes (Firefox writes under a name of its own first) is
// passed over where it has gone meanwhile.
function finishedDownloads(folder) {
  return fs.readdirSync(folder)
      .filter((name) => !/\.part$|\.download$|^\./.test(name) &&
                         !fs.existsSync(path.join(folder, `${name}.part`)))
      .map((name) => ({name, stat: fs.statSync(path.join(folder, name), {throwIfNoEntry: false})}))
      .filter((f) => f.stat)
      .sort((a, b) => a.stat.mtimeMs - b.stat.mtimeMs).map((f) => f.name);
}

// ---- Firefox ESR

async function firefox({ownAutoplay = false, microphone = false, soundDevice = true} = {}) {
  const executable = onPath('firefox-esr') || onPath('firefox');
  if (!executable)
    skip('Firefox', 'firefox-esr is not installed');
  let puppeteer;
  try {
    puppeteer = require('puppeteer-core');
  } catch (e) {
    skip('Firefox', 'puppeteer-core is missing (npm ci in tests/web)');
  }
  const sound = soundDevice ? await soundServerFor('Firefox') : noSoundDevice();
  const downloads = s.scratch('firefox-downloads');
  const prefs = {
    'browser.download.folderList': 2,
    'browser.download.dir': downloads,
    'browser.download.useDownloadDir': true,
    'browser.download.always_ask_before_handling_new_types': false,
    'browser.download.start_downloads_in_tmp_dir': false,
    'browser.helperApps.neverAsk.saveToDisk': 'audio/wav',
  };
  if (!ownAutoplay)
    Object.assign(prefs, {'media.autoplay.default': 0, 'media.autoplay.block-webaudio': false});
  if (microphone)
    Object.assign(prefs, {'media.navigator.streams.fake': true, 'media.navigator.permission.disabled': true});
  let browser;
  try {
    browser = await puppeteer.launch({browser: 'firefox', executablePath: executable, headless: true,
                                      extraPrefsFirefox: prefs, timeout: s.DEADLINE,
                                      env: {...process.env, ...sound.env}});
  } catch (e) {
    skip('Firefox', e.message.split('\n')[0]);
  }
  return {
    name: 'Firefox',
    ownAutoplay,
    downloads,
    pid: browser.process()?.pid,  // the browser's first process, for the benchmarks' CPU time
    async newPage() {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.setViewport(VIEWPORT);
      const core = page.mainFrame().browsingContext;
      const session = core.userContext.browser.session;
      const errors = [];
      page.on('pageerror', (e) => errors.push(e.message));
      return {
        errors,
        goto: (url) => page.goto(url),
        reload: () => page.reload(),
        // Evaluated as the page's own script would run, with no user activation.
        async read(expression) {
          const r = await session.send('script.evaluate', {
            expression: `(async () => JSON.stringify(await (${expression})))()`,
            target: {context: core.id}, awaitPromise: true, userActivation: false,
          });
          if (r.result.type === 'exception')
            throw new Error(`${expression}: ${r.result.exceptionDetails.text}`);
          const value = r.result.result.value;
          return value === undefined ? undefined : JSON.parse(value);
        },
        async pointer(steps) {
          for (const step of steps) {
            if (step.move)
              await page.mouse.move(step.move.x, step.move.y);
            if (step.down)
              await page.mouse.down({button: step.down});
            if (step.up)
              await page.mouse.up({button: step.up});
          }
        },
        press: (keys) => pressKeys(page.keyboard, keys),
        close: () => context.close(),
      };
    },
    close: async () => {
      await browser.close();
      sound.close();
      fs.rmSync(downloads, {recursive: true, force: true});
    },
  };
}

// Keys as "Control+Shift+ArrowRight": the modifiers held down around the last one (Space by
// its character, which is how the BiDi driver knows it).
async function pressKeys(keyboard, keys) {
  const modifiers = keys.split('+');
  const key = modifiers.pop();
  for (const modifier of modifiers)
    await keyboard.down(modifier);
  await keyboard.press(key === 'Space' ? ' ' : key);
  for (const modifier of modifiers.reverse())
    await keyboard.up(modifier);
}

// ---- WebKitGTK

async function webkit({ownAutoplay = false} = {}) {
  const driver = onPath('WebKitWebDriver');
  const miniBrowser = findMiniBrowser();
  if (!driver || !miniBrowser)
    skip('WebKitGTK', 'WebKitWebDriver or MiniBrowser is not installed (webkit2gtk-driver)');
  let selenium;
  try {
    selenium = require('selenium-webdriver');
  } catch (e) {
    skip('WebKitGTK', 'selenium-webdriver is missing (npm ci in tests/web)');
  }
  const xdotool = onPath('xdotool');
  if (!xdotool)
    skip('WebKitGTK', 'xdotool is not installed');
  const x = await startXvfb().catch((e) => skip('WebKitGTK', e.message));
  if (!x)
    skip('WebKitGTK', 'Xvfb is not installed');
  const sound = await soundServerFor('WebKitGTK');
  const downloads = s.scratch('webkit-downloads');
  const home = s.scratch('webkit-home');
  // The browser saves a download in the user's folder of downloads, as the user's settings name it.
  fs.mkdirSync(path.join(home, 'config'));
  fs.writeFileSync(path.join(home, 'config', 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${downloads}"\n`);
  const port = await freePort();
  const server = child(driver, [`--port=${port}`], {
    env: {...process.env, DISPLAY: x.display, HOME: home,
          XDG_CONFIG_HOME: path.join(home, 'config'), XDG_DATA_HOME: path.join(home, 'data'),
          XDG_CACHE_HOME: path.join(home, 'cache'), ...sound.env},
  });
  await waitForPort(port, 'WebKitWebDriver').catch(() => skip('WebKitGTK', `WebKitWebDriver: ${server.log}`));
  const capabilities = {
    browserName: 'MiniBrowser',
    'webkitgtk:browserOptions': {
      binary: miniBrowser,
      args: ['--automation', `--autoplay-policy=${ownAutoplay ? 'deny' : 'allow'}`],
    },
  };
  const {Builder} = selenium;
  const sessions = [];
  const open = async () => new Builder().usingServer(`http://127.0.0.1:${port}`)
                                  .withCapabilities(capabilities).build();
  // A browser that cannot start at all is skipped; one that starts and then fails is a failure.
  try {
    const first = await open();
    await first.quit();
  } catch (e) {
    skip('WebKitGTK', e.message.split('\n')[0]);
  }
  return {
    name: 'WebKitGTK',
    ownAutoplay,
    downloads,
    async newPage() {
      const d = await open();
      sessions.push(d);
      await d.manage().window().setRect({width: VIEWPORT.width, height: VIEWPORT.height});
      return {
        errors: null,  // classic WebDriver does not hear them
        goto: (url) => d.get(url),
        // WebKitWebDriver answers a reload with an error of no words where the page has
        // meanwhile gone on to another load (a new build's worker taking it over); the page's
        // start, waited for after it, says whether it came.
        reload: () => d.navigate().refresh().catch((e) => {
          if (e.name !== 'WebDriverError' || e.message !== '')
            throw e;
        }),
        async read(expression) {
          const json = await d.executeScript(
              `return (async () => JSON.stringify(await (${expression})))()`);
          return json === undefined || json === null ? undefined : JSON.parse(json);
        },
        // The mouse of the X server, as a person's would be: WebKitWebDriver's own pointer
        // releases the right button as a move with the button still held.
        async pointer(steps) {
          const [left, top] = await d.executeScript(
              'return [screenX, screenY + outerHeight - innerHeight]');
          const buttons = {left: 1, middle: 2, right: 3};
          const commands = [];
          // A hand's pace between presses and releases: the browser drops some of the events
          // that the X server gives it all in the same instant.
          for (const step of steps) {
            if (step.move)
              commands.push('mousemove', String(left + step.move.x), String(top + step.move.y));
            if (step.down)
              commands.push('mousedown', String(buttons[step.down]), 'sleep', '0.03');
            if (step.up)
              commands.push('mouseup', String(buttons[step.up]), 'sleep', '0.03');
          }
          await execFile(xdotool, commands, {env: {...process.env, DISPLAY: x.display}});
        },
        async press(keys) {
          const {Key} = selenium;
          const [modifier, key] = keys.includes('+') ? keys.split('+') : [null, keys];
          const named = {Enter: Key.ENTER, Space: ' ', Escape: Key.ESCAPE}[key] ?? key.toLowerCase();
          const held = {Alt: Key.ALT, Control: Key.CONTROL, Shift: Key.SHIFT}[modifier];
          let actions = d.actions({async: true});
          if (held)
            actions = actions.keyDown(held);
          actions = actions.keyDown(named).keyUp(named);
          if (held)
            actions = actions.keyUp(held);
          await actions.perform();
        },
        close: async () => {
          sessions.splice(sessions.indexOf(d), 1);
          await d.quit();
        },
      };
    },
    close: async () => {
      for (const d of sessions.splice(0))
        await d.quit().catch(() => {});
      server.kill();
      x.close();
      sound.close();
      for (const dir of [downloads, home])
        fs.rmSync(dir, {recursive: true, force: true});
    },
  };
}

const ENGINES = {firefox, webkit};

// The page's verbs on top of a browser's: what the tests do with it, the same in each browser.
function pageVerbs(browser, raw) {
  const page = {
    ...raw,
    browser,
    until: (what, expression) => s.until(what, () => raw.read(expression)),
    // Opens the page and waits for its first frame; where the browser lets it play, for its sound
    // to run too (until then the overlay covers the page and takes the first click for itself).
    async open(origin, query = '') {
      await raw.goto(`${origin}/${query}`);
      await page.started();
    },
    async reloaded() {
      await raw.reload();
      await page.started();
    },
    // A start that does not come says what the page had got to.
    started: () => page.until('the first frame', browser.ownAutoplay
      ? 'window.quorvelFirstFrame !== undefined'
      : `window.quorvelFirstFrame !== undefined && window.quorvelSoundStarted === true &&
         document.getElementById('overlay').hidden`).catch(async (e) => {
      throw new Error(`${e.message}; the page then: ${await page.startState()}`);
    }),
    startState: async () => JSON.stringify(await raw.read(`(async () => {
      const r = await navigator.serviceWorker?.getRegistration();
      const state = (w) => w ? w.state : null;
      return {
        ready: document.readyState, firstFrame: window.quorvelFirstFrame !== undefined,
        loading: !document.getElementById('loading').hidden,
        controller: state(navigator.serviceWorker?.controller),
        workers: r ? [state(r.installing), state(r.waiting), state(r.active)] : null,
        caches: await caches.keys(), fromNetwork: sessionStorage.getItem('quorvel-from-network'),
      };
    })()`).catch((e) => `not read (${e.message.split('\n')[0]})`)),
    settle: () => page.until('the program idle', 'window.quorvelIdle === true'),
    // The page position of a client pixel: the first whole CSS pixel inside it, which the drivers
    // that take whole numbers only reach too.
    async point(x, y) {
      const r = await raw.read(`(() => {
        const b = document.getElementById('quorvel').getBoundingClientRect();
        return {left: b.left, top: b.top, width: b.width, height: b.height};
      })()`);
      return {x: Math.ceil(r.left + x * r.width / s.CLIENT.width),
              y: Math.ceil(r.top + y * r.height / s.CLIENT.height)};
    },
    async click(x, y, {button = 'left'} = {}) {
      const p = await page.point(x, y);
      await raw.pointer([{move: p, down: button}, {up: button}]);
    },
    async doubleClick(x, y) {
      const p = await page.point(x, y);
      await raw.pointer([{move: p, down: 'left'}, {up: 'left'}, {down: 'left'}, {up: 'left'}]);
    },
    async drag(from, to) {
      const a = await page.point(from.x, from.y), b = await page.point(to.x, to.y);
      const steps = [{move: a, down: 'left'}];
      for (let i = 1; i <= 8; ++i)
        steps.push({move: {x: Math.round(a.x + (b.x - a.x) * i / 8), y: Math.round(a.y + (b.y - a.y) * i / 8)}});
      steps.push({up: 'left'});
      await raw.pointer(steps);
    },
    // The program's picture as the page was given it, as RGBA bytes.
    async canvas() {
      return Buffer.from(await raw.read(`(() => {
        const c = window.quorvelFramebuffer;
        const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let s = '';
        for (let i = 0; i < data.length; i += 0x8000)
          s += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
        return btoa(s);
      })()`), 'base64');
    },
    // The mixer's stream so far, from the page's tap.
    async tap() {
      return Buffer.from(await raw.read(`(() => {
        let s = '';
        for (const block of window.quorvelSoundTap)
          s += String.fromCharCode.apply(null, block);
        return btoa(s);
      })()`), 'base64');
    },
    tapLength: () => raw.read('window.quorvelSoundTap.reduce((n, b) => n + b.length, 0)'),
    async waitForTap(count) {
      await s.until(`${count} samples of the tap`, async () => await page.tapLength() >= count);
      return page.tap();
    },
    // Runs the action and returns the download it starts, from the browser's folder.
    async download(action, what = 'the download') {
      const before = new Set(fs.readdirSync(browser.downloads));
      await action();
      let last = null;
      const name = await s.until(`${what} (the folder holds: ${[...before].join(', ') || 'nothing'})`, () => {
        const found = finishedDownloads(browser.downloads).find((n) => !before.has(n));
        const size = found &&
            fs.statSync(path.join(browser.downloads, found), {throwIfNoEntry: false})?.size;
        // Finished when it keeps its name and size between two looks.
        const done = Boolean(size) && last?.found === found && last.size === size;
        last = {found, size};
        return done && found;
      });
      return {name, bytes: fs.readFileSync(path.join(browser.downloads, name))};
    },
  };
  return page;
}

// The browser that one file's tests share, started before them and closed after them; a browser
// that cannot start skips the file. withPage(run) gives a test a page of its own, closed after it.
function sharedBrowser(engine, options = {}) {
  const shared = {browser: null, site: null};
  const {before, after} = require('node:test');
  before(async () => {
    if (!fs.existsSync(path.join(s.SITE, 'quorvel.wasm'))) {
      console.log(`skipped: missing the site (scripts/build-web) in ${s.SITE}`);
      process.exit(77);
    }
    shared.browser = await ENGINES[engine](options);
    shared.site = await s.serve();
  });
  after(async () => {
    await shared.browser?.close();
    shared.site?.server.close();
  });
  shared.withPage = async (run) => {
    // Each test's page starts its numbering again: its downloads in an empty folder.
    for (const name of fs.readdirSync(shared.browser.downloads))
      fs.rmSync(path.join(shared.browser.downloads, name), {recursive: true, force: true});
    const raw = await shared.browser.newPage();
    try {
      return await run(pageVerbs(shared.browser, raw));
    } finally {
      await raw.close();
    }
  };
  return shared;
}

module.exports = {sharedBrowser, engines: ENGINES, pageVerbs};
