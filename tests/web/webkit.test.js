// SPDX-License-Identifier: GPL-3.0-or-later
// The page's main tests in WebKitGTK's MiniBrowser, driven through classic WebDriver: no fake
// microphone there, so no class-sound box.
'use strict';

require('./browser_suite').pageTests('webkit');
