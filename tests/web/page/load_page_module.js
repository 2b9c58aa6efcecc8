// SPDX-License-Identifier: GPL-3.0-or-later
// A module of the page's script (backends/web/page/) read as the page reads it, in a context of
// its own, for the unit tests of its pure functions, which need no browser.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const MODULES = path.join(__dirname, '../../../backends/web/page');

// The named top-level bindings of the module `name` (its file without .js).
function loadPageModule(name, bindings) {
  const source = fs.readFileSync(path.join(MODULES, `${name}.js`), 'utf8');
  return vm.runInNewContext(`${source}\n;({${bindings.join(', ')}})`, {}, {filename: `${name}.js`});
}

module.exports = {loadPageModule};
