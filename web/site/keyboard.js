// keyboard.js: the PC keyboard to the calculator, and the keyboard's way around the page.
//
// Keys go to the calculator while it has the focus (the calculator area, which the page focuses
// at start and a click on the calculator focuses again; it says so in its hint), or while
// nothing on the page has it. Elsewhere (a button, the model box, the help) they are the
// browser's and the page's: Enter and Space press a button, F5 reloads. Tab and Shift+Tab
// always move the focus, on every model: the TI-85/86's MORE, which is Tab on the desktop, is
// Page Down here. Keys pressed with Alt, a command key or Ctrl held are the browser's too.
//
// Two ways to read the keyboard, remembered:
//   typed     (the default) a character goes to the key that types it, whatever the layout
//             prints on the PC's key ('+' is ADD, 'A' is ALPHA MATH: view/typed_keys.cpp);
//             keys that print nothing (Enter, the arrows, Backspace, F1...) are read by place;
//             Shift or Ctrl pressed and let go alone is 2nd or ALPHA
//   position  every key by its place on the keyboard, as the desktop reads it (Shift is 2nd,
//             Ctrl ALPHA, the letter keys by their place on a US keyboard)
//
// The keypad's keys are one stop for Tab: the arrow keys, Home and End move among them, and
// Enter or Space presses the key that has the focus (held while held).

const KEY_TAB = 15;  // machine/keypad.h
const STORAGE = 'zelkora.keys';
export const MODES = ['typed', 'position'];

export function savedMode() {
  try {
    const mode = localStorage.getItem(STORAGE);
    return MODES.includes(mode) ? mode : 'typed';
  } catch (_) {
    return 'typed';
  }
}

export function saveMode(mode) {
  try {
    localStorage.setItem(STORAGE, mode);
  } catch (_) {
    // not remembered
  }
}

// The PC keyboard for the page. `calc` holds: running() (a calculator runs), model(),
// keyCode(domCode), pressesKey(code), key(code, down), type(codePoint) (-1 when no key
// types it), tap(name), releaseAll(), and area (the element that takes the keys); `onHelp()`
// opens the help.
export function attach(calc, {onHelp, mode = savedMode()}) {
  const state = {mode, typedDown: new Set(), alone: null};

  const toCalculator = () => {
    const at = document.activeElement;
    return !at || at === document.body || at === calc.area;
  };

  // The PC key code a key is read as by place; 0 for none.
  const placed = (e) => {
    if (e.code === 'PageDown' && calc.model() >= 85) return KEY_TAB;
    if (e.code === 'Tab') return 0;
    const code = calc.keyCode(e.code);
    return code && calc.pressesKey(code) ? code : 0;
  };
  const modifier = (e) => (e.key === 'Shift' ? '2ND' : e.key === 'Control' ? 'ALPHA' : null);

  // The hint says where the keys go.
  const hint = () => document.body.classList.toggle('to-calculator', toCalculator());
  document.addEventListener('focusin', hint);
  document.addEventListener('focusout', () => setTimeout(hint));
  hint();

  window.addEventListener('keydown', (e) => {
    if (!calc.running()) return;
    if (e.key === '?' && !e.ctrlKey && !e.altKey && !e.metaKey && toCalculator()) {
      e.preventDefault();
      onHelp();
      return;
    }
    if (!toCalculator()) return;
    const control = e.code === 'ControlLeft' || e.code === 'ControlRight';
    if (e.altKey || e.metaKey || (e.ctrlKey && !control)) return;
    if (state.mode === 'typed') {
      if (e.isComposing || e.key === 'Dead' || e.key === 'Process') return;
      const alone = modifier(e);
      if (alone) {
        state.alone = e.repeat ? state.alone : alone;
        e.preventDefault();
        return;
      }
      state.alone = null;
      if ([...e.key].length === 1) {
        if (calc.type(e.key.codePointAt(0)) < 0 && !placed(e)) return;  // the browser's
        e.preventDefault();
        state.typedDown.add(e.code);
        return;
      }
    }
    const code = placed(e);
    if (!code) return;
    e.preventDefault();
    if (!e.repeat) calc.key(code, true);
  });

  window.addEventListener('keyup', (e) => {
    if (!calc.running()) return;
    if (state.typedDown.delete(e.code)) {
      e.preventDefault();
      return;
    }
    if (state.mode === 'typed') {
      const alone = modifier(e);
      if (alone) {
        if (state.alone === alone && toCalculator()) calc.tap(alone);
        state.alone = null;
        return;
      }
    }
    const code = placed(e);
    if (!code) return;
    if (toCalculator()) e.preventDefault();  // elsewhere, a Space let go presses a button
    calc.key(code, false);  // a key let go anywhere is let go on the calculator too
  });

  // Releases that happen while another window has the focus never arrive here.
  window.addEventListener('blur', () => {
    state.typedDown.clear();
    if (calc.running()) calc.releaseAll();
  });

  return {
    get mode() { return state.mode; },
    set mode(m) {
      state.mode = MODES.includes(m) ? m : 'typed';
      saveMode(state.mode);
      calc.releaseAll();
    },
  };
}

// The keypad's keys as one stop of Tab (a roving tabindex): the arrows move among them in the
// keypad's rows and columns, Home and End to the first and last, Enter or Space presses.
export function roving(box, keys, onKey) {
  if (box.rovingListeners) box.rovingListeners.abort();  // the keypad of the last layout
  box.rovingListeners = new AbortController();
  const listening = {signal: box.rovingListeners.signal};
  let current = keys.find((k) => k.el.tabIndex === 0) || keys[0];
  for (const k of keys) k.el.tabIndex = k === current ? 0 : -1;
  const centre = (k) => {
    const r = k.el.getBoundingClientRect();
    return {x: r.left + r.width / 2, y: r.top + r.height / 2};
  };
  const move = (to) => {
    if (!to) return;
    current.el.tabIndex = -1;
    current = to;
    to.el.tabIndex = 0;
    to.el.focus();
  };
  // The nearest key in a direction, preferring one in line.
  const nearest = (from, dx, dy) => {
    const a = centre(from);
    let best = null, bestScore = Infinity;
    for (const k of keys) {
      if (k === from) continue;
      const b = centre(k);
      const along = (b.x - a.x) * dx + (b.y - a.y) * dy;
      if (along <= 1) continue;
      const across = Math.abs((b.x - a.x) * dy) + Math.abs((b.y - a.y) * dx);
      const score = along + 3 * across;
      if (score < bestScore) {
        best = k;
        bestScore = score;
      }
    }
    return best;
  };
  const pressed = new Set();
  box.addEventListener('keydown', (e) => {
    const k = keys.find((x) => x.el === e.target);
    if (!k || e.altKey || e.ctrlKey || e.metaKey) return;
    const step = {ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1]}[e.key];
    if (step) {
      move(nearest(k, ...step));
    } else if (e.key === 'Home' || e.key === 'End') {
      move(e.key === 'Home' ? keys[0] : keys[keys.length - 1]);
    } else if (e.key === 'Enter' || e.key === ' ') {
      if (!e.repeat && k.codes.length && !pressed.has(k)) {
        pressed.add(k);
        onKey(k.codes[0], true);
      }
    } else {
      return;
    }
    e.preventDefault();
    e.stopPropagation();
  }, listening);
  box.addEventListener('keyup', (e) => {
    const k = keys.find((x) => x.el === e.target);
    if (!k || (e.key !== 'Enter' && e.key !== ' ') || !pressed.delete(k)) return;
    e.preventDefault();
    e.stopPropagation();
    onKey(k.codes[0], false);
  }, listening);
  box.addEventListener('focusout', (e) => {
    const k = keys.find((x) => x.el === e.target);
    if (k && pressed.delete(k)) onKey(k.codes[0], false);
  }, listening);
  box.addEventListener('focusin', (e) => {
    const k = keys.find((x) => x.el === e.target);
    if (k && k !== current) {
      current.el.tabIndex = -1;
      current = k;
      k.el.tabIndex = 0;
    }
  }, listening);
}
