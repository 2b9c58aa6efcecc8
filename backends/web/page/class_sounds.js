// SPDX-License-Identifier: GPL-3.0-or-later
// The class's own sounds: the microphone, a chosen or dropped file, and the store `sounds` that
// keeps them in the browser.
'use strict';

// The most of a file decoded for an effect, as on the desktop.
const DECODED_SECONDS = 30;
// A WAV file's data is read a little past those seconds, so that the browser's resampling
// ends where the whole file's would.
const WAV_MARGIN_SECONDS = 0.1;
// Another format is decoded from the start of its file: first this much of it, four times as
// much each time that held less than the seconds wanted, up to the most below.
const PREFIX_BYTES = 2 << 20;
const MOST_DECODED_BYTES = 64 << 20;

const fourCC = (view, at) => String.fromCharCode(view.getUint8(at), view.getUint8(at + 1),
                                                 view.getUint8(at + 2), view.getUint8(at + 3));

// A WAV file's first seconds as a WAV file of their own, read in the page: the file's format
// chunk and as much of its data as the seconds take. {bytes, longer}, or null where the file
// is not a RIFF WAVE file with a format before its data.
async function wavStart(file, seconds) {
  const read = async (at, n) => new DataView(await file.slice(at, at + n).arrayBuffer());
  const riff = await read(0, 12);
  if (riff.byteLength < 12 || fourCC(riff, 0) !== 'RIFF' || fourCC(riff, 8) !== 'WAVE')
    return null;
  let format = null;
  for (let at = 12; at + 8 <= file.size;) {
    const chunk = await read(at, 8);
    const id = fourCC(chunk, 0), size = chunk.getUint32(4, true);
    if (id === 'fmt ' && size >= 16 && size <= 256) {
      format = new Uint8Array(await file.slice(at, at + 8 + size + (size & 1)).arrayBuffer());
    } else if (id === 'data' && format) {
      const view = new DataView(format.buffer);
      const rate = view.getUint32(12, true), align = view.getUint16(20, true);
      if (!rate || !align)
        return null;
      // A file written as a stream may give its data's size as 0 or as the largest.
      const declared = size === 0 || size === 0xFFFFFFFF ? Infinity : size;
      const available = Math.min(declared, file.size - at - 8);
      const wanted = Math.ceil(seconds * rate) * align;
      const taken = Math.min(available, wanted + Math.ceil(WAV_MARGIN_SECONDS * rate) * align);
      const data = new Uint8Array(await file.slice(at + 8, at + 8 + taken).arrayBuffer());
      const bytes = new Uint8Array(12 + format.length + 8 + data.length);
      const out = new DataView(bytes.buffer);
      bytes.set(new Uint8Array(riff.buffer), 0);
      out.setUint32(4, bytes.length - 8, true);
      bytes.set(format, 12);
      bytes.set(new Uint8Array(chunk.buffer), 12 + format.length);
      out.setUint32(12 + format.length + 4, data.length, true);
      bytes.set(data, 12 + format.length + 8);
      return {bytes: bytes.buffer, longer: available > wanted};
    }
    at += 8 + size + (size & 1);
  }
  return null;
}

const decodeBytes = (bytes) => new OfflineAudioContext(1, 1, PROGRAM_RATE).decodeAudioData(bytes);

// A file's first seconds decoded by the browser: {audio, longer}, never the whole of a long
// file. It fails where the browser cannot decode the file.
async function decodeStart(file, seconds) {
  const wav = await wavStart(file, seconds);
  if (wav)
    return {audio: await decodeBytes(wav.bytes), longer: wav.longer};
  for (let size = Math.min(file.size, PREFIX_BYTES);; size = Math.min(file.size, size * 4)) {
    const whole = size === file.size, most = size >= MOST_DECODED_BYTES;
    let audio = null;
    try {
      audio = await decodeBytes(await file.slice(0, size).arrayBuffer());
    } catch (e) {
      if (whole || most)
        throw e;  // a format whose start alone does not decode (its index at its end, say)
    }
    if (audio && (whole || most || audio.duration >= seconds))
      return {audio, longer: !whole || audio.duration > seconds};
  }
}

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
    // A context at the program's rate: the browser resamples the microphone into it, and the
    // sound's worklet hands its samples over as the program's.
    const context = new AudioContext({sampleRate: PROGRAM_RATE});
    const mic = {stream, context, chunks: []};
    try {
      await context.audioWorklet.addModule(WORKLET);
      const node = new AudioWorkletNode(context, 'quorvel-capture',
                                        {numberOfInputs: 1, numberOfOutputs: 1});
      node.port.onmessage = (e) => {
        mic.chunks.push(e.data);
        post(EV.capture, 0, 0, 0, 0, 0, performance.now());
      };
      context.createMediaStreamSource(stream).connect(node);
      node.connect(context.destination);  // a processor runs only when it leads somewhere
    } catch (e) {
      for (const track of stream.getTracks())
        track.stop();
      context.close().catch(() => {});
      return 1;
    }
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
      const {audio, longer} = await decodeStart(file, DECODED_SECONDS);
      const seconds = Math.min(audio.duration, DECODED_SECONDS);
      const offline = new OfflineAudioContext(
          1, Math.max(1, Math.ceil(seconds * PROGRAM_RATE)), PROGRAM_RATE);
      const source = offline.createBufferSource();
      source.buffer = audio;  // mixed down to the one channel by the browser
      source.connect(offline.destination);
      source.start();
      entry.samples = (await offline.startRendering()).getChannelData(0);
      entry.longer = longer;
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
