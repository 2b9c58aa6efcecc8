// SPDX-License-Identifier: GPL-3.0-or-later
// The page's offline copy: one cache per build, named by a hash of the build's files, so that a
// new build fills a cache of its own and two builds' files never mix. The build writes BUILD
// and FILES below. Navigations, with any query, get the cached page; the site's files come
// from the cache, and the sounds join it as the page fetches them; a school's settings.json
// comes from the network first, and from the cache where the network has gone.
'use strict';

const BUILD = '@QUORVEL_BUILD@';
const FILES = @QUORVEL_FILES@;
const CACHE = `quorvel-${BUILD}`;
const PAGE = 'index.html';
const SETTINGS = 'settings.json';

const scoped = (path) => new URL(path, self.registration.scope).href;
const known = new Set(FILES.map(scoped));

self.addEventListener('install', (event) => {
  // Only what the first frame needs; the sounds come as the page fetches them.
  const first = FILES.filter((f) => !f.startsWith('sounds/') || f === 'sounds/names.txt');
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(first)));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('quorvel-') && name !== CACHE)
        await caches.delete(name);
    await self.clients.claim();
  })());
});

// A new build waits until no tab shows the old one. A page that starts while one waits asks it
// to take over before it loads the program, which it does when that page is the only one: it
// answers whether it did.
self.addEventListener('message', (event) => {
  if (event.data !== 'take over' || !event.ports[0])
    return;
  event.waitUntil((async () => {
    const tabs = await self.clients.matchAll({type: 'window', includeUncontrolled: true});
    const alone = tabs.every((tab) => tab.id === event.source.id);
    event.ports[0].postMessage(alone);
    // Not awaited: the activation it starts may wait for this very event to end.
    if (alone)
      self.skipWaiting();
  })());
});

async function fromCache(request) {
  const cache = await caches.open(CACHE);
  const kept = await cache.match(request);
  if (kept)
    return kept;
  const response = await fetch(request);
  if (response.ok)
    await cache.put(request, response.clone());
  return response;
}

async function networkFirst(request) {
  const cache = await caches.open(CACHE);
  try {
    const response = await fetch(request);
    if (response.ok)
      await cache.put(request, response.clone());
    return response;
  } catch (e) {
    return (await cache.match(request)) || Response.error();
  }
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET')
    return;
  const url = new URL(request.url);
  url.search = '';
  if (request.mode === 'navigate' && url.href.startsWith(self.registration.scope)) {
    event.respondWith(caches.open(CACHE)
        .then((cache) => cache.match(scoped(PAGE)))
        .then((page) => page || fetch(request)));
  } else if (url.href === scoped(SETTINGS)) {
    event.respondWith(networkFirst(request));
  } else if (known.has(url.href)) {
    event.respondWith(fromCache(request));
  }
});
