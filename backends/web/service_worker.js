// SPDX-License-Identifier: GPL-3.0-or-later
// The page's offline copy: one cache per build, named by a hash of the build's files, holding
// only files whose bytes are the build's own (the build writes BUILD and each file's SHA-256
// below), so that a visit during a site's upload never keeps half of it. A new build fills its
// cache from what the browser has already, takes over once its files are whole and serves the
// next start; the page never waits for it. Navigations, with any query, get the kept page; a
// school's settings.json comes from the network first, and from the copy where it has gone.
'use strict';

const BUILD = '@QUORVEL_BUILD@';
const FILES = @QUORVEL_FILES@;
const CACHE = `quorvel-${BUILD}`;
const PAGE = 'index.html';
const SETTINGS = 'settings.json';

const scoped = (path) => new URL(path, self.registration.scope).href;
const digests = new Map(Object.entries(FILES).map(([path, digest]) => [scoped(path), digest]));
// A start needs every file but the sounds, which join the copy as the page asks for them (the
// other scenes' ambiences only when a scene is opened).
const neededToStart = (path) => !path.startsWith('sounds/') || path === 'sounds/names.txt';

async function digestOf(response) {
  const hash = await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer());
  return Array.from(new Uint8Array(hash), (b) => b.toString(16).padStart(2, '0')).join('');
}

const isOwn = async (url, response) =>
  Boolean(response && response.ok && await digestOf(response) === digests.get(url));

// A file as the server has it: the browser's copy first (what the page fetched is not fetched
// again), the network's where that copy is not the build's. own tells whether it is.
async function fetchChecked(url) {
  let response = null;
  for (const cache of ['force-cache', 'reload']) {
    response = await fetch(url, {cache});
    if (await isOwn(url, response))
      return {response, own: true};
  }
  return {response, own: false};
}

// The build's copy of a file from any of the site's caches (this build's, or an older one's
// whose bytes are the same); null where none has it whole.
async function keptAnywhere(url) {
  const names = (await caches.keys()).filter((n) => n.startsWith('quorvel-'));
  for (const name of [CACHE, ...names.filter((n) => n !== CACHE)]) {
    const kept = await (await caches.open(name)).match(url);
    if (await isOwn(url, kept))
      return kept;
  }
  return null;
}

// Fills this build's cache; a file needed to start that is not the build's (a site still being
// copied) fails the install, which leaves the copy in use as it is.
async function install() {
  const existed = await caches.has(CACHE);
  const cache = await caches.open(CACHE);
  const filled = await Promise.allSettled(Object.keys(FILES).map(async (path) => {
    const url = scoped(path);
    const kept = await keptAnywhere(url);
    if (kept) {
      await cache.put(url, kept);
    } else if (neededToStart(path)) {
      const {response, own} = await fetchChecked(url);
      if (!own)
        throw new Error(`${path}: not this build's bytes`);
      await cache.put(url, response);
    }
  }));
  const failed = filled.find((f) => f.status === 'rejected');
  if (failed) {
    if (!existed)
      await caches.delete(CACHE);
    throw failed.reason;
  }
}

self.addEventListener('install', (event) => {
  // Whole, it takes over at once: the tabs open go on with the program they have started, and
  // the next start is this build's.
  event.waitUntil(install().then(() => self.skipWaiting()));
});

// A page asks again once the new build has installed: Chromium may pass over the first ask,
// made while the old build's worker was busy. An older page waits for an answer on a port.
self.addEventListener('message', (event) => {
  if (event.data !== 'take over')
    return;
  // Not awaited: the activation it starts may wait for this very event to end.
  self.skipWaiting();
  if (event.ports[0])
    event.ports[0].postMessage(true);
});

async function dropOlderCopies() {
  for (const name of await caches.keys())
    if (name.startsWith('quorvel-') && name !== CACHE)
      await caches.delete(name);
}

// A navigation waits while a worker activates: the older builds' copies go after it (where the
// browser ends the worker first, one is left until the next build's activation).
self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
  dropOlderCopies();
});

// A file of the build: the kept one, or else the server's, kept when it is the build's. What
// is not (the server holds another build) is served as it came, never kept.
async function fromCache(url) {
  const cache = await caches.open(CACHE);
  const kept = await cache.match(url);
  if (kept)
    return kept;
  const {response, own} = await fetchChecked(url);
  if (own)
    await cache.put(url, response.clone());
  return response;
}

// With the network gone, the kept copy, or a plain "not found" where none was kept.
async function networkFirst(request) {
  const cache = await caches.open(CACHE);
  try {
    const response = await fetch(request);
    if (response.ok)
      await cache.put(request.url, response.clone());
    return response;
  } catch (e) {
    return (await cache.match(request.url)) ||
        new Response(null, {status: 404, statusText: 'Not Found'});
  }
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET')
    return;
  const url = new URL(request.url);
  url.search = '';
  if (request.mode === 'navigate' && url.href.startsWith(self.registration.scope)) {
    event.respondWith(fromCache(scoped(PAGE)));
  } else if (url.href === scoped(SETTINGS)) {
    event.respondWith(networkFirst(request));
  } else if (digests.has(url.href)) {
    event.respondWith(fromCache(url.href));
  }
});
