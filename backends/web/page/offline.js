// SPDX-License-Identifier: GPL-3.0-or-later
// The offline copy (service_worker.js), where the address is secure: registered after the first
// frame; a new build's worker fills its copy and takes over by itself for the next start, and
// the page never waits for it. A start that fails from the copy is tried once from the network.
'use strict';

const WORKER = 'service_worker.js';
// In the tab's session storage while a start from the network is under way.
const FROM_NETWORK = 'quorvel-from-network';

const settled = (worker) => new Promise((resolve) => {
  const done = () => worker.state === 'activated' || worker.state === 'redundant';
  if (done())
    resolve();
  else
    worker.addEventListener('statechange', () => done() && resolve());
});

// A new build's worker, once installed, is asked to take over: it does so by itself, but
// Chromium can pass over that, asked while the old build's worker was busy.
function askToTakeOver(worker) {
  if (!worker)
    return;
  const ask = () => worker.state === 'installed' && worker.postMessage('take over');
  worker.addEventListener('statechange', ask);
  ask();
}

// Registers the worker and waits for it to serve the page, and for a new build on the server
// to have filled its copy (or failed to); true once a worker serves the page.
async function keepOffline() {
  if (!('serviceWorker' in navigator))
    return false;
  try {
    sessionStorage.removeItem(FROM_NETWORK);  // this start has come this far
  } catch (e) {
    // No session storage: a failed start is not tried again.
  }
  try {
    const registration = await navigator.serviceWorker.register(WORKER);
    registration.addEventListener('updatefound', () => askToTakeOver(registration.installing));
    if (registration.active && !registration.installing && !registration.waiting)
      // The navigation's own look may come later, or not at all; offline, none comes.
      await registration.update().catch(() => {});
    const newer = registration.installing || registration.waiting;
    askToTakeOver(newer);
    if (newer)
      await settled(newer);
    return Boolean(navigator.serviceWorker.controller);
  } catch (e) {
    return false;  // the page works on, without the copy
  }
}

// The program could not start. Where it came from the copy and the network is there, the
// worker is let go and the page loads once more from the network; registered again after that
// start, the worker checks its copy anew, file by file, and fetches what is not the build's.
// True when the page loads again.
async function startedFromNetwork() {
  try {
    const registration = navigator.serviceWorker && navigator.serviceWorker.controller &&
                         navigator.onLine && !sessionStorage.getItem(FROM_NETWORK) &&
                         await navigator.serviceWorker.getRegistration();
    if (!registration)
      return false;
    sessionStorage.setItem(FROM_NETWORK, '1');
    await registration.unregister();
  } catch (e) {
    return false;
  }
  location.reload();
  return true;
}

let startFailed = false;

// The program's start failed: from the network once more, or else said.
function cannotStart() {
  if (startFailed)
    return;
  startFailed = true;
  startedFromNetwork().then((again) => again || fail('Quorvel non si è potuto avviare.'));
}
