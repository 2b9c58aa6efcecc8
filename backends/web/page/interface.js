// SPDX-License-Identifier: GPL-3.0-or-later
// The page's side of the browser backend (backends/web/web_backend.cpp), joined from the files
// beside this one and ended by it: it shows the loading sign, loads the program and the font,
// turns the address into the program's command line, starts the program, and then serves it
// through Module.page (below) with the canvas, the input, the sound, the site's files, the
// storage, the class's sounds, the message box and the end page. It runs code only when the
// browser has an event for it.
//
// For tests and benchmarks it sets window.quorvelFirstFrame (when the first frame was shown),
// quorvelScale (the picture's scale, device pixels per client pixel), quorvelFramebuffer (a
// canvas of the program's picture at its own size, as it presented it), quorvelStorage
// (whether the browser gave it storage), quorvelIdle (the program waits with every event
// handled and painted), quorvelSoundsArrived (every sound has come after the first frame) and,
// with tap=1 in the address, quorvelSoundTap (every sample of the mixer's stream that the
// output was given, in blocks of 512) and quorvelSoundCallbacks (how many times a sound node
// has called the page's thread: only the script node of a plain http address does).
'use strict';

const $ = (id) => document.getElementById(id);
// The browser's ways of asking for more contrast, either of which takes the high-contrast look.
const CONTRAST_WISHES = ['(prefers-contrast: more)', '(forced-colors: active)'];

// The message box in the page's dialog, closed by its button, Enter, Esc or Space.
function messageBox(box, text, caption) {
  return new Promise((resolve) => {
    box.querySelector('.caption').textContent = caption;
    box.querySelector('.text').textContent = text;
    const ok = box.querySelector('button');
    const close = () => {
      box.removeEventListener('keydown', onKey);
      box.removeEventListener('cancel', onCancel);
      ok.removeEventListener('click', close);
      box.close();
      resolve();
    };
    const onKey = (e) => {
      // The box's keys stay the box's: they never reach the program.
      e.stopPropagation();
      if (e.key === 'Enter' || e.key === 'Escape' || e.key === ' ') {
        e.preventDefault();
        close();
      }
    };
    const onCancel = (e) => {
      e.preventDefault();
      close();
    };
    box.addEventListener('keydown', onKey);
    box.addEventListener('cancel', onCancel);
    ok.addEventListener('click', close);
    box.showModal();
    ok.focus();
  });
}

// The end page: start again from the address, which holds the scene and the score.
function watchEndPage() {
  $('restart').addEventListener('click', () => location.replace(location.href));
  // A held Enter that ended the program does not start it again by its repeats.
  $('restart').addEventListener('keydown', (e) => {
    if (e.repeat)
      e.preventDefault();
  });
  $('copy-link').addEventListener('click', async () => {
    const said = document.querySelector('#ended .copied');
    try {
      await navigator.clipboard.writeText(location.href);
      said.textContent = 'Link copiato.';
    } catch (e) {
      // Without the clipboard (a plain http address, a refusal) the address is shown to copy.
      said.textContent = location.href;
    }
  });
}

function showEnded() {
  $('ended').hidden = false;
  $('restart').focus();
}

// The program's code, its bytes counted into the loading sign as they arrive; where the
// server compresses it, the sign cannot tell how far it is and just moves.
async function fetchCode() {
  const response = await fetch('quorvel.wasm');
  const length = Number(response.headers.get('Content-Length'));
  if (!response.ok || !response.body || !length || response.headers.get('Content-Encoding'))
    return response;
  const bar = document.querySelector('#loading progress');
  let received = 0;
  const counted = response.body.pipeThrough(new TransformStream({
    transform(chunk, into) {
      received += chunk.length;
      bar.value = Math.min(1, received / length);
      into.enqueue(chunk);
    },
  }));
  return new Response(counted, {headers: {'Content-Type': 'application/wasm'}});
}

function fail(text) {
  $('loading').hidden = true;
  const note = $('note');
  note.textContent = text;
  note.hidden = false;
}

// The page's parts, made once, each given what it shares; `program` is the state they share:
// the program's runtime once made, and whether the program has ended.
function startPage() {
  const frame = $('frame'), canvas = $('quorvel'), overlay = $('overlay'), box = $('box');
  const query = new URLSearchParams(location.search);
  const program = {module: null, ended: false};

  const siteFiles = createSiteFiles({program});
  // The items post to the program through the input, made after them.
  let input = null;
  const items = createAccessible({
    layer: $('items'),
    post: (kind, key) => input.post(kind, 0, 0, 0, 0, key, performance.now()),
    canFollow: () => !program.ended && !box.open && overlay.hidden,
    EV,
  });
  const view = createCanvas({
    program, frame, canvas,
    onFirstFrame() {
      $('loading').hidden = true;
      tools.show();
      view.layout();
      siteFiles.fetchOtherSounds(keepOffline);
    },
    onLayout: items.layout,
  });
  const text = createText();
  input = createInput({program, canvas, clientPoint: view.clientPoint, box, overlay, items});
  const tools = createTools({post: input.post, heard: true});
  const sound = createSound({
    overlay, tap: query.get('tap') === '1',
    silent() {
      $('silent').hidden = false;
    },
  });
  const storage = createStorage({program});
  const classSounds = createClassSounds({program, post: input.post, storage});

  // The program has stopped, at its end or short of it: its sound, box and canvas go.
  function stop() {
    program.ended = true;
    input.stop();
    sound.closeSound();
    if (box.open)
      box.close();
    frame.hidden = true;
  }

  // ---- what the program's backend calls (Module.page)

  const page = {
    present: view.present,
    openWindow: view.openWindow,
    touchScale: view.touchScale,
    closeWindow: view.closeWindow,
    defineCursor: view.defineCursor,
    setCursor: view.setCursor,
    setIcon: view.setIcon,
    pollEvent: input.pollEvent,
    waitEvent() {
      sound.startStream();
      return input.waitEvent();
    },
    messageBox(message, caption) {
      sound.startStream();  // a box of the start plays the sound under it, as on the desktop
      $('picked').textContent = message;  // said as every step is, beside the dialog's own name
      return messageBox(box, message, caption);
    },
    fontMetrics: text.fontMetrics,
    textWidth: text.textWidth,
    renderText: text.renderText,
    openSound: sound.openSound,
    closeSound: sound.closeSound,
    soundCommand: sound.soundCommand,
    soundPosition: sound.soundPosition,
    soundPending: siteFiles.soundPending,
    awaitSound: siteFiles.fetchSound,
    siteFileHere: siteFiles.siteFileHere,
    fetchSiteFile: siteFiles.fetchSiteFile,
    claimName: storage.claimName,
    keepFile: storage.keepFile,
    forgetFile: storage.forgetFile,
    openMicrophone: classSounds.openMicrophone,
    takeCapture: classSounds.takeCapture,
    closeMicrophone: classSounds.closeMicrophone,
    chooseSoundFile: classSounds.chooseSoundFile,
    decodedName: classSounds.decodedName,
    decodedLength: classSounds.decodedLength,
    decodedLonger: classSounds.decodedLonger,
    takeDecoded: classSounds.takeDecoded,
    keepClassSound: classSounds.keepClassSound,
    restoreClassSound: classSounds.restoreClassSound,
    setItems: items.setItems,
    announce(message) {
      $('picked').textContent = message;
    },
    keepScoreCode: keepScoreInAddress,
    keepSetting(name, value) {
      keepSettingInAddress(name, value);
      tools.setting(name, value);
    },
    requestFrames: input.requestFrames,
    programEnded() {
      stop();
      showEnded();
    },
  };

  watchEndPage();

  async function start() {
    if (location.protocol === 'file:') {
      fail('Quorvel va aperto da un indirizzo http:// o https://, non come file.');
      return;
    }
    // The offline copy, the microphone and the clipboard need a secure address.
    $('insecure').hidden = window.isSecureContext;
    window.addEventListener('resize', view.layout);
    view.watchRatio();
    view.layout();
    // The scene's files come beside the code: the scene is the address's where it names one,
    // the last of the program's words whatever the school's settings say, or else the school's.
    const school = loadSchoolSettings();
    (query.get('scene') !== null ? Promise.resolve({}) : school)
        .then((values) => siteFiles.fetchSceneFiles(programArguments(layeredValues(values, query))));
    // The code loads and compiles while the storage, the list of sounds and the font load; the
    // program's runtime is made as soon as its glue and the school's settings are there.
    const code = WebAssembly.compileStreaming(fetchCode());
    code.catch(() => {});  // a failure is handled once the runtime asks for the code
    const script = document.createElement('script');
    const glue = new Promise((resolve, reject) => {
      script.onload = resolve;
      script.onerror = reject;
    });
    script.src = 'quorvel.js';
    document.head.append(script);
    const listed = siteFiles.listSounds();
    const pageReady =
        Promise.all([listed.then(() => openStorage(siteFiles.isEffect)), listed, loadFont()]);
    const [schoolValues] = await Promise.all([school, glue]);
    const words = programArguments(layeredValues(schoolValues, query));
    // The high-contrast look also when the browser asks for more contrast, unless the address
    // or the school chose a look; then it follows the wish's changes during the run too.
    if (!words.includes(`--${CONTRAST_WORDS.name}`)) {
      const wished = () => CONTRAST_WISHES.some((q) => matchMedia(q).matches);
      if (wished())
        words.unshift(`--${CONTRAST_WORDS.name}`, CONTRAST_WORDS.on);
      for (const q of CONTRAST_WISHES) {
        matchMedia(q).addEventListener('change', () => {
          input.post(EV.contrast, 0, 0, 0, 0, wished() ? 1 : 0, performance.now());
        });
      }
    }
    tools.setting(AMBIENCE_SWITCH, words.includes(`--no-${AMBIENCE_SWITCH}`) ? '0' : '1');
    const settings = {
      page,
      arguments: words,
      // The program stopped short: the page says so rather than freezing on its last picture.
      onAbort() {
        stop();
        fail('Quorvel si è interrotto. Ricarica la pagina.');
      },
      instantiateWasm(imports, ready) {
        code.then((compiled) => WebAssembly.instantiate(compiled, imports))
            .then((instance) => ready(instance))
            .catch(cannotStart);
        return {};
      },
      // The program's runtime gets ready meanwhile; the program starts once the storage, the
      // list of sounds and the font are there, the folder filled.
      preRun: [() => {
        settings.addRunDependency('page');
        pageReady.then(([kept]) => {
          storage.fillFolder(settings.FS, kept);
          settings.removeRunDependency('page');
        }).catch(cannotStart);
      }],
    };
    // The settings become the program's module: the backend reaches the page through them.
    program.module = settings;
    await createQuorvel(settings);
  }

  start().catch(cannotStart);
}

startPage();
