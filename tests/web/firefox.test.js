// SPDX-License-Identifier: GPL-3.0-or-later
// The page's main tests in Firefox ESR, driven through its own WebDriver BiDi, with its fake
// microphone for the class-sound box; and the road by keyboard alone.
'use strict';

require('./browser_suite').pageTests('firefox', {microphone: true, keyboard: true});
