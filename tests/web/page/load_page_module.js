// SPDX-License-Identifier: GPL-3.0-or-later
// A module of the page's script (backends/web/page/) read as the page reads it, in a context of
// its own, for the unit tests of its pure functions, which need no browser.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const MODULES = path.join(__dirname, '../../../backends/web/page');
// The modules that the build writes from the program's headers, where the tests' build wrote
// them (QUORVEL_PAGE_WRITTEN).
const WRITTEN = ['program_options'];

function moduleFile(name) {
  if (!WRITTEN.includes(name))
    return path.join(MODULES, `${name}.js`);
  const written = process.env.QUORVEL_PAGE_WRITTEN;
  if (!written)
    throw new Error(`${name}.js is written by the build: run this test through CTest`);
  return path.join(written, `${name}.js`);
}

// The named top-level bindings of the module `name` (its file without .js), or of several
// modules joined in the order given, as the build joins them.
function loadPageModule(name, bindings) {
  const names = Array.isArray(name) ? name : [name];
  const source = names.map((n) => fs.readFileSync(moduleFile(n), 'utf8')).join('\n');
  return vm.runInNewContext(`${source}\n;({${bindings.join(', ')}})`, {},
                            {filename: `${names.join('+')}.js`});
}

module.exports = {loadPageModule};
