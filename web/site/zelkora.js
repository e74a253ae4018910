// zelkora.js: the page around the calculator module (calculator.js, calculator.wasm).
//
// The module is the calculator library compiled to WebAssembly with a few C functions in front
// (web/module.h); this page drives it as the desktop window does: keys in (the keypad drawn
// from the desktop's layout, the PC keyboard by the same key table), periods run on the
// browser's animation frames at the calculator's real speed (or as fast as the page can, in
// turbo), the LCD out onto a canvas through the desktop's blur and palette.
//
//   index.html?model=83        that model (82, 83, 85, 86); else the last one used, else 83
//   &rom=roms/own.rom          the ROM from a URL of this site, in place of the free firmware
//
// The RAM image, in the desktop's file format, is kept in the browser (store.js) every few
// seconds and when the page is hidden or goes away, so a reload comes back where it was; it can
// be downloaded and opened again here or on the desktop. A ROM the user chooses is kept there
// too, and never leaves the browser.
//
// window.zelkora, for tests of calculator programs in a browser:
//   ready        a Promise, resolved once the calculator has run a quarter of a second, time
//                enough for the free firmware to start (rejected if it cannot start)
//   press(name)  a script's press (held 50 ms, released 50 ms of emulated time); a Promise
//   lcd()        the LCD as the script's lcd prints it: 64 lines of '#' and '.'
//   model        82, 83, 85 or 86
//   periods      periods (1/120 s each) run since the calculator was powered on
//   run(n)       n periods (1/120 s each) at once, as fast as the browser can
//   turbo        true while the calculator runs as fast as the page can
import createCalculator from './calculator.js';
import {FIRMWARE_NAME, firmwareAbout} from './firmware.js';
import {runHidden} from './background.js';
import * as help from './help.js';
import {attach} from './keyboard.js';
import {createSound} from './audio.js';
import {buildKeypad} from './keypad.js';
import {readLcd} from './lcd_read.js';
import * as links from './links.js';
import {keepRom, registerWorker} from './offline.js';
import * as state from './state.js';
import * as store from './store.js';
import * as transfers from './transfer.js';  // calculator files through the link port

const MODELS = [82, 83, 85, 86];
const DEFAULT_MODEL = 83;
const PERIODS_PER_SECOND = 120;
const LCD_ROWS = 64;
const GLASS = 2;             // LCD pixels of clear glass around the picture
const FACE_ROWS = 68 + 114;  // LCD pixels: the glass and the keypad below it
const KEYPAD_ROWS = 114;     // LCD pixels: the keypad
const MIN_CSS_SCALE = 2.5;   // CSS pixels to an LCD pixel below which the labels do not read
const MIN_TARGET_PX = 24;    // CSS pixels: the least height of a key a finger can hit
const SIDE_GAP = 16;         // CSS pixels between the LCD and the keypad beside it
const BEHIND_PERIODS = 12;   // a page that falls further behind (a busy tab) starts afresh
const TURBO_FRAME_MS = 12;   // of each animation frame, turbo runs the calculator this long
const TURBO_BATCH = 10;      // periods between two looks at the clock in turbo
const SAVE_EVERY_MS = 3000;
const READY_PERIODS = 30;  // the free firmware takes keys after five
const ROM_BYTES = {
  82: 131072,
  83: 262144,
  85: 131072,
  86: 262144
};
const IMAGE_SIZES = {
  82: 33579,
  83: 33580,
  85: 32808,
  86: 131113
};

const $ = (id) => document.getElementById(id);
const els = {
  model: $('model'),
  turbo: $('turbo'),
  speed: $('speed'),
  message: $('message'),
  calculator: $('calculator'),
  glass: $('glass'),
  lcd: $('lcd'),
  keypad: $('keypad'),
  romName: $('rom-name'),
  romButton: $('rom-button'),
  romFile: $('rom-file'),
  firmware: $('firmware'),
  imageSave: $('image-save'),
  imageOpen: $('image-open'),
  imageFile: $('image-file'),
  screenshot: $('screenshot'),
  takeOver: $('take-over'),
  keysMode: $('keys-mode'),
  hint: $('keys-hint'),
  helpButton: $('help-button'),
};

// --- messages ---------------------------------------------------------------------------------
function say(text, error = false) {
  els.message.textContent = text;
  els.message.classList.toggle('error', error);
}

// --- the module -------------------------------------------------------------------------------
let m;  // the module, once loaded
let sound = null;  // the speaker (audio.js), once the module is there
const api = {
  keyCode: (domCode) => m.ccall('zk_key_code', 'number', ['string'], [domCode]),
  tap: (name) => m.ccall('zk_tap', 'number', ['string'], [name]),
  lcdText: () => m.UTF8ToString(m._zk_lcd_text()),
  keypad: () => JSON.parse(m.UTF8ToString(m._zk_keypad())),
  held: () => m.HEAPU8.subarray(m._zk_held(), m._zk_held() + 128),
  image() {
    m._zk_save_image();
    const at = m._zk_image();
    return m.HEAPU8.slice(at, at + m._zk_image_size());
  },
};

// A 32-bit FNV-1a of the ROM, which names the RAM images kept for it.
const romId = state.hash;

// --- the session: one model on one ROM ----------------------------------------------------------
let db = null;       // the browser's store, when it can be had
let session = null;  // { model, pad, imageKey, saved, journalled, owner (null: another tab's) }
let turbo = false;
let pendingTaps = [];  // { number, resolve } of presses under way
let showHeld = () => {};
let scale = {device: 0, css: 0, keypadY: 0, beside: false};

function imageKey(model, id) { return `${model}-${id}`; }

async function fetchRom(url, model, romBytes) {
  let response;
  try {
    response = await fetch(url);
  } catch (e) {
    throw new Error(`${url} cannot be fetched: ${e.message}`);
  }
  if (!response.ok)
    throw new Error(`${url}: the server answered ${response.status} ${response.statusText}`);
  keepRom(url, response.clone());
  const bytes = await unpacked(new Uint8Array(await response.arrayBuffer()));
  if (bytes.length !== romBytes) {
    throw new Error(
        `${url} is ${bytes.length} bytes, but a TI-${model} ROM image is ${romBytes} bytes`);
  }
  return bytes;
}

// A gzip file's contents (the free firmware is served so: 0.26 MB of mostly erased flash in a
// few kB); any other bytes as they are (a server may have unpacked it already).
async function unpacked(bytes) {
  if (bytes[0] !== 0x1f || bytes[1] !== 0x8b || !('DecompressionStream' in self)) return bytes;
  try {
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  } catch (_) {
    return bytes;  // not gzip after all: the size check says what it is
  }
}

// The free firmware of a model, as the page (index.html) asks for it early.
const firmwareUrl = (model) => `roms/ti${model}.rom.gz`;

// The ROM of a model: the URL of rom=, else the user's own, else the free firmware.
async function romFor(model, romBytes, romUrl) {
  if (romUrl) {
    const url = new URL(romUrl, location.href);
    if (url.origin !== location.origin) {
      throw new Error(`rom=${romUrl}: only a ROM of this site (${location.origin}) can be loaded`);
    }
    return {
      bytes: await fetchRom(url.href, model, romBytes),
      name: url.pathname.split('/').pop(),
      own: false
    };
  }
  if (db) {
    try {
      const own = await store.get(db, store.ROMS, String(model));
      if (own && own.length === romBytes) return {bytes: own, name: ownRomName(model), own: true};
    } catch (e) {
      say(`Your ROM could not be read back (${e.message}): the free firmware runs`, true);
    }
  }
  return {
    bytes: await fetchRom(firmwareUrl(model), model, romBytes),
    name: FIRMWARE_NAME,
    own: false,
    free: true
  };
}

// Powers on a model with its ROM and the RAM image kept for it (or `image`, one the user
// opened); a fresh calculator when there is none. The calculator running now is kept first,
// and runs on when the new one cannot start (its ROM cannot be had). Starts asked for while
// one is under way (a quick second choice of model) follow it in turn.
let starting = Promise.resolve();
function start(model, options = {}) {
  const next = starting.then(() => startNow(model, options));
  starting = next.catch(() => {});
  return next;
}

async function startNow(model, {romUrl = null, image = null, owner = undefined}) {
  const rom = await romFor(model, ROM_BYTES[model], romUrl);
  await keep();
  if (session && session.owner) session.owner.release();
  session = null;
  const size = m._zk_power_on(model) && m._zk_image_size();
  m.HEAPU8.set(rom.bytes, m._zk_rom());
  const id = romId(rom.bytes);
  const key = imageKey(model, id);
  if (owner === undefined) owner = await claimState(key);
  const notes = [];
  let kept = image;
  let fromJournal = false;
  if (!kept) {
    kept = journalled(key, model, size, notes, owner !== null);
    fromJournal = kept !== null;
  }
  if (!kept && db) {
    try {
      kept = await store.get(db, store.IMAGES, key);
      const problem = kept ? state.imageProblem(kept, model, size) : '';
      if (problem) {
        notes.push(`The TI-${model}'s kept state is damaged (${problem}): it starts afresh, ` +
                   `and the damaged copy is kept aside as ${key}.damaged`);
        if (owner) await store.put(db, store.IMAGES, `${key}.damaged`, kept);
        kept = null;
      }
    } catch (e) {
      notes.push(`The calculator's state could not be read back (${e.message}): it starts afresh`);
      kept = null;
    }
  }
  const restored = Boolean(kept);
  if (restored) {
    m.HEAPU8.set(kept, m._zk_image());
    m._zk_load_image();
  } else {
    m._zk_cold_start();
  }
  session = {
    model,
    pad: api.keypad(),
    imageKey: key,
    saved: null,
    journalled: fromJournal ? kept : null,
    owner
  };
  if (owner && (image || fromJournal)) {
    await keep();
  } else if (restored) {
    session.saved = kept;
  }
  els.takeOver.hidden = owner !== null;
  if (!owner) {
    notes.push(`The TI-${model} is open in another tab of this browser: this tab runs it ` +
               'without keeping its state');
  }
  if (notes.length) {
    say(notes.join('. '), true);
  } else if (rom.free && !els.message.textContent) {
    say(firmwareAbout(model));
  }
  els.romName.title = rom.free ? firmwareAbout(model) : 'The ROM the calculator runs';
  followUrl(model, romUrl);

  document.title = `Zelkora TI-${model}`;
  els.lcd.setAttribute('aria-label', `The TI-${model}'s display`);
  els.model.value = String(model);
  els.romName.textContent = rom.name;
  els.firmware.hidden = !rom.own;
  els.firmware.title =
      rom.own ? `The TI-${model} runs your ROM; this goes back to Zelkora's free firmware` : '';
  try {
    localStorage.setItem('zelkora.model', String(model));
  } catch (_) {
    // a browser that keeps no local storage: the model is not remembered
  }
  layout(true);
  pace.reset();
}

// --- keeping the state ------------------------------------------------------------------------
function same(a, b) {
  return a !== null && b !== null && a.length === b.length && a.every((x, i) => x === b[i]);
}

// Writes the RAM image to the browser when it changed since the last time.
async function keep() {
  if (!session || !db || !session.owner) return;
  const s = session;
  const bytes = api.image();
  if (same(bytes, s.saved)) return;
  s.saved = bytes;
  try {
    await store.put(db, store.IMAGES, s.imageKey, bytes);
    if (same(bytes, s.journalled)) unjournal(s);
  } catch (e) {
    if (s.saved === bytes) s.saved = null;
    say(`The calculator's state could not be kept in this browser: ${e.message}`, true);
  }
}

// A page that goes away (a reload, a closed tab) cannot wait for IndexedDB, which commits later
// or never; so the image is also written at once to local storage, and the next start takes it
// from there. A save of the same image that reaches IndexedDB drops it again.
const JOURNAL = 'zelkora.unsaved.';

function journal() {
  if (!session || !session.owner) return;
  const bytes = api.image();
  try {
    localStorage.setItem(JOURNAL + session.imageKey, state.journalText(bytes));
    session.journalled = bytes;
  } catch (_) {
    // no local storage, or full: IndexedDB has what it has
  }
}

function unjournal(s) {
  s.journalled = null;
  try {
    localStorage.removeItem(JOURNAL + s.imageKey);
  } catch (_) {
    // nothing kept there
  }
}

// The image journalled for the key when it passes its checks; a damaged one is noted, dropped
// (by the tab that owns the state) and never loaded, so the copy in IndexedDB stays.
function journalled(key, model, size, notes, mine) {
  let text = null;
  try {
    text = localStorage.getItem(JOURNAL + key);
  } catch (_) {
    return null;
  }
  if (text === null) return null;
  let problem;
  try {
    const bytes = state.journalBytes(text);
    problem = state.imageProblem(bytes, model, size);
    if (!problem) return bytes;
  } catch (e) {
    problem = e.message;
  }
  notes.push(`The TI-${model}'s state saved as the page closed is damaged (${problem}): ` +
             'it is ignored, and the state kept before it is used');
  if (mine) {
    try {
      localStorage.removeItem(JOURNAL + key);
    } catch (_) {
      // nothing to drop
    }
  }
  return null;
}

// The tab that runs a model on a ROM keeps its state; another tab on the same runs without.
function claimState(key) {
  return state.claim(key, () => keep(), lostState);
}

function lostState(reason) {
  if (!session) return;
  session.owner = null;
  els.takeOver.hidden = false;
  say(`The TI-${session.model}'s state is no longer kept in this tab: ${reason}`, true);
}

// The URL names the model shown (and the ROM of rom= while it runs).
function followUrl(model, romUrl) {
  const url = new URL(location.href);
  url.searchParams.set('model', String(model));
  if (!romUrl) url.searchParams.delete('rom');
  if (url.href !== location.href) history.replaceState(null, '', url);
}

function ownRomName(model) {
  try {
    return localStorage.getItem(`zelkora.romname.${model}`) || 'your own ROM';
  } catch (_) {
    return 'your own ROM';
  }
}


function download(blob, name) {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(blob);
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 60000);
}

function stamp() {
  const d = new Date();
  const two = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}${two(d.getMonth() + 1)}${two(d.getDate())}-${two(d.getHours())}${
      two(d.getMinutes())}${two(d.getSeconds())}`;
}

// A file larger than any the page opens is refused by its size, before a byte of it is read
// (a file of gigabytes would fill the memory, or fail to read with a message of the browser's).
const LARGEST_FILE = Math.max(...Object.values(ROM_BYTES), ...Object.values(IMAGE_SIZES));

function fileSizeFits(file, as, current) {
  if (file.size <= LARGEST_FILE) return true;
  const what = as === 'image' ? 'not a RAM image' :
      as === 'rom'            ? `but a TI-${current} ROM image is ${ROM_BYTES[current]} bytes` :
                                `neither a RAM image nor a TI-${current} ROM image (${
                                    ROM_BYTES[current]} bytes)`;
  say(`${file.name} is ${file.size} bytes: ${what}`, true);
  return false;
}

// A file the user opened or dropped: a RAM image (whose size gives its model) or a ROM.
async function openFile(file, as) {
  const current = session.model;
  if (!fileSizeFits(file, as, current)) return;
  const bytes = new Uint8Array(await file.arrayBuffer());
  const model = MODELS.find((k) => IMAGE_SIZES[k] === bytes.length);
  if (as === 'any' && !model && bytes.length !== ROM_BYTES[current]) {
    say(`${file.name} is ${bytes.length} bytes: neither a RAM image nor a TI-${
            current} ROM image ` +
            `(${ROM_BYTES[current]} bytes)`,
        true);
    return;
  }
  if (as === 'image' || (as === 'any' && model)) {
    if (!model) {
      const sizes = MODELS.map((k) => `TI-${k} ${IMAGE_SIZES[k]}`).join(', ');
      say(`${file.name} is ${bytes.length} bytes: not a RAM image (${sizes} bytes)`, true);
      return;
    }
    await start(model, {image: bytes});
    say(`Opened the RAM image ${file.name} on the TI-${model}`);
    return;
  }
  if (bytes.length !== ROM_BYTES[current]) {
    const fits = MODELS.filter((k) => ROM_BYTES[k] === bytes.length).map((k) => `TI-${k}`);
    say(`${file.name} is ${bytes.length} bytes, but a TI-${current} ROM image is ${
            ROM_BYTES[current]} bytes` +
            (fits.length ? ` (choose the ${fits.join(' or ')} for it)` : ''),
        true);
    return;
  }
  if (!db) {
    say('This browser keeps nothing here (no IndexedDB), so it cannot hold your ROM', true);
    return;
  }
  await keep();
  await store.put(db, store.ROMS, String(current), bytes);
  try {
    localStorage.setItem(`zelkora.romname.${current}`, file.name);
  } catch (_) {
    // the ROM's name is not remembered
  }
  await start(current);
  say(`The TI-${current} runs ${file.name}, which is kept in this browser only`);
}

// --- the picture ------------------------------------------------------------------------------
const lcdContext = els.lcd.getContext('2d');
const lcdSource = document.createElement('canvas');
const lcdSourceContext = lcdSource.getContext('2d');

// The largest whole scale (the screen's own pixels to an LCD pixel) at which the calculator
// fits the window, the keypad below the LCD or, in a wide and low window (a phone on its
// side), beside it; never below MIN_CSS_SCALE CSS pixels, where the labels stop reading (a
// smaller window scrolls). The keypad is drawn taller where its keys would be lower than a
// finger needs (MIN_TARGET_PX), and scrolls beside the LCD, which stays in view.
function fittingScale(width, pad) {
  const dpr = window.devicePixelRatio || 1;
  const top = els.calculator.getBoundingClientRect().top + window.scrollY + els.hint.offsetHeight + 8;
  const room = {w: document.documentElement.clientWidth - 16, h: window.innerHeight - top - 16};
  const across = width + 2 * GLASS;
  const stacked = Math.min(room.w / across, room.h / FACE_ROWS);
  const side = Math.min((room.w - SIDE_GAP) / (2 * across), room.h / KEYPAD_ROWS);
  const beside = room.w > room.h && side > stacked * 1.1;
  const device =
      Math.max(Math.ceil(MIN_CSS_SCALE * dpr), Math.floor((beside ? side : stacked) * dpr));
  const css = device / dpr;
  const lowest = Math.min(...pad.keys.map((k) => k.h)) / pad.unitsPerPixel;
  return {device, css, keypadY: Math.max(css, MIN_TARGET_PX / lowest), beside};
}

function layout(force = false) {
  if (!session) return;
  const width = m._zk_lcd_width();
  const s = fittingScale(width, session.pad);
  if (!force && s.device === scale.device && s.beside === scale.beside &&
      s.keypadY === scale.keypadY)
    return;
  scale = s;
  els.calculator.classList.toggle('beside', s.beside);
  els.lcd.width = width * s.device;
  els.lcd.height = LCD_ROWS * s.device;
  els.lcd.style.width = `${width * s.css}px`;
  els.lcd.style.height = `${LCD_ROWS * s.css}px`;
  lcdSource.width = width;
  lcdSource.height = LCD_ROWS;
  const clear = m._zk_clear_colour();
  els.glass.style.padding = `${GLASS * s.css}px`;
  els.glass.style.background = `#${clear.toString(16).padStart(6, '0')}`;
  showHeld = buildKeypad(els.keypad, session.pad, s.css,
                         (code, down) => m._zk_key(code, down ? 1 : 0), s.keypadY);
  draw(true);
}

function draw(force = false) {
  if (!m._zk_lcd_update() && !force) return;
  const width = m._zk_lcd_width();
  const at = m._zk_lcd_rgba();
  const pixels = new Uint8ClampedArray(m.HEAPU8.buffer.slice(at, at + width * LCD_ROWS * 4));
  lcdSourceContext.putImageData(new ImageData(pixels, width, LCD_ROWS), 0, 0);
  lcdContext.imageSmoothingEnabled = false;
  lcdContext.drawImage(lcdSource, 0, 0, els.lcd.width, els.lcd.height);
}

// --- running ----------------------------------------------------------------------------------
// Periods run, and the presses they finish.
function run(periods) {
  if (periods > 0) m._zk_run(periods);
  transfers.step();
  if (pendingTaps.length) {
    const done = m._zk_taps_done();
    pendingTaps = pendingTaps.filter((t) => {
      if (t.number > done) return true;
      t.resolve();
      return false;
    });
  }
}

// Real speed: period n is due n/120 s after the count began; a page that falls far behind (a
// tab in the background, a slow machine) begins to count afresh rather than race to catch up.
const pace = {
  owed: 0,
  last: null,
  second: 0,
  measured: false,
  periods: 0,
  reset() {
    this.owed = 0;
    this.last = null;
  },
  frame(now) {
    if (this.last === null) this.last = now;
    let periods = 0;
    if (turbo) {
      const until = performance.now() + TURBO_FRAME_MS;
      do {
        run(TURBO_BATCH);
        periods += TURBO_BATCH;
      } while (performance.now() < until);
      this.owed = 0;
    } else {
      this.owed += (now - this.last) * PERIODS_PER_SECOND / 1000;
      periods = Math.floor(this.owed);
      if (periods > BEHIND_PERIODS) {
        periods = 1;
        this.owed = 0;
      } else {
        this.owed -= periods;
      }
      run(periods);
    }
    this.last = now;
    this.meter(now, periods);
  },
  // The speed, once a second (the first after half of one), in percent of a real calculator's.
  meter(now, periods) {
    this.periods += periods;
    if (!this.second) this.second = now;
    if (now - this.second < (this.measured ? 1000 : 500)) return;
    const percent = this.periods * 100 * 1000 / PERIODS_PER_SECOND / (now - this.second);
    els.speed.textContent = `${Math.round(percent)}%`;
    this.measured = true;
    this.second = now;
    this.periods = 0;
  },
};

let resolveReady, rejectReady;
const ready = new Promise((resolve, reject) => {
  resolveReady = resolve;
  rejectReady = reject;
});
ready.catch(() => {});  // a page that cannot start says why on the page

function frame(now) {
  requestAnimationFrame(frame);
  if (!session || document.hidden) return;
  pace.frame(now);
  if (sound) sound.frame(turbo);
  draw();
  showHeld(api.held());
  if (m._zk_periods() >= READY_PERIODS) resolveReady();
}

// --- the PC keyboard (keyboard.js) -------------------------------------------------------------
const keyboard = attach({
  area: els.calculator,
  running: () => session !== null,
  model: () => session.model,
  keyCode: (domCode) => api.keyCode(domCode),
  pressesKey: (code) => m._zk_presses_key(code) !== 0,
  key: (code, down) => m._zk_key(code, down ? 1 : 0),
  type: (codePoint) => m._zk_type(codePoint),
  tap: (name) => api.tap(name),
  releaseAll: () => m._zk_release_keys(),
}, {onHelp: () => help.open()});

help.init({
  pad: () => session.pad,
  typedKeys: (codePoint) => m.UTF8ToString(m._zk_typed_keys(codePoint)),
  mode: () => keyboard.mode,
  onClose: () => els.calculator.focus({preventScroll: true}),
});
els.helpButton.addEventListener('click', () => session && help.open());
els.keysMode.value = keyboard.mode;
els.keysMode.addEventListener('change', () => {
  keyboard.mode = els.keysMode.value;
  backToCalculator(els.keysMode);
  say(keyboard.mode === 'typed' ? 'Keys go to the calculator as the characters they type' :
                                  'Keys go to the calculator by their place on the keyboard');
});
// The speed, spoken when asked (the status line is a live region).
els.speed.addEventListener('click', () => {
  const percent = els.speed.textContent;
  say(percent.endsWith('%') ? `The calculator runs at ${percent} of a real one's speed` :
                              'The speed is not measured yet');
});

$('help-links').replaceChildren(...[['About Zelkora (README)', links.README], ['Source', links.SOURCE]]
    .map(([text, href]) => Object.assign(document.createElement('a'), {textContent: text, href})));

// A box chosen from with the mouse or a finger gives the keys back to the calculator; one the
// keyboard goes through (Down changes it at once) keeps the focus.
const pointed = new WeakSet();
for (const box of [els.model, els.keysMode]) box.addEventListener('pointerdown', () => pointed.add(box));
function backToCalculator(box) {
  if (pointed.delete(box)) els.calculator.focus({preventScroll: true});
}

// A click or a touch on the calculator gives it the keys again.
els.calculator.addEventListener('pointerdown', () => els.calculator.focus({preventScroll: true}));

// --- the controls -----------------------------------------------------------------------------
function guarded(work) {
  return async (...args) => {
    try {
      await work(...args);
    } catch (e) {
      say(e.message, true);
    }
  };
}

els.model.addEventListener('change', guarded(async () => {
                             const model = Number(els.model.value);
                             say('');
                             await start(model);
                             backToCalculator(els.model);
                           }));

function setTurbo(on) {
  turbo = on;
  els.turbo.setAttribute('aria-pressed', String(on));
  els.turbo.classList.toggle('on', on);
  pace.reset();
}
els.turbo.addEventListener('click', () => setTurbo(!turbo));

els.romButton.addEventListener('click', () => els.romFile.click());
els.romFile.addEventListener('change', guarded(async () => {
                               const file = els.romFile.files[0];
                               els.romFile.value = '';
                               if (file) await openFile(file, 'rom');
                             }));
els.firmware.addEventListener('click', guarded(async () => {
                                await keep();
                                if (db) await store.remove(db, store.ROMS, String(session.model));
                                await start(session.model);
                                say(`The TI-${session.model} runs the free firmware again`);
                              }));

// Another tab keeps this model's state: it saves and lets go, and this tab starts again from
// what it saved.
els.takeOver.addEventListener('click', guarded(async () => {
                                if (!session || session.owner) return;
                                const {model, imageKey: key} = session;
                                say(`Taking the TI-${model} over from the other tab…`);
                                const owner = await state.takeOver(key, () => keep(), lostState);
                                await start(model, {owner});
                                say(`This tab keeps the TI-${model}'s state now`);
                              }));

els.imageSave.addEventListener('click', () => {
  if (!session) return;
  download(new Blob([api.image()], {type: 'application/octet-stream'}), `image.${session.model}`);
});
els.imageOpen.addEventListener('click', () => els.imageFile.click());
els.imageFile.addEventListener('change', guarded(async () => {
                                 const file = els.imageFile.files[0];
                                 els.imageFile.value = '';
                                 if (file) await openFile(file, 'image');
                               }));

els.screenshot.addEventListener('click', () => {
  if (!session) return;
  const model = session.model;
  els.lcd.toBlob((blob) => blob && download(blob, `ti${model}-${stamp()}.png`), 'image/png');
});

document.addEventListener('dragover', (e) => {
  e.preventDefault();
  document.body.classList.add('dropping');
});
document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
document.addEventListener('drop', guarded(async (e) => {
                            e.preventDefault();
                            document.body.classList.remove('dropping');
                            const file = e.dataTransfer && e.dataTransfer.files[0];
                            const all = [...e.dataTransfer.files];
                            if (file && session && !(await transfers.dropped(file, all)))
                              await openFile(file, 'any');
                          }));

window.addEventListener('resize', () => layout());
document.addEventListener('visibilitychange', () => {
  if (!document.hidden || !session) return;
  m._zk_release_keys();
  journal();
  keep();
});
window.addEventListener('pagehide', () => {
  journal();
  keep();
});
setInterval(() => keep(), SAVE_EVERY_MS);

// The LCD's text, for a screen reader (read when asked, not spoken as it changes).
const LCD_TEXT_EVERY_MS = 500;
setInterval(() => {
  if (!session || document.hidden) return;
  const text = readLcd(api.lcdText());
  if ($('lcd-text').textContent !== text) $('lcd-text').textContent = text;
}, LCD_TEXT_EVERY_MS);

// --- the automation object --------------------------------------------------------------------
window.zelkora = {
  ready,
  ...transfers.automation,  // send(bytes, name), receive(name)
  get model() { return session ? session.model : null; },
  get periods() { return session ? m._zk_periods() : 0; },
  async press(name) {
    await ready;
    const number = api.tap(String(name));
    if (number < 0) throw new Error(`the TI-${session.model} has no key ${name}`);
    return new Promise((resolve) => pendingTaps.push({number, resolve}));
  },
  lcd() { return session ? api.lcdText() : ''; },
  run(periods) {
    if (!session) throw new Error('the calculator is not running');
    run(Math.max(0, Math.floor(Number(periods))));
    draw();
  },
  get turbo() { return turbo; },
  set turbo(on) { setTurbo(Boolean(on)); },
};

function localStorageWorks() {
  try {
    localStorage.setItem('zelkora.probe', '1');
    localStorage.removeItem('zelkora.probe');
    return true;
  } catch (_) {
    return false;
  }
}

// --- start ------------------------------------------------------------------------------------
function chosenModel(params) {
  const asked = params.get('model');
  if (asked !== null) {
    if (MODELS.includes(Number(asked))) return Number(asked);
    say(`model=${asked} is not one of ${MODELS.join(', ')}: the TI-${DEFAULT_MODEL} runs`, true);
    return DEFAULT_MODEL;
  }
  let last = null;
  try {
    last = Number(localStorage.getItem('zelkora.model'));
  } catch (_) {
    // no local storage
  }
  return MODELS.includes(last) ? last : DEFAULT_MODEL;
}

async function main() {
  const params = new URLSearchParams(location.search);
  const model = chosenModel(params);
  m = await createCalculator();
  transfers.setup({module: m, say, download, model: () => session && session.model});
  sound = createSound(m, $('sound'));
  try {
    db = await store.open((reason) => {
      db = null;
      say(`The calculator's state is no longer kept: ${reason}; reload the page to keep it again`,
          true);
    });
  } catch (e) {
    say(localStorageWorks() ?
            `IndexedDB cannot be used (${e.message}): the calculator's state is kept only as ` +
                'the page closes, in local storage' :
            `The calculator's state is not kept: ${e.message}`,
        true);
  }
  await start(model, {romUrl: params.get('rom')});
  els.calculator.focus();
  requestAnimationFrame(frame);
  registerWorker((e) => console.info(`The page will not start offline: ${e.message}`));
  runHidden((now) => {
    if (session && document.hidden) pace.frame(now);
  }, (text) => say(text));
}

main().catch((e) => {
  say(`The calculator cannot start: ${e.message}`, true);
  rejectReady(e);
});
