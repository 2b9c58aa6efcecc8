// SPDX-License-Identifier: GPL-3.0-or-later
// Builds of the web site as the tests and benchmarks of its offline copy need them: what a
// build's worker lists, what the copy of a scene's visit holds, and another build of the site
// made from the built one.
'use strict';

const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const s = require('./support');

const WORKER = 'service_worker.js';
const workerOf = (folder) => fs.readFileSync(path.join(folder, WORKER), 'utf8');
const buildOf = (folder) => /const BUILD = '([0-9a-f]+)'/.exec(workerOf(folder))[1];
const filesOf = (folder) => JSON.parse(/const FILES = (\{.*\});/.exec(workerOf(folder))[1]);
const AMBIENCES = ['MARE', 'AIRPORT', 'CITTA', 'CAMPAGNA', 'MERCATO'];
const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

// What the copy of a scene's visit holds: every file of the build but the worker itself and the
// other scenes' ambiences, which come only when a scene is opened.
const keptFor = (folder, scene) => Object.keys(filesOf(folder))
    .filter((f) => !AMBIENCES.some((a, i) => i !== scene - 1 && f === `sounds/${a}.WAV`)).sort();

// Another build of the site in a folder of its own, made as the build makes one: its page
// marked, its code with a section of its own (which the program's runtime passes over) and the
// worker's list of files and build name made for them. Returns the folder and its code.
function anotherBuild(mark) {
  const folder = s.scratch(`build-${mark}`);
  fs.cpSync(s.SITE, folder, {recursive: true});
  const changed = {
    'index.html': Buffer.from(fs.readFileSync(path.join(folder, 'index.html'), 'utf8')
                                  .replace('<body>', `<body data-build="${mark}">`)),
    // A custom section: id 0, its size, then its name's length and the name.
    'quorvel.wasm': Buffer.concat([fs.readFileSync(path.join(folder, 'quorvel.wasm')),
                                   Buffer.from([0, mark.length + 1, mark.length]), Buffer.from(mark)]),
  };
  const files = filesOf(folder);
  for (const [file, bytes] of Object.entries(changed)) {
    fs.writeFileSync(path.join(folder, file), bytes);
    for (const copy of ['.gz', '.br'])
      fs.rmSync(path.join(folder, file + copy), {force: true});
    files[file] = sha256(bytes);
  }
  const build = sha256(JSON.stringify(files)).slice(0, 16);
  fs.writeFileSync(path.join(folder, WORKER), workerOf(folder)
      .replace(/const BUILD = '[0-9a-f]+'/, `const BUILD = '${build}'`)
      .replace(/const FILES = \{.*\};/, `const FILES = ${JSON.stringify(files)};`));
  return {folder, build, wasm: changed['quorvel.wasm']};
}

// Read in the page, as expressions that every browser's driver evaluates: the page's caches by
// name, each with the site paths it holds; and what became of a look for a new worker asked
// now: 'none' where the server's is the one it has, 'redundant' where its install failed, else
// 'activated'. The look a reload began may install the same worker once more after this one (a
// busy machine makes the two overlap): every install that starts meanwhile is waited for, and
// the last told.
const CACHED_FILES = `(async () => {
  const found = {};
  for (const name of await caches.keys()) {
    const requests = await (await caches.open(name)).keys();
    found[name] = requests.map((r) => new URL(r.url).pathname.slice(1)).sort();
  }
  return found;
})()`;
const LOOK_FOR_UPDATE = `(async () => {
  const registration = await navigator.serviceWorker.getRegistration();
  await registration.update();
  let state = 'none';
  for (let worker; (worker = registration.installing || registration.waiting);) {
    await new Promise((resolve) => {
      const done = () => ['activated', 'redundant'].includes(worker.state) && resolve();
      worker.addEventListener('statechange', done);
      done();
    });
    state = worker.state;
  }
  return state;
})()`;
// The build the page shows (another build's mark), null for the site's own.
const SHOWN_BUILD = 'document.body.dataset.build ?? null';

module.exports = {
  buildOf, filesOf, keptFor, anotherBuild, CACHED_FILES, LOOK_FOR_UPDATE, SHOWN_BUILD,
};
