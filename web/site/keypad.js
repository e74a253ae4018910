// keypad.js: the calculator's keypad as HTML elements, from the layout the desktop window draws
// (view/keypad_layout.cpp, handed over by the module as JSON).
//
// Each key is an element with data-key set to its script name ("ENTER", "7", "MUL"), its label
// on it and its 2nd and alpha labels in the strip above it, placed in layout units (four to an
// LCD pixel) at the LCD's scale. A mouse button or a finger held on a key holds its first PC key
// down through the page's key queue; several fingers hold several keys. A key lights up while
// any of its PC keys is held, whether from the keypad or from the PC keyboard.

import {roving} from './keyboard.js';

const LIT = [0xff, 0xe8, 0x90];  // a held key glows in this
const STRIP_OVERHANG = 3;        // layout units the label strip reaches past a key with two labels
const STRIP_OVERHANG_ONE = 4;    // ... with one
const MIN_TEXT_PX = 6;
const SPOKEN = {'▲': 'up', '▼': 'down', '◀': 'left', '▶': 'right', '␣': 'space', '(−)': 'negative',
                '−': 'minus', '×': 'times', '÷': 'divide', 'x⁻¹': 'x inverse', 'x²': 'x squared',
                'STO▸': 'store'};
const spoken = (label) => SPOKEN[label] || label;

// A key's name for a screen reader: its face, then its 2nd and alpha functions.
export function keyName(k) {
  return spoken(k.label) + (k.second ? `, 2nd ${spoken(k.second)}` : '') +
      (k.alpha ? `, alpha ${spoken(k.alpha)}` : '');
}

function rgb(hex) {
  const v = parseInt(hex.slice(1), 16);
  return [v >> 16, (v >> 8) & 255, v & 255];
}

function mixed(a, b, percentB) {
  const m = (x, y) => Math.floor((x * (100 - percentB) + y * percentB) / 100);
  return `rgb(${m(a[0], b[0])}, ${m(a[1], b[1])}, ${m(a[2], b[2])})`;
}

// Shrinks a label's text until it fits its box, as the window fits its labels (both labels of
// a strip at one size).
function fit(el, px) {
  el.style.fontSize = `${px}px`;
  while (px > MIN_TEXT_PX && el.scrollWidth > el.clientWidth + 0.5) {
    px -= 0.5;
    el.style.fontSize = `${px}px`;
  }
}

function labelStrip(pad, k, unit, unitY) {
  const both = k.second !== '' && k.alpha !== '';
  const over = both ? STRIP_OVERHANG : STRIP_OVERHANG_ONE;
  const strip = document.createElement('div');
  strip.className = 'strip' + (both ? ' both' : '');
  Object.assign(strip.style, {
    left: `${(k.x - over) * unit}px`,
    top: `${(k.y - pad.labelStrip) * unitY}px`,
    width: `${(k.w + 2 * over) * unit}px`,
    height: `${pad.labelStrip * unitY}px`,
  });
  for (const [text, colour, cls] of [
           [k.second, pad.second, 'second'], [k.alpha, pad.alpha, 'alpha']]) {
    if (text === '') continue;
    const span = document.createElement('span');
    span.className = cls;
    span.textContent = text;
    span.style.color = colour;
    strip.append(span);
  }
  return strip;
}

// Builds the keypad into `box` at `scale` CSS pixels to an LCD pixel across and `scaleY` down
// (taller keys on a narrow screen: a finger needs 24 CSS pixels). `onKey(code, down)` gets
// the PC key of each press and release. Returns show(held), which lights the keys whose PC keys
// are held (`held`: a flag per PC key code).
export function buildKeypad(box, pad, scale, onKey, scaleY = scale) {
  const unit = scale / pad.unitsPerPixel;
  const unitY = scaleY / pad.unitsPerPixel;
  box.replaceChildren();
  box.style.width = `${pad.width * unit}px`;
  box.style.height = `${pad.height * unitY}px`;
  box.style.background = pad.body;
  box.style.setProperty('--depth', `${Math.max(1, Math.floor(scale / 2))}px`);
  box.style.setProperty('--radius', `${Math.max(2, scale * 0.75)}px`);

  const keys = [];
  const fits = [];
  for (const k of pad.keys) {
    const style = pad.styles[k.style];
    const face = rgb(style.face);
    const el = document.createElement('div');
    el.className = `key ${k.style}`;
    el.dataset.key = k.name;
    el.setAttribute('role', 'button');
    el.setAttribute('aria-label', keyName(k));
    if (k.pcKeys) el.title = `PC keys: ${k.pcKeys}`;
    Object.assign(el.style, {
      left: `${k.x * unit}px`,
      top: `${k.y * unitY}px`,
      width: `${k.w * unit}px`,
      height: `${k.h * unitY}px`,
    });
    el.style.setProperty('--face', style.face);
    el.style.setProperty('--text', style.text);
    el.style.setProperty('--shadow', mixed(face, [0, 0, 0], 55));
    el.style.setProperty('--edge', mixed(face, [255, 255, 255], 30));
    el.style.setProperty('--lit-face', mixed(face, LIT, 45));
    const label = document.createElement('span');
    label.className = 'label';
    label.textContent = k.style === 'arrow' ? '' : k.label;
    el.append(label);
    box.append(el);
    if (k.style !== 'arrow') fits.push([label, (k.style === 'top' ? 11 : 13) * scale / 4]);
    if (k.second !== '' || k.alpha !== '') {
      const strip = labelStrip(pad, k, unit, unitY);
      box.append(strip);
      fits.push([strip, 11 * scale / 4]);
    }
    keys.push({el, codes: k.codes, name: k.name, held: false});
    if (k.codes.length) press(el, k.codes[0], onKey);
  }
  for (const [el, px] of fits) fit(el, Math.max(MIN_TEXT_PX, px));
  box.setAttribute('role', 'group');
  box.setAttribute('aria-label', 'Keypad: arrow keys move between the keys, Enter or Space presses one');
  roving(box, keys, onKey);

  return function show(held) {
    for (const key of keys) {
      const on = key.codes.some((c) => held[c] !== 0);
      if (on !== key.held) {
        key.held = on;
        key.el.classList.toggle('held', on);
      }
    }
  };
}

// A mouse button or a finger on the key holds its PC key until it lets go, wherever it goes
// meanwhile; the key is let go when the last pointer on it leaves.
function press(el, code, onKey) {
  const pointers = new Set();
  const up = (e) => {
    if (!pointers.delete(e.pointerId)) return;
    if (pointers.size === 0) onKey(code, false);
  };
  el.addEventListener('pointerdown', (e) => {
    if (e.pointerType === 'mouse' && e.button !== 0) return;
    e.preventDefault();
    if (el.setPointerCapture) {
      try {
        el.setPointerCapture(e.pointerId);
      } catch (_) {
        // a pointer that is already gone: its up follows
      }
    }
    if (pointers.size === 0) onKey(code, true);
    pointers.add(e.pointerId);
  });
  el.addEventListener('pointerup', up);
  el.addEventListener('pointercancel', up);
  el.addEventListener('lostpointercapture', up);
  el.addEventListener('contextmenu', (e) => e.preventDefault());
}
