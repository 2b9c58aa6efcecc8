// SPDX-License-Identifier: GPL-3.0-or-later
// What the page's benchmarks share: the --benchmark_filter they are given, and a figure in
// Google Benchmark's JSON form, so that scripts/bench puts them in its one table.
'use strict';

const filter = (process.argv.find((a) => a.startsWith('--benchmark_filter=')) || '')
                   .slice('--benchmark_filter='.length);
const wanted = (name) => !filter || new RegExp(filter).test(name);

function figure(name, ms, counters, goal) {
  return {name, run_type: 'iteration', iterations: 1, real_time: ms, cpu_time: ms,
          time_unit: 'ms', label: goal ? `goal: ${goal}` : '', ...counters};
}

module.exports = {wanted, figure};
