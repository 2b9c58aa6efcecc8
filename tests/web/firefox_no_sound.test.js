// SPDX-License-Identifier: GPL-3.0-or-later
// The page in Firefox ESR on a machine with no sound device (no sound server): it runs silent.
'use strict';

require('./browser_suite').noSoundDeviceTests('firefox');
