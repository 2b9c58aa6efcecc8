// SPDX-License-Identifier: GPL-3.0-or-later
// The sound Firefox ESR outputs, recorded after the sum of the page's nodes, against the mixer's
// stream.
'use strict';

require('./browser_suite').soundTests('firefox');
