// SPDX-License-Identifier: GPL-3.0-or-later
// The site's files: the scene's picture and ambience asked for as soon as the scene is known,
// and the other sounds as the program needs them, put into its folder as they arrive.
'use strict';

const SOUND_NAME = /^[A-Z0-9_]{1,8}$/;
// Each scene's picture and ambience, in the program's order of scenes.
const SCENE_FILES = [
  ['bitmaps/picture_sea.bmp', 'MARE.WAV'],
  ['bitmaps/picture_airport.bmp', 'AIRPORT.WAV'],
  ['bitmaps/picture_city.bmp', 'CITTA.WAV'],
  ['bitmaps/picture_countryside.bmp', 'CAMPAGNA.WAV'],
  ['bitmaps/picture_market.bmp', 'MERCATO.WAV'],
];

const isAmbience = (file) => SCENE_FILES.some(([, ambience]) => ambience === file);

// A site file's bytes, or null where it could not come.
const siteBytes = (path) => fetch(path)
    .then((r) => (r.ok ? r.arrayBuffer() : null))
    .then((bytes) => bytes && new Uint8Array(bytes), () => null);

// program: {module}.
//
// The site's sounds arrive as the program needs them: the first it opens (the scene's
// ambience, before its first picture) at once, the others one after another from the first
// frame on. A file the program opens before it has arrived is awaited; one the site lacks is
// a file the folder lacks, and the program goes on without it.
function createSiteFiles({program}) {
  const siteSounds = new Set();  // BASE.WAV of every sound names.txt lists
  const arriving = new Map();    // BASE.WAV -> the promise of its arrival in the folder
  // What the program reads before its first frame, the scene's picture and its ambience, is
  // asked for as soon as the page knows the scene, beside the program's code: the program's
  // reads then take it as it has come rather than asking for it only once the program runs.
  const early = new Map();  // site path -> {arrival: the promise of its bytes, bytes once come}

  async function listSounds() {
    try {
      const r = await fetch('sounds/names.txt');
      const list = r.ok ? await r.text() : '';
      for (const name of list.split('\n').map((n) => n.trim()))
        if (SOUND_NAME.test(name))
          siteSounds.add(`${name}.WAV`);
    } catch (e) {
      // No list: the folder holds no sounds, as a folder without them on the desktop.
    }
  }

  let sceneAmbience = null;  // the program's scene's, once the page knows it

  // The scene's files for the program's words.
  function fetchSceneFiles(words) {
    const [picture, ambience] = SCENE_FILES[sceneOf(words)];
    sceneAmbience = ambience;
    for (const path of [picture, `sounds/${ambience}`]) {
      const entry = {bytes: null};
      entry.arrival = siteBytes(path).then((bytes) => (entry.bytes = bytes));
      early.set(path, entry);
    }
  }

  // The early copy of a site path, given once: the entry, or undefined.
  function takeEarly(path) {
    const entry = early.get(path);
    early.delete(path);
    return entry;
  }

  // A site file that has come already; null where it has not (or could not).
  function siteFileHere(path) {
    const entry = early.get(path);
    return entry && entry.bytes ? takeEarly(path).bytes : null;
  }

  async function fetchSiteFile(path) {
    const entry = takeEarly(path);
    return (entry && await entry.arrival) || siteBytes(path);
  }

  // Whether the program must wait for a sound of the site: one that came early goes into the
  // folder now, unless the folder has its name already (a class's own sound wins).
  function soundPending(file) {
    if (!siteSounds.has(file))
      return false;
    const fs = program.module.FS;
    if (fs.analyzePath(file).exists) {
      early.delete(`sounds/${file}`);
      return false;
    }
    const bytes = siteFileHere(`sounds/${file}`);
    if (bytes)
      fs.writeFile(file, bytes);
    return !bytes;
  }

  function fetchSound(file) {
    let arrival = arriving.get(file);
    if (!arrival) {
      const entry = takeEarly(`sounds/${file}`);
      arrival = ((entry && entry.arrival) || siteBytes(`sounds/${file}`))
          .then((bytes) => {
            const fs = program.module.FS;
            if (bytes && !fs.analyzePath(file).exists)
              fs.writeFile(file, bytes);
          })
          .catch(() => {})
          .finally(() => {
            // One that did not come is asked for again when the program next opens it.
            if (soundPending(file))
              arriving.delete(file);
          });
      arriving.set(file, arrival);
    }
    return arrival;
  }

  // After the first frame: the offline copy first (keepOffline, true once it serves the page),
  // so that every sound then passes through it (those that came before it too, from the
  // browser's cache), then the others. Another scene's ambience comes when that scene opens.
  async function fetchOtherSounds(keepOffline) {
    const offline = await keepOffline();
    for (const file of siteSounds) {
      if (file !== sceneAmbience && isAmbience(file))
        continue;
      if (soundPending(file))
        await fetchSound(file);
      else if (offline)
        await fetch(`sounds/${file}`).catch(() => {});
    }
    window.quorvelSoundsArrived = true;
  }

  // Whether a file name is one of the effects' (of the site's list, where it has come).
  const isEffect = (file) =>
    !isAmbience(file) && (siteSounds.size ? siteSounds.has(file) : CLASS_SOUND.test(file));

  return {listSounds, isEffect, fetchSceneFiles, siteFileHere, fetchSiteFile, soundPending,
          fetchSound, fetchOtherSounds};
}
