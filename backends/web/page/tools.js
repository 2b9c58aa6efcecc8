// SPDX-License-Identifier: GPL-3.0-or-later
// The page's own buttons beside the picture, never over it: Sfondo (the ambience heard or not,
// the first in the page's focus order), Annulla and Ripeti. Each is one tap or click and does
// what its keys do in the program (Alt+S, Ctrl+Z, Ctrl+Y); none moves the program's keyboard
// focus, and the program says how the switch stands.
'use strict';

// The buttons' keys, as the input sends keys: the framework's code and the modifier flags.
const TOOL_KEYS = {ambience: ['S', 'alt'], undo: ['Z', 'control'], redo: ['Y', 'control']};

// post: the input's; heard: whether the ambience starts heard (the address's sfondo).
function createTools({post, heard}) {
  const tools = document.getElementById('tools');
  const ambience = document.getElementById('ambience');

  function showAmbience(on) {
    ambience.textContent = on ? 'Sfondo: acceso' : 'Sfondo: spento';
    ambience.setAttribute('aria-pressed', on ? 'true' : 'false');
  }
  showAmbience(heard);

  for (const button of tools.querySelectorAll('button')) {
    const [letter, modifier] = TOOL_KEYS[button.dataset.tool];
    button.addEventListener('click', (e) => {
      post(EV.key, 0, 0, 0, F[modifier], letter.charCodeAt(0), e.timeStamp);
    });
    // Enter and Space press the button itself; the other keys are still the program's.
    button.addEventListener('keydown', (e) => {
      if (e.key === 'Enter' || e.key === ' ')
        e.stopPropagation();
    });
  }

  return {
    // The program kept a setting the child changed: the switch shows it.
    setting(name, value) {
      if (name === AMBIENCE_SWITCH)
        showAmbience(value !== '0');
    },
    show() {
      tools.hidden = false;
    },
  };
}
