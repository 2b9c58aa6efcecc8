// SPDX-License-Identifier: GPL-3.0-or-later
// The program's accessible items (framework/accessible_items.h) as elements over the canvas,
// each covering its own part of the picture (grown to 24 CSS pixels where the part is smaller),
// so that a screen reader finds an icon where it is: grids of rows of cells and buttons with a
// roving tabindex, a box as a modal dialog. They take no pointer (the mouse and fingers go on
// to the program's own hit test); a click that assistive technology makes on one is its action.
// The program's focus and the document's follow each other both ways.
'use strict';

// CAccessibleItem's state flags and actions.
const STATE = {focusable: 0x01, focused: 0x02, selected: 0x04, toggle: 0x08, pressed: 0x10,
               disabled: 0x20};
const NO_ACTION = 0;
// The smallest target, in CSS pixels (WCAG 2.5.8).
const MIN_TARGET = 24;
// Roles whose items the focus moves among as one group (one tab stop each).
const GROUP_ROLES = new Set(['grid', 'toolbar', 'dialog']);

// Where a part of the picture grows to the smallest target: across about its centre, and
// upwards where it lies low in a band (the strip's words grow into the black band above them).
function grown(start, length, least) {
  return length >= least ? [start, length] : [start - (least - length), least];
}
function grownAcross(start, length, least) {
  if (length >= least)
    return [start, length];
  const extra = least - length;
  return [start - Math.floor(extra / 2), least];
}

// layer: the element over the canvas that holds the items' elements, laid out in the canvas's
// own pixels; post(kind, key): an event for the program; canFollow(): whether the page may move
// the document's focus now (no page dialog or overlay has it).
function createAccessible({layer, post, canFollow, EV}) {
  const shown = new Map();  // id -> {el, item}
  const roving = new Map();  // a group's id -> the id of its item that Tab reaches
  let items = [];      // the items over the canvas
  let described = [];  // all of them, those beside the picture too
  let unit = 1;        // layer pixels per client pixel
  let leastUnits = MIN_TARGET;  // the smallest target in layer pixels
  let following = false;  // the page itself is moving the document's focus

  const owns = (el) => el && layer.contains(el) && el !== layer;
  const idOf = (el) => Number(el.dataset.item);

  function groupOf(item) {
    for (let at = item; at;) {
      if (GROUP_ROLES.has(at.role))
        return at.id;
      at = shown.get(at.parent)?.item;
    }
    return 0;
  }

  function make(item) {
    const el = document.createElement(item.role === 'text' ? 'p' : 'div');
    el.dataset.item = String(item.id);
    if (item.role === 'text') {
      el.className = 'hidden-text';
    } else {
      el.setAttribute('role', item.role);
      el.style.position = 'absolute';
    }
    if (item.role === 'dialog')
      el.setAttribute('aria-modal', 'true');
    if (item.action !== NO_ACTION)
      el.addEventListener('click', () => post(EV.itemAction, item.id));
    return el;
  }

  function describe(el, item) {
    if (item.role === 'text') {
      el.textContent = item.name;
    } else if (item.name) {
      el.setAttribute('aria-label', item.name);
    } else {
      el.removeAttribute('aria-label');
    }
    const flag = (bit) => (item.state & bit) !== 0;
    if (item.role === 'gridcell')
      el.setAttribute('aria-selected', String(flag(STATE.selected)));
    if (flag(STATE.toggle))
      el.setAttribute('aria-pressed', String(flag(STATE.pressed)));
    if (flag(STATE.disabled))
      el.setAttribute('aria-disabled', 'true');
    else
      el.removeAttribute('aria-disabled');
    if (item.shortcut)
      el.setAttribute('aria-keyshortcuts', item.shortcut);
    else
      el.removeAttribute('aria-keyshortcuts');
  }

  // Each element on its part of the picture; grids and rows are boxes of their own, their
  // children placed in the layer all the same.
  function place(el, item) {
    if (item.role === 'text')
      return;
    const [l, t, r, b] = item.bounds;
    const focusable = (item.state & STATE.focusable) !== 0;
    const least = focusable ? leastUnits : 0;
    const [left, width] = grownAcross(l * unit, (r - l) * unit, least);
    const [top, height] = grown(t * unit, (b - t) * unit, least);
    const parent = shown.get(item.parent);
    const [pl, pt] = parent && parent.item.role !== 'text' ? parent.box : [0, 0];
    Object.assign(el.style, {left: `${left - pl}px`, top: `${top - pt}px`, width: `${width}px`,
                             height: `${height}px`});
    shown.get(item.id).box = [left, top];
  }

  function setItems(list) {
    described = list;
    // An item with no part of the picture lies beside it, where the page has a control of its
    // own for it (Sfondo): it is not put over the canvas.
    items = list.filter((item) => {
      const [l, t, r, b] = item.bounds;
      return item.role === 'text' || (r > l && b > t);
    });
    const seen = new Set();
    const placed = new Map();  // a parent element -> its child placed last in this pass
    for (const item of items) {
      seen.add(item.id);
      let entry = shown.get(item.id);
      if (!entry || entry.item.role !== item.role) {
        entry?.el.remove();
        entry = {el: make(item), item, box: [0, 0]};
        shown.set(item.id, entry);
      }
      entry.item = item;
      describe(entry.el, item);
      const parent = shown.get(item.parent);
      const into = parent ? parent.el : layer;
      // In the items' order, so that reading order and Tab follow the program's; an element
      // in its place stays (moving it would take the focus from it).
      const after = placed.get(into) || null;
      if (entry.el.parentNode !== into || entry.el.previousElementSibling !== after)
        into.insertBefore(entry.el, after ? after.nextElementSibling : into.firstElementChild);
      placed.set(into, entry.el);
      place(entry.el, item);
    }
    for (const [id, entry] of shown) {
      if (!seen.has(id)) {
        entry.el.remove();
        shown.delete(id);
      }
    }
    rove();
    follow();
  }

  // One tab stop a group: the focused item, or the one focused in it last, or its first.
  function rove() {
    const focused = items.find((i) => i.state & STATE.focused);
    if (focused)
      roving.set(groupOf(focused), focused.id);
    const first = new Map();
    for (const item of items) {
      if (!(item.state & STATE.focusable))
        continue;
      const group = groupOf(item);
      if (!first.has(group))
        first.set(group, item.id);
    }
    for (const item of items) {
      if (!(item.state & STATE.focusable))
        continue;
      const group = groupOf(item);
      const stop = shown.has(roving.get(group)) ? roving.get(group) : first.get(group);
      shown.get(item.id).el.tabIndex = item.id === stop ? 0 : -1;
    }
  }

  // The document's focus where the program's is.
  function follow() {
    if (!canFollow())
      return;
    const focused = items.find((i) => i.state & STATE.focused);
    const active = document.activeElement;
    following = true;
    if (focused) {
      const el = shown.get(focused.id).el;
      if (active !== el)
        el.focus({preventScroll: true});
    } else if (owns(active)) {
      active.blur();
    }
    following = false;
  }

  // And the program's where the document's moves (Tab, a screen reader).
  layer.addEventListener('focusin', (e) => {
    if (!following && owns(e.target))
      post(EV.itemFocus, idOf(e.target));
  });
  layer.addEventListener('focusout', (e) => {
    // Out of the items, not away with the whole window (the focus comes back with it).
    if (!following && !owns(e.relatedTarget) && document.hasFocus())
      post(EV.itemFocus, 0);
  });
  // Shift+F10 and the Menu key are the program's, on an icon.
  layer.addEventListener('contextmenu', (e) => e.preventDefault());

  return {
    setItems,
    // The canvas's layout (canvas.js): the layer covers the canvas inside the frame, whose
    // pixels are device pixels.
    layout({client: size, width, height, border, dpr}) {
      unit = width / size.width;
      leastUnits = MIN_TARGET * dpr;
      Object.assign(layer.style, {left: `${border}px`, top: `${border}px`, width: `${width}px`,
                                  height: `${height}px`});
      for (const item of items)
        place(shown.get(item.id).el, item);
    },
    hasFocus: () => owns(document.activeElement),
    // A box of the program's is open: it takes Tab, and its focus stays in it.
    boxOpen: () => items.some((i) => i.role === 'dialog'),
    // The program's own Alt keys ("Alt+A"), as its items name them.
    altLetters() {
      const letters = new Set();
      for (const item of described)
        if (item.shortcut.startsWith('Alt+'))
          letters.add(item.shortcut.slice(4).toLowerCase());
      return letters;
    },
  };
}
