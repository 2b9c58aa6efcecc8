// SPDX-License-Identifier: GPL-3.0-or-later
// The canvas and its scale: the program's picture as it presents it, shown on whole device
// pixels at the framework's scale, the tab's icon and the cursors.
'use strict';

const SYSTEM_CURSORS = ['default', 'ew-resize', 'pointer'];
// The band above the picture that holds the page's buttons where none is beside it, CSS pixels.
const TOOLS_BAND = 40;

// A picture of opaque RGBA bytes, w x h, as a PNG data address at the scale.
function imageUrl(rgba, w, h, scale) {
  const source = document.createElement('canvas');
  source.width = w;
  source.height = h;
  source.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(rgba), w, h), 0, 0);
  const scaled = document.createElement('canvas');
  scaled.width = Math.max(1, Math.round(w * scale));
  scaled.height = Math.max(1, Math.round(h * scale));
  const g = scaled.getContext('2d');
  g.imageSmoothingEnabled = false;
  g.drawImage(source, 0, 0, scaled.width, scaled.height);
  return scaled.toDataURL('image/png');
}

// program: {module} (the program's runtime once made); frame: the black frame around the
// canvas; onFirstFrame: called once the first frame is shown; onLayout: called with the
// canvas's layout in the frame's device pixels at every change of it.
function createCanvas({program, frame, canvas, onFirstFrame, onLayout}) {
  // Desynchronized: a change of the canvas goes to the display without a frame of the whole
  // page, which for the playhead's two moving columns cost more than drawing them.
  const ctx = canvas.getContext('2d', {desynchronized: true});
  let client = {width: canvas.width, height: canvas.height};
  let cssScale = 1;  // CSS pixels per client pixel

  // The program's picture at its own size, as it presents it; the canvas shows it scaled.
  const framebuffer = document.createElement('canvas');
  const framebuffer2d = framebuffer.getContext('2d');
  window.quorvelFramebuffer = framebuffer;
  // Between whole factors, the picture enlarged by nearest neighbour to the whole factor above
  // the scale, which the canvas then reduces smoothly: the framework's sharp rule. Null at a
  // whole factor, where each client pixel is drawn as an exact block.
  let enlarged = null;  // {canvas, context, factor}
  let shown = false;    // the program has presented its first frame
  let requestedScale = 0;  // the program's --scale, 0 for none
  let layoutAt = 0;        // where in the program's memory the framework writes the layout

  // The canvas on whole device pixels: the framework's rule (FitCanvas) for the viewport in
  // device pixels gives the scale, the canvas's backing store, the black border's width (the
  // black frame around the canvas) and the corner; CSS pixels are those divided by the device's
  // ratio. Zooming the page changes the ratio and the viewport, and comes here again.
  function layout() {
    const module = program.module;
    if (!module || !layoutAt)
      return;
    const dpr = window.devicePixelRatio || 1;
    const fit = (band) => {
      module._quorvel_fit_canvas(client.width, client.height, Math.floor(innerWidth * dpr),
                                 Math.floor(innerHeight * dpr) - band, requestedScale, layoutAt);
      return [...module.HEAPF64.subarray(layoutAt >> 3, (layoutAt >> 3) + 6)];
    };
    // The page's buttons go in the band beside the picture where it is wide enough for them;
    // else the picture gives up a band above it.
    let [scale, width, height, border, left, top] = fit(0);
    const tools = document.getElementById('tools');
    if (tools && !tools.hidden) {
      tools.className = 'column';
      tools.style.removeProperty('--tools-width');
      const side = left / dpr;
      if (side >= tools.offsetWidth) {
        tools.style.setProperty('--tools-width', `${side}px`);
      } else {
        tools.className = 'row';
        const band = Math.round(TOOLS_BAND * dpr);
        [scale, width, height, border, left, top] = fit(band);
        top += band;
      }
    }
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    // The frame is laid out in device pixels, whole numbers all, and shrunk by the ratio as a
    // whole: lengths of CSS pixels are kept in 64ths of one and boxes snapped to whole ones, so
    // that at a ratio such as 1.5 a border or an offset would fall between device pixels,
    // blurring the canvas or thinning the border.
    frame.style.transformOrigin = '0 0';
    frame.style.transform = `scale(${1 / dpr}) translate(${left}px, ${top}px)`;
    frame.style.padding = `${border}px`;
    canvas.style.width = `${width}px`;
    canvas.style.height = `${height}px`;
    const whole = width === client.width * Math.round(scale) &&
        height === client.height * Math.round(scale);
    const factor = Math.max(1, Math.ceil(scale));
    if (whole) {
      enlarged = null;
    } else if (factor === 1) {
      enlarged = {canvas: framebuffer, context: null, factor: 1};  // below one: reduced alone
    } else if (!enlarged || enlarged.factor !== factor) {
      const c = document.createElement('canvas');
      c.width = client.width * factor;
      c.height = client.height * factor;
      enlarged = {canvas: c, context: c.getContext('2d'), factor};
      enlarged.context.imageSmoothingEnabled = false;
      if (shown)
        enlarged.context.drawImage(framebuffer, 0, 0, c.width, c.height);
    }
    cssScale = width / dpr / client.width;
    onLayout({client, width, height, border, dpr});
    document.documentElement.style.setProperty('--scale', String(cssScale));
    window.quorvelScale = scale;
    // Before the first frame the canvas is hidden and the picture blank: the frame draws it all.
    if (shown)
      draw(0, 0, client.width, client.height);
    showCursor();
  }

  // A change of the device ratio alone (the page moved to another screen, some zooms) lays the
  // canvas out again too.
  function watchRatio() {
    matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`).addEventListener(
        'change', () => {
          layout();
          watchRatio();
        }, {once: true});
  }

  // Shows a part of the framebuffer (client pixels) on the canvas at its scale.
  function draw(x, y, w, h) {
    const sx = canvas.width / client.width, sy = canvas.height / client.height;
    if (!enlarged) {
      ctx.imageSmoothingEnabled = false;
      ctx.drawImage(framebuffer, x, y, w, h, x * sx, y * sy, w * sx, h * sy);
      return;
    }
    const k = enlarged.factor;
    if (enlarged.context)
      enlarged.context.drawImage(framebuffer, x, y, w, h, x * k, y * k, w * k, h * k);
    // The reduction mixes each canvas pixel from its neighbours: drawn from two client pixels
    // around the part, kept to one around it, where the part's change can show.
    const x0 = Math.max(0, x - 2), y0 = Math.max(0, y - 2);
    const x1 = Math.min(client.width, x + w + 2), y1 = Math.min(client.height, y + h + 2);
    ctx.save();
    ctx.beginPath();
    ctx.rect(Math.floor((x - 1) * sx), Math.floor((y - 1) * sy), Math.ceil((w + 2) * sx) + 1,
             Math.ceil((h + 2) * sy) + 1);
    ctx.clip();
    ctx.imageSmoothingEnabled = true;
    // Bilinear where the reduction is less than half; below the factor 1, with mipmaps.
    ctx.imageSmoothingQuality = k > 1 ? 'low' : 'medium';
    ctx.drawImage(enlarged.canvas, x0 * k, y0 * k, (x1 - x0) * k, (y1 - y0) * k, x0 * sx, y0 * sy,
                  (x1 - x0) * sx, (y1 - y0) * sy);
    ctx.restore();
  }

  // A pointer event's place in client pixels.
  function clientPoint(e) {
    const r = canvas.getBoundingClientRect();
    return {
      x: Math.floor((e.clientX - r.left) * client.width / r.width),
      y: Math.floor((e.clientY - r.top) * client.height / r.height),
    };
  }

  // The part of the picture at (x, y), opaque RGBA in the program's memory.
  function present(heap, rgba, x, y, w, h) {
    const part = new Uint8ClampedArray(heap.buffer, rgba, w * h * 4);
    framebuffer2d.putImageData(new ImageData(part, w, h), x, y);
    draw(x, y, w, h);
    if (!shown) {
      shown = true;
      window.quorvelFirstFrame = performance.now();
      frame.hidden = false;
      showIcon();
      onFirstFrame();
    }
  }

  function openWindow(w, h, scale, at) {
    client = {width: w, height: h};
    framebuffer.width = w;
    framebuffer.height = h;
    enlarged = null;
    requestedScale = scale;
    layoutAt = at;
    layout();
  }

  // ---- the tab's icon: the program's own, made into a picture once the first frame is shown,
  // which does not need it (the page's declared icon shows until then)

  let icon = null;  // {rgba, w, h} that the program set and the tab does not show yet

  function showIcon() {
    if (!icon)
      return;
    const link = document.querySelector('link[rel=icon]') || document.createElement('link');
    link.rel = 'icon';
    link.href = imageUrl(icon.rgba, icon.w, icon.h, 1);
    document.head.append(link);
    icon = null;
  }

  function setIcon(rgba, w, h) {
    icon = {rgba, w, h};
    if (shown)
      showIcon();
  }

  // ---- cursors

  const imageCursors = [];  // {rgba, w, h, hx, hy, scale, css: the CSS value at that scale}
  let cursorId = 0;

  function showCursor() {
    if (cursorId < SYSTEM_CURSORS.length) {
      canvas.style.cursor = SYSTEM_CURSORS[cursorId];
      return;
    }
    const c = imageCursors[cursorId - SYSTEM_CURSORS.length];
    // Made again only when the scale has changed: a window dragged through many sizes leaves
    // one image a cursor.
    if (c.scale !== cssScale) {
      const hx = Math.round(c.hx * cssScale), hy = Math.round(c.hy * cssScale);
      c.css = `url(${imageUrl(c.rgba, c.w, c.h, cssScale)}) ${hx} ${hy}, default`;
      c.scale = cssScale;
    }
    canvas.style.cursor = c.css;
  }

  return {
    layout,
    watchRatio,
    clientPoint,
    present,
    openWindow,
    touchScale: () => cssScale,
    closeWindow() {
      frame.hidden = true;
    },
    defineCursor(rgba, w, h, hx, hy) {
      imageCursors.push({rgba, w, h, hx, hy, scale: 0, css: ''});
      return SYSTEM_CURSORS.length + imageCursors.length - 1;
    },
    setCursor(id) {
      cursorId = id;
      showCursor();
    },
    setIcon,
  };
}
