// SPDX-License-Identifier: GPL-3.0-or-later
// The class's own sounds: the microphone, a chosen or dropped file, and the store `sounds` that
// keeps them in the browser.
'use strict';

// The program's rate: the microphone is recorded and a file resampled to it by the browser.
const PROGRAM_RATE = 11025;
// The most of a file decoded for an effect, as on the desktop.
const DECODED_SECONDS = 30;

// program: {module, ended}; post: the input's queue; storage: where the class's sounds are kept.
function createClassSounds({program, post, storage}) {
  let microphone = null;  // {stream, context, chunks} while recording

  // 0 recording, 1 no microphone, 2 the permission refused, 3 not a secure address.
  async function openMicrophone() {
    if (!window.isSecureContext)
      return 3;
    if (!navigator.mediaDevices || !navigator.mediaDevices.getUserMedia)
      return 1;
    let stream;
    try {
      stream = await navigator.mediaDevices.getUserMedia(
          {audio: {echoCancellation: false, noiseSuppression: false, autoGainControl: false}});
    } catch (e) {
      return e && (e.name === 'NotAllowedError' || e.name === 'SecurityError') ? 2 : 1;
    }
    // A context at the program's rate: the browser resamples the microphone into it.
    const context = new AudioContext({sampleRate: PROGRAM_RATE});
    const source = context.createMediaStreamSource(stream);
    const node = context.createScriptProcessor(1024, 1, 1);
    const mic = {stream, context, chunks: []};
    node.onaudioprocess = (e) => {
      mic.chunks.push(capturedBytes(e.inputBuffer.getChannelData(0)));
      post(EV.capture, 0, 0, 0, 0, 0, e.timeStamp || performance.now());
    };
    source.connect(node);
    node.connect(context.destination);  // a processor runs only when it leads somewhere
    await context.resume().catch(() => {});
    microphone = mic;
    return 0;
  }

  function takeCapture(heap, at, room) {
    if (!microphone)
      return 0;
    let n = 0;
    while (microphone.chunks.length && n < room) {
      const chunk = microphone.chunks[0];
      const part = chunk.subarray(0, room - n);
      heap.set(part, at + n);
      n += part.length;
      if (part.length === chunk.length)
        microphone.chunks.shift();
      else
        microphone.chunks[0] = chunk.subarray(part.length);
    }
    return n;
  }

  function closeMicrophone() {
    if (!microphone)
      return;
    for (const track of microphone.stream.getTracks())
      track.stop();
    microphone.context.close().catch(() => {});
    microphone = null;
  }

  // Files the user gave, decoded to mono at the program's rate: {name, samples, longer}, or
  // {name, samples: null} when the browser could not decode it. The program takes them by number.
  const decodedFiles = [];

  async function decodeFile(file) {
    const id = decodedFiles.length;
    const entry = {name: file.name, samples: null, longer: false};
    decodedFiles.push(entry);
    try {
      const whole = await new OfflineAudioContext(1, 1, PROGRAM_RATE)
          .decodeAudioData(await file.arrayBuffer());
      const seconds = Math.min(whole.duration, DECODED_SECONDS);
      const offline = new OfflineAudioContext(
          1, Math.max(1, Math.ceil(seconds * PROGRAM_RATE)), PROGRAM_RATE);
      const source = offline.createBufferSource();
      source.buffer = whole;  // mixed down to the one channel by the browser
      source.connect(offline.destination);
      source.start();
      entry.samples = (await offline.startRendering()).getChannelData(0);
      entry.longer = whole.duration > DECODED_SECONDS;
    } catch (e) {
      // Not a sound the browser reads: the program says which formats work.
    }
    post(EV.drop, 0, 0, 0, 0, id, performance.now());
  }

  function chooseSoundFile() {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = 'audio/*,.wav,.flac,.ogg,.oga,.opus,.mp3';
    input.onchange = () => {
      if (input.files && input.files[0])
        decodeFile(input.files[0]);
    };
    input.click();
  }

  // A file dropped anywhere on the page goes to the program (its box takes it when open).
  const carriesFiles = (e) => e.dataTransfer && Array.from(e.dataTransfer.types).includes('Files');
  window.addEventListener('dragover', (e) => {
    if (carriesFiles(e))
      e.preventDefault();
  });
  window.addEventListener('drop', (e) => {
    if (!carriesFiles(e))
      return;
    e.preventDefault();
    if (program.module && !program.ended && e.dataTransfer.files[0])
      decodeFile(e.dataTransfer.files[0]);
  });

  // The sound in the folder at once; 0 when the database keeps it too, 1 when it holds only
  // until the page closes (no storage, or no room in it).
  async function keepClassSound(name, bytes) {
    program.module.FS.writeFile(name, bytes);
    return (await storage.keepClassSound(name, bytes)) ? 0 : 1;
  }

  // The site's sound again: fetched first, so that a failure changes nothing; 1 on failure.
  async function restoreClassSound(name) {
    try {
      const r = await fetch(`sounds/${name}`);
      if (!r.ok)
        return 1;
      program.module.FS.writeFile(name, new Uint8Array(await r.arrayBuffer()));
    } catch (e) {
      return 1;
    }
    await storage.keepClassSound(name, null);
    return 0;
  }

  return {
    openMicrophone,
    takeCapture,
    closeMicrophone,
    chooseSoundFile,
    decodedName: (id) => (decodedFiles[id] ? decodedFiles[id].name : ''),
    decodedLength: (id) => (decodedFiles[id] && decodedFiles[id].samples ?
                                decodedFiles[id].samples.length : -1),
    decodedLonger: (id) => Boolean(decodedFiles[id] && decodedFiles[id].longer),
    takeDecoded(id, heap, at) {
      heap.set(decodedFiles[id].samples, at);
      decodedFiles[id].samples = null;  // taken once: the memory goes
    },
    keepClassSound,
    restoreClassSound,
  };
}
