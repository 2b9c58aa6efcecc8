// SPDX-License-Identifier: GPL-3.0-or-later
// The steps between the mixer's 8-bit samples and Web Audio's levels at the output's rate:
// functions of their arguments alone, shared by the page's sound and tested under node.
'use strict';

// Each 8-bit sample's level for Web Audio.
const SAMPLE_LEVELS = Float32Array.from({length: 256}, (_, v) => (v - 128) / 128);

// The mixer's samples as levels, into `levels` (as long as `bytes`, made when not given).
function levelsOf(bytes, levels = new Float32Array(bytes.length)) {
  for (let i = 0; i < bytes.length; ++i)
    levels[i] = SAMPLE_LEVELS[bytes[i]];
  return levels;
}

// The microphone's levels as the program's samples: 128 for silence, and 1 to 255, since the
// program's files never hold a 0.
function capturedBytes(levels) {
  const bytes = new Uint8Array(levels.length);
  for (let i = 0; i < levels.length; ++i)
    bytes[i] = Math.max(1, Math.min(255, Math.round(128 + 127 * levels[i])));
  return bytes;
}

// The script node's buffer in output frames: the least power of two from 256 to 16384 that
// holds one period of `frames` mixer samples stretched by `step` (mixer samples an output frame).
function nodeFrames(frames, step) {
  let size = 256;
  while (size < frames / step && size < 16384)
    size *= 2;
  return size;
}

// The stream stretched to the output's rate: output frame i holds the mixer's sample that the
// stream has reached there (the one at or before it), so that at the mixer's own rate (step 1)
// the output is the stream itself. `cursor` ({samples, at}) is the period being played (null
// plays silence) and where in it the next output frame lies, in mixer samples; it moves on.
// nextPeriod(i) gives the period that begins at output frame i, or null to stop there. Fills
// `out` from `from` and returns where it stopped (out.length when it did not).
function stretch(out, from, cursor, step, frames, nextPeriod) {
  for (let i = from; i < out.length; ++i) {
    if (cursor.at >= frames) {
      const period = nextPeriod(i);
      if (!period)
        return i;
      cursor.samples = period;
      cursor.at -= frames;
    }
    out[i] = cursor.samples ? SAMPLE_LEVELS[cursor.samples[Math.floor(cursor.at)]] : 0;
    cursor.at += step;
  }
  return out.length;
}

// The period of `frames` samples of a loop from sample `from` on, wrapping at the loop's end.
function loopPeriod(bytes, from, frames) {
  return Uint8Array.from({length: frames}, (_, i) => bytes[(from + i) % bytes.length]);
}
