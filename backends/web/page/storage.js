// SPDX-License-Identifier: GPL-3.0-or-later
// The browser's storage: the names of the recordings (numbering goes on from them), the class's
// own sounds, and the downloads that hand each finished recording to the pupil.
'use strict';

const RECORDING = /^QUORVEL[0-9]{1,5}\.WAV$/;
const CLASS_SOUND = /^[A-Z0-9_]{1,8}\.WAV$/;
// Where the database has no room for a recording's name: the names kept in the page's local
// storage instead, which has a room of its own.
const OVERFLOW_KEY = 'quorvel-recordings';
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

// Whether the bytes are a sound as the program keeps one: a canonical WAV file of its format
// (8-bit mono PCM at its rate) no longer than its preview buffer.
function isProgramSound(bytes) {
  if (!(bytes instanceof Uint8Array) || bytes.length < 44)
    return false;
  const view = new DataView(bytes.buffer, bytes.byteOffset, 44);
  const length = view.getUint32(40, true);
  return fourCC(view, 0) === 'RIFF' && fourCC(view, 8) === 'WAVE' && fourCC(view, 12) === 'fmt ' &&
         view.getUint16(20, true) === 1 && view.getUint16(22, true) === 1 &&
         view.getUint32(24, true) === PROGRAM_RATE && view.getUint16(34, true) === 8 &&
         fourCC(view, 36) === 'data' && length <= EFFECT_BYTES && bytes.length === 44 + length;
}

// The class's sounds that the storage keeps, read in the transaction t: [name, bytes] of those
// that are an effect's and a sound of the program's, and the names of the others (no scene's
// ambience is ever read from it).
async function keptClassSounds(t, isEffect) {
  const store = t.objectStore(SOUNDS_STORE);
  const names = await request(store.getAllKeys());
  const sounds = [], refused = [];
  await Promise.all(names.map(async (name) => {
    const bytes = isEffect(name) ? await request(store.get(name)) : null;
    if (isProgramSound(bytes))
      sounds.push([name, bytes]);
    else
      refused.push(name);
  }));
  return {sounds, refused};
}

// The recordings' names that only the local storage holds.
function overflowNames() {
  try {
    const names = JSON.parse(localStorage.getItem(OVERFLOW_KEY) || '[]');
    return Array.isArray(names) ? names : [];
  } catch (e) {
    return [];
  }
}

function keepOverflow(names) {
  try {
    if (names.length)
      localStorage.setItem(OVERFLOW_KEY, JSON.stringify(names));
    else
      localStorage.removeItem(OVERFLOW_KEY);
    return true;
  } catch (e) {
    return false;
  }
}

// The database and what it keeps: {db, names, sounds, refused}, or null where the browser
// refused it. isEffect(name) tells an effect's file name.
async function openStorage(isEffect) {
  try {
    const opening = indexedDB.open(DATABASE.name, DATABASE.version);
    opening.onupgradeneeded = (e) =>
      upgradeStorage(opening.result, opening.transaction, e.oldVersion);
    const db = await request(opening);
    const t = db.transaction([STORE, SOUNDS_STORE]);  // one reading of both stores
    const [names, {sounds, refused}] = await Promise.all(
        [request(t.objectStore(STORE).getAllKeys()), keptClassSounds(t, isEffect)]);
    const recordings = new Set([...names, ...overflowNames()]);
    return {db, names: [...recordings].filter((n) => typeof n === 'string' && RECORDING.test(n)),
            sounds, refused};
  } catch (e) {
    return null;  // a locked-down or private browser: the folder lives in memory
  }
}

// The page says once that the storage held class's sounds that it does not play (the site's
// play instead), until the pupil's first gesture.
function sayRefused(count) {
  const note = $('refused');
  note.textContent = count === 1 ?
      'Un suono della classe salvato in questo browser non era valido ed è stato tolto: ' +
          'al suo posto si sente quello di Quorvel.' :
      'Alcuni suoni della classe salvati in questo browser non erano validi e sono stati ' +
          'tolti: al loro posto si sentono quelli di Quorvel.';
  note.hidden = false;
  const hide = () => {
    note.hidden = true;
    window.removeEventListener('pointerdown', hide, true);
    window.removeEventListener('keydown', hide, true);
  };
  window.addEventListener('pointerdown', hide, true);
  window.addEventListener('keydown', hide, true);
}

// program: {module}.
function createStorage({program}) {
  let storage = null;  // what openStorage gave, or null where the browser refused it
  // The recordings that storage holds, as far as this page knows: those there at start, those
  // it kept, and those another tab of the page kept since.
  const keptNames = new Set();

  // The program's folder at its start: the names of the recordings that the storage keeps, so
  // that numbering goes on, and the class's own sounds, before the site's, so that they win.
  // A sound refused leaves the store, said once.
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
    if (kept && kept.refused.length) {
      sayRefused(kept.refused.length);
      for (const name of kept.refused)
        keepClassSound(name, null);
    }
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
  // the database write fails for any other reason (a full quota, storage gone) the name goes to
  // the local storage, or failing that is this page's only: it costs the number, never the
  // recording.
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
        return overflowName(name);
    }
    keptNames.add(name);
    program.module.FS.writeFile(name, new Uint8Array(0));
    return true;
  }

  // A name the database had no room for is kept in the local storage, so that numbering goes
  // on after a reload all the same; false, as for a name kept.
  function overflowName(name) {
    if (keepOverflow([...new Set([...overflowNames(), name])]))
      keptNames.add(name);
    return false;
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
    const overflow = overflowNames();
    if (overflow.includes(name))
      keepOverflow(overflow.filter((n) => n !== name));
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
