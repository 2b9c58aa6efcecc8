// SPDX-License-Identifier: GPL-3.0-or-later
// The offline copy (service_worker.js), where the address is secure: registered after the first
// frame, and a newer build's worker let take over before the program loads.
'use strict';

const WORKER = 'service_worker.js';
const TAKE_OVER_MS = 5000;
const TAKE_OVER_ATTEMPTS = 4;
const TAKE_OVER_RETRY_MS = 250;
const ACTIVATION_MS = 30000;

const settled = (worker) => new Promise((resolve) => {
  const done = () => worker.state === 'activated' || worker.state === 'redundant';
  if (done())
    resolve();
  else
    worker.addEventListener('statechange', () => done() && resolve());
});

// Registers the worker and waits for it to serve the page; true once it does.
async function keepOffline() {
  if (!('serviceWorker' in navigator))
    return false;
  try {
    const registration = await navigator.serviceWorker.register(WORKER);
    if (!registration.active)
      await settled(registration.installing || registration.waiting);
    return Boolean(navigator.serviceWorker.controller);
  } catch (e) {
    return false;  // the page works on, without the copy
  }
}

// Whether the waiting worker took over; a worker that does not answer leaves the page as it
// is: it never keeps it waiting.
function askToTakeOver(waiting) {
  const answer = new MessageChannel();
  const took = new Promise((resolve) => {
    answer.port1.onmessage = (e) => resolve(e.data === true);
    setTimeout(() => resolve(false), TAKE_OVER_MS);
  });
  waiting.postMessage('take over', [answer.port2]);
  return took;
}

// Where a newer build's worker waits, it takes over before the program loads, if no other
// tab still shows this build: true when the page must load again to show the newer build.
async function newerBuildTookOver() {
  if (!('serviceWorker' in navigator) || !navigator.serviceWorker.controller)
    return false;
  try {
    const registration = await navigator.serviceWorker.getRegistration();
    const waiting = registration && registration.waiting;
    if (!waiting)
      return false;
    let giveUp = null;
    const taken = new Promise((resolve) => {
      navigator.serviceWorker.addEventListener('controllerchange', () => resolve(true),
                                               {once: true});
      giveUp = () => resolve(false);
    });
    // The page this one replaces (a reload) may still be counted for a moment: asked again.
    for (let attempt = 0; attempt < TAKE_OVER_ATTEMPTS; ++attempt) {
      if (await askToTakeOver(waiting)) {
        // It has agreed: its activation (the old copy deleted, this page claimed) is under
        // way, and on a busy machine may take longer than a silent worker is given.
        setTimeout(giveUp, ACTIVATION_MS);
        return taken;
      }
      await new Promise((resolve) => setTimeout(resolve, TAKE_OVER_RETRY_MS));
    }
    return false;
  } catch (e) {
    return false;
  }
}
