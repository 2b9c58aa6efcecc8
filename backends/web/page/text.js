// SPDX-License-Identifier: GPL-3.0-or-later
// The program's text drawn by the browser in the web font: its metrics, widths and coverage.
'use strict';

const FONT_FAMILY = '"DejaVu Sans Web", "DejaVu Sans", sans-serif';

async function loadFont() {
  try {
    const face = new FontFace('DejaVu Sans Web', 'url(DejaVuSans.woff2) format("woff2")');
    document.fonts.add(await face.load());
  } catch (e) {
    // The system's sans-serif then draws the text.
  }
}

function createText() {
  const textCanvas = document.createElement('canvas');
  const text2d = textCanvas.getContext('2d', {willReadFrequently: true});
  const fontOf = (weight, italic, pixels) =>
    `${italic ? 'italic ' : ''}${weight} ${pixels}px ${FONT_FAMILY}`;

  function fontMetrics(weight, italic, pixels) {
    text2d.font = fontOf(weight, italic, pixels);
    const m = text2d.measureText('Ag');
    return {ascent: m.fontBoundingBoxAscent, descent: m.fontBoundingBoxDescent};
  }

  function textWidth(weight, italic, pixels, text) {
    text2d.font = fontOf(weight, italic, pixels);
    return Math.ceil(text2d.measureText(text).width);
  }

  // The text in white on nothing: its alpha is the coverage.
  function renderText(weight, italic, pixels, ascent, text, w, h) {
    textCanvas.width = w;
    textCanvas.height = h;
    text2d.font = fontOf(weight, italic, pixels);
    text2d.fillStyle = '#fff';
    text2d.textBaseline = 'alphabetic';
    text2d.fillText(text, 0, ascent);
    const rgba = text2d.getImageData(0, 0, w, h).data;
    const coverage = new Uint8Array(w * h);
    for (let i = 0; i < coverage.length; ++i)
      coverage[i] = rgba[i * 4 + 3];
    return coverage;
  }

  return {fontMetrics, textWidth, renderText};
}
