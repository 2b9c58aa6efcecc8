// SPDX-License-Identifier: GPL-3.0-or-later
// The playhead against the page's tap clock: the output frame heard at each present of the
// picture, and how far the line then stands from that sample (the test's and the benchmark's).
'use strict';

// Run first in the page: at each present of the picture, the output frame being heard then, by
// the output's own timestamp (window.quorvelPresentHeard).
function watchPresentsHeard() {
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function(target, ...rest) {
    if (target instanceof AudioDestinationNode)
      window.quorvelOutputContext = target.context;
    return connect.call(this, target, ...rest);
  };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function(...args) {
    const c = window.quorvelOutputContext;
    if (c && this.canvas === window.quorvelFramebuffer) {
      const t = c.getOutputTimestamp();
      window.quorvelPresentHeard =
          (t.contextTime + (performance.now() - t.performanceTime) / 1000) * c.sampleRate;
    }
    return put.apply(this, args);
  };
}

// The playhead's columns in the picture at its last present, and what the tap's clock says of
// it: the output frame heard at that present, the output frame that plays each of the tap's
// blocks, and the stream's sample where the tracks began (the engine's stamp of the batch that
// played all four from their start). colour: the line's [r, g, b].
function presentAndClock([r, g, b]) {
  const row = window.quorvelFramebuffer.getContext('2d').getImageData(0, 128, 800, 1).data;
  const columns = [];
  for (let x = 344; x < 780; ++x)
    if (row[4 * x] === r && row[4 * x + 1] === g && row[4 * x + 2] === b)
      columns.push(x);
  const starts = window.quorvelSoundApplied.filter(
      (a) => a.voices.filter(([, position, playing]) => position === 0 && playing).length >= 4);
  return {columns, heard: window.quorvelPresentHeard, frames: window.quorvelSoundTapFrames,
          tracksFrom: starts.length ? starts[starts.length - 1].sample : null,
          rate: window.quorvelOutputContext.sampleRate};
}

// Milliseconds from the stream's sample heard at the line's present to the nearest sample the
// line stands for (ms), and to the first (fromLeftMs, negative where the line is ahead of what
// is heard), in a loop of `length` samples over the score's 436 columns from x 344.
function lineFromClock({columns, heard, frames, tracksFrom, rate}, length) {
  let b = frames.length - 1;
  while (b > 0 && frames[b] > heard)
    --b;
  const stream = b * 512 + (heard - frames[b]) * 11025 / rate;
  const at = (((stream - tracksFrom) % length) + length) % length;
  const first = (columns[0] - 344) * length / 436, last = (columns[0] - 343) * length / 436;
  const off = at < first ? Math.min(first - at, at + length - last)
                         : at >= last ? Math.min(at - last, first + length - at) : 0;
  const fromLeft = ((at - first + length / 2) % length + length) % length - length / 2;
  return {ms: off * 1000 / 11025, fromLeftMs: fromLeft * 1000 / 11025};
}

module.exports = {watchPresentsHeard, presentAndClock, lineFromClock};
