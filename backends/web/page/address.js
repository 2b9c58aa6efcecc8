// SPDX-License-Identifier: GPL-3.0-or-later
// The page's address as the program's command line, the school's settings under it, and the
// composition kept in it after every step. Pure but for the fetch of the settings.
'use strict';

// The values of the address that the program reads, named as its flags (program_options.js),
// as the words of its command line: the flags first, the scene last (its last character picks
// it, as on the desktop). A switch is on for 1 and off for 0; a value is one word, so one with a
// blank is passed over.
const ADDRESS_WORDS = [
  {name: KIOSK_SWITCH, kind: 'switch'},
  {name: AMBIENCE_SWITCH, kind: 'switch'},
  {name: SCALE_OPTION, kind: 'value'},
  {name: CONTRAST_WORDS.name, kind: 'value'},
  {name: ANNOUNCE_WORDS.name, kind: 'value'},
  {name: TOUCH_WORDS.name, kind: 'value'},
];

// The composition's values as the desktop's --open reads a link, the one rule of both
// (tests/link_cases.txt): the first of each name, decoded once (the query's own reading), the
// code trimmed of white space around it and one word, the scene only as one word, a digit 1 to
// 5 (passed over otherwise, as a value that fails its check always is).
function linkValues(values) {
  const text = (name) => {
    const value = values.get(name);
    return value === null || value === undefined ? '' : String(value);
  };
  const code = text(SCORE_OPTION).replace(/^[ \t\r\n]+|[ \t\r\n]+$/g, '');
  const scene = text('scene');
  return {
    code: code !== '' && !/\s/.test(code) ? code : null,
    scene: /^[1-5]$/.test(scene) ? scene : null,
  };
}

// The program's arguments for the values (anything with get(name): the address's query).
function programArguments(values) {
  const words = [];
  for (const {name, kind} of ADDRESS_WORDS) {
    const value = values.get(name);
    if (value === null || value === undefined)
      continue;
    if (kind === 'switch' && (value === '1' || value === '0'))
      words.push(value === '1' ? `--${name}` : `--no-${name}`);
    else if (kind === 'value' && value !== '' && !/\s/.test(value))
      words.push(`--${name}`, value);
  }
  const {code, scene} = linkValues(values);
  if (code !== null)
    words.push(`--${SCORE_OPTION}`, code);
  if (scene !== null)
    words.push(scene);
  return words;
}

// The scene the program picks from its arguments: the last character of its command line,
// 1 to 5, and otherwise the first (0 to 4).
function sceneOf(words) {
  const last = words.length ? words[words.length - 1] : '';
  const digit = last.charCodeAt(last.length - 1) - 48;
  return digit >= 1 && digit <= 5 ? digit - 1 : 0;
}

// A school's settings for every class: settings.json beside the page, with the address's
// names ({"kiosk": true, "scene": 3}, a switch also as the settings files write it, "sì"), and
// those that no address changes under "obbligatorio", which its IT edits. Missing or
// unreadable, it changes nothing.
async function loadSchoolSettings() {
  try {
    const response = await fetch('settings.json', {cache: 'no-cache'});
    const values = response.ok ? await response.json() : {};
    return values && typeof values === 'object' && !Array.isArray(values) ? values : {};
  } catch {
    return {};
  }
}

// The words of the settings files for a switch (program_options.js), which settings.json takes
// as well as true and false.
const SWITCH_WORDS = Object.fromEntries([
  ...SWITCH_ON_WORDS.map((word) => [word, '1']),
  ...SWITCH_OFF_WORDS.map((word) => [word, '0']),
]);

// The address's values over the school's, as programArguments reads them: a switch as 1 or 0.
// The school's "obbligatorio": {...} wins over the address, as [obbligatorio] in /etc does on the
// desktop.
function layeredValues(school, address) {
  const fixed = school.obbligatorio && typeof school.obbligatorio === 'object' &&
      !Array.isArray(school.obbligatorio) ? school.obbligatorio : {};
  const schools = (value, name) => {
    if (typeof value === 'boolean')
      return value ? '1' : '0';
    const isSwitch = ADDRESS_WORDS.some((word) => word.name === name && word.kind === 'switch');
    if (typeof value === 'string' && isSwitch && value.toLowerCase() in SWITCH_WORDS)
      return SWITCH_WORDS[value.toLowerCase()];
    return typeof value === 'number' || typeof value === 'string' ? String(value) : null;
  };
  return {
    get(name) {
      if (Object.hasOwn(fixed, name))
        return schools(fixed[name], name);
      const own = address.get(name);
      if (own !== null)
        return own;
      return Object.hasOwn(school, name) ? schools(school[name], name) : null;
    },
  };
}

// The address's query (`search` without its '?') holding the scene and the score's code, every
// other value as it was: the first of a name is the one read, and a repeat of it goes.
function scoreQuery(search, code) {
  return replacedQuery(search, {scene: code.slice(-1), [SCORE_OPTION]: code});
}

// The query with the values ({name: value}) in place of those it had, added where it had none.
function replacedQuery(search, values) {
  const named = (pair) => {
    const name = pair.split('=')[0];
    try {
      return decodeURIComponent(name.replace(/\+/g, ' '));
    } catch {
      return name;
    }
  };
  const done = new Set();
  const pairs = [];
  for (const pair of search.split('&')) {
    const name = named(pair);
    if (!(name in values)) {
      pairs.push(pair);
    } else if (!done.has(name)) {
      pairs.push(`${name}=${values[name]}`);
      done.add(name);
    }
  }
  for (const name of Object.keys(values))
    if (!done.has(name))
      pairs.push(`${name}=${values[name]}`);
  return pairs.filter((pair) => pair !== '').join('&');
}

// After every step the address holds the scene and the score's code, so that a reload,
// Ricomincia, a bookmark or a link sent to another pupil reopens it; it replaces the address in
// place, adding no step to the browser's history.
function keepScoreInAddress(code) {
  const search = scoreQuery(location.search.slice(1), code);
  history.replaceState(history.state, '', `${location.pathname}?${search}${location.hash}`);
}

// A setting the child changed (the ambience's sfondo=0) is kept in the address the same way.
function keepSettingInAddress(name, value) {
  const search = replacedQuery(location.search.slice(1), {[name]: value});
  history.replaceState(history.state, '', `${location.pathname}?${search}${location.hash}`);
}
