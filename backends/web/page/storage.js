// SPDX-License-Identifier: GPL-3.0-or-later
// The browser's storage: the names of the recordings (numbering goes on from them), the class's
// own sounds, and the downloads that hand each finished recording to the pupil.
'use strict';

const RECORDING = /^QUORVEL[0-9]{1,5}\.WAV$/;
const CLASS_SOUND = /^[A-Z0-9_]{1,8}\.WAV$/;
// Version 2 keeps the recordings' names only and, in `sounds`, the class's own sounds by their
// file names (BASE.WAV -> bytes).
const DATABASE = {name: 'quorvel', version: 2};
const STORE = 'recordings';
const SOUNDS_STORE = 'sounds';
// Downloads one at a time, each handed to the browser a while after the one before: the
// browser drops a download that starts while it is still taking the previous one.
const DOWNLOAD_GAP_MS = 250;

const request = (r) => new Promise((resolve, reject) => {
  r.onsuccess = () => resolve(r.result);
  r.onerror = () => reject(r.error);
});

const finished = (t) => new Promise((resolve, reject) => {
  t.oncomplete = resolve;
  t.onerror = t.onabort = () => reject(t.error);
});

// Version 1 kept each recording's bytes as well; every one of them was downloaded when it
// was made, so the upgrade keeps their names and lets the bytes go.
function upgradeStorage(db, transaction, oldVersion) {
  if (oldVersion < 1) {
    db.createObjectStore(STORE);
  } else {
    const cursor = transaction.objectStore(STORE).openCursor();
    cursor.onsuccess = () => {
      const at = cursor.result;
      if (!at)
        return;
      at.update(at.key);
      at.continue();
    };
  }
  if (oldVersion < 2)
    db.createObjectStore(SOUNDS_STORE);
}

// The class's sounds that the storage keeps, read in the transaction t.
async function keptClassSounds(t) {
  const [names, sounds] = await Promise.all([
    request(t.objectStore(SOUNDS_STORE).getAllKeys()),
    request(t.objectStore(SOUNDS_STORE).getAll()),
  ]);
  return names.map((name, i) => [name, sounds[i]])
      .filter(([name, bytes]) => typeof name === 'string' && CLASS_SOUND.test(name) &&
                                 bytes instanceof Uint8Array);
}

// The database and what it keeps: {db, names, sounds}, or null where the browser refused it.
async function openStorage() {
  try {
    const opening = indexedDB.open(DATABASE.name, DATABASE.version);
    opening.onupgradeneeded = (e) =>
      upgradeStorage(opening.result, opening.transaction, e.oldVersion);
    const db = await request(opening);
    const t = db.transaction([STORE, SOUNDS_STORE]);  // one reading of both stores
    const [names, sounds] =
        await Promise.all([request(t.objectStore(STORE).getAllKeys()), keptClassSounds(t)]);
    return {db, names: names.filter((n) => typeof n === 'string' && RECORDING.test(n)), sounds};
  } catch (e) {
    return null;  // a locked-down or private browser: the folder lives in memory
  }
}

// program: {module}.
function createStorage({program}) {
  let storage = null;  // what openStorage gave, or null where the browser refused it
  // The recordings that storage holds, as far as this page knows: those there at start, those
  // it kept, and those another tab of the page kept since.
  const keptNames = new Set();

  // The program's folder at its start: the names of the recordings that the storage keeps, so
  // that numbering goes on, and the class's own sounds, before the site's, so that they win.
  function fillFolder(fs, kept) {
    storage = kept;
    window.quorvelStorage = Boolean(kept);
    fs.mkdir('/quorvel');
    fs.chdir('/quorvel');
    for (const name of kept ? kept.names : []) {
      keptNames.add(name);
      fs.writeFile(name, new Uint8Array(0));
    }
    for (const [name, bytes] of kept ? kept.sounds : [])
      fs.writeFile(name, bytes);
  }

  const downloads = [];
  let downloading = false;

  function download(name, bytes) {
    downloads.push({name, url: URL.createObjectURL(new Blob([bytes], {type: 'audio/wav'}))});
    if (!downloading)
      nextDownload();
  }

  function nextDownload() {
    const next = downloads.shift();
    downloading = Boolean(next);
    if (!next)
      return;
    const a = document.createElement('a');
    a.href = next.url;
    a.download = next.name;
    a.hidden = true;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(next.url), 60000);
    setTimeout(nextDownload, DOWNLOAD_GAP_MS);
  }

  // Claims a recording's name in storage before the program creates the file, so that two
  // tabs never give one number twice. True when another tab has claimed it since this page
  // started: the folder then has it too, and the program moves on to the next number. Where
  // the storage write fails for any other reason (a full quota, storage gone) the name is this
  // page's only: it costs the number, never the recording.
  async function claimName(name) {
    if (!storage || !RECORDING.test(name) || keptNames.has(name))
      return false;
    try {
      await new Promise((resolve, reject) => {
        const t = storage.db.transaction(STORE, 'readwrite', {durability: 'strict'});
        t.objectStore(STORE).add(name, name).onerror = (e) => reject(e.target.error);
        t.oncomplete = resolve;
        t.onabort = () => reject(t.error);
      });
      keptNames.add(name);
      return false;
    } catch (e) {
      if (!e || e.name !== 'ConstraintError')
        return false;
    }
    keptNames.add(name);
    program.module.FS.writeFile(name, new Uint8Array(0));
    return true;
  }

  // Hands a finished recording to the browser's download queue; true once it is there. Its
  // name was claimed at its creation, and its bytes are never stored.
  function keepFile(name) {
    if (!RECORDING.test(name))
      return true;
    try {
      download(name, program.module.FS.readFile(name));
      return true;
    } catch (e) {
      return false;
    }
  }

  function forgetFile(name) {
    if (!storage || !keptNames.delete(name))
      return;  // only what storage holds; never another tab's recording under a name tried here
    try {
      storage.db.transaction(STORE, 'readwrite').objectStore(STORE).delete(name);
    } catch (e) {
      // Storage has gone: nothing is kept there.
    }
  }

  // A class's sound kept in the store, or (bytes null) taken out of it; false where it failed.
  async function keepClassSound(name, bytes) {
    if (!storage)
      return false;
    try {
      const t = storage.db.transaction(SOUNDS_STORE, 'readwrite');
      if (bytes)
        t.objectStore(SOUNDS_STORE).put(bytes, name);
      else
        t.objectStore(SOUNDS_STORE).delete(name);
      await finished(t);
      return true;
    } catch (e) {
      return false;
    }
  }

  return {fillFolder, claimName, keepFile, forgetFile, keepClassSound};
}
