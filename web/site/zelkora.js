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
//   run(n)       n periods (1/120 s each) at once, as fast as the browser can
//   turbo        true while the calculator runs as fast as the page can
import createCalculator from './calculator.js';
import {createSound} from './audio.js';
import {buildKeypad} from './keypad.js';
import * as store from './store.js';

const MODELS = [82, 83, 85, 86];
const DEFAULT_MODEL = 83;
const PERIODS_PER_SECOND = 120;
const LCD_ROWS = 64;
const GLASS = 2;             // LCD pixels of clear glass around the picture
const FACE_ROWS = 68 + 114;  // LCD pixels: the glass and the keypad below it
const MIN_KEYPAD_SCALE = 3;  // screen pixels to an LCD pixel below which the labels do not read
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
function romId(bytes) {
  let h = 0x811c9dc5;
  for (let i = 0; i < bytes.length; ++i) h = Math.imul(h ^ bytes[i], 0x01000193);
  return (h >>> 0).toString(16).padStart(8, '0');
}

// --- the session: one model on one ROM ----------------------------------------------------------
let db = null;       // the browser's store, when it can be had
let session = null;  // { model, pad, imageKey, saved, journalled }
let turbo = false;
let pendingTaps = [];  // { number, resolve } of presses under way
let showHeld = () => {};
let scale = {device: 0, css: 0};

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
  const bytes = new Uint8Array(await response.arrayBuffer());
  if (bytes.length !== romBytes) {
    throw new Error(
        `${url} is ${bytes.length} bytes, but a TI-${model} ROM image is ${romBytes} bytes`);
  }
  return bytes;
}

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
      if (own && own.length === romBytes) return {bytes: own, name: 'your own ROM', own: true};
    } catch (e) {
      say(`Your ROM could not be read back (${e.message}): the free firmware runs`, true);
    }
  }
  return {
    bytes: await fetchRom(`roms/ti${model}.rom`, model, romBytes),
    name: 'the free firmware',
    own: false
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

async function startNow(model, {romUrl = null, image = null}) {
  const rom = await romFor(model, ROM_BYTES[model], romUrl);
  await keep();
  session = null;
  m._zk_power_on(model);
  m.HEAPU8.set(rom.bytes, m._zk_rom());
  const id = romId(rom.bytes);
  const key = imageKey(model, id);
  let kept = image || journalled(key);
  const fromJournal = !image && kept !== null;
  if (!kept && db) {
    try {
      kept = await store.get(db, store.IMAGES, key);
    } catch (e) {
      say(`The calculator's state could not be read back (${e.message}): it starts afresh`, true);
    }
  }
  const restored = kept && kept.length === m._zk_image_size();
  if (restored) {
    m.HEAPU8.set(kept, m._zk_image());
    m._zk_load_image();
  } else {
    m._zk_cold_start();
  }
  session =
      {model, pad: api.keypad(), imageKey: key, saved: null, journalled: fromJournal ? kept : null};
  if (image || fromJournal) {
    await keep();
  } else if (restored) {
    session.saved = kept;
  }

  document.title = `Zelkora TI-${model}`;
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
  if (!session || !db) return;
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
  if (!session) return;
  const bytes = api.image();
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000)
    text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  try {
    localStorage.setItem(JOURNAL + session.imageKey, btoa(text));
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

function journalled(key) {
  try {
    const text = localStorage.getItem(JOURNAL + key);
    return text === null ? null : Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  } catch (_) {
    return null;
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

// A file the user opened or dropped: a RAM image (whose size gives its model) or a ROM.
async function openFile(file, as) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const model = MODELS.find((k) => IMAGE_SIZES[k] === bytes.length);
  const current = session.model;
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
  await start(current);
  say(`The TI-${current} runs ${file.name}, which is kept in this browser only`);
}

// --- the picture ------------------------------------------------------------------------------
const lcdContext = els.lcd.getContext('2d');
const lcdSource = document.createElement('canvas');
const lcdSourceContext = lcdSource.getContext('2d');

// The largest whole scale (the screen's own pixels to an LCD pixel) at which the calculator
// fits the window, but never so small that the labels do not read (a smaller window scrolls).
function fittingScale(width) {
  const dpr = window.devicePixelRatio || 1;
  const bar = $('bar').offsetHeight + els.message.offsetHeight;
  const room = {w: document.documentElement.clientWidth - 16, h: window.innerHeight - bar - 16};
  const fits = Math.floor(Math.min(room.w / (width + 2 * GLASS), room.h / FACE_ROWS) * dpr);
  const device = Math.max(MIN_KEYPAD_SCALE, fits);
  return {device, css: device / dpr};
}

function layout(force = false) {
  if (!session) return;
  const width = m._zk_lcd_width();
  const s = fittingScale(width);
  if (!force && s.device === scale.device) return;
  scale = s;
  els.lcd.width = width * s.device;
  els.lcd.height = LCD_ROWS * s.device;
  els.lcd.style.width = `${width * s.css}px`;
  els.lcd.style.height = `${LCD_ROWS * s.css}px`;
  lcdSource.width = width;
  lcdSource.height = LCD_ROWS;
  const clear = m._zk_clear_colour();
  els.glass.style.padding = `${GLASS * s.css}px`;
  els.glass.style.background = `#${clear.toString(16).padStart(6, '0')}`;
  showHeld =
      buildKeypad(els.keypad, session.pad, s.css, (code, down) => m._zk_key(code, down ? 1 : 0));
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
  // The speed, once a second, in percent of a real calculator's.
  meter(now, periods) {
    this.periods += periods;
    if (now - this.second < 1000) return;
    if (this.second) {
      const percent = this.periods * 100 * 1000 / PERIODS_PER_SECOND / (now - this.second);
      els.speed.textContent = `${Math.round(percent)}%`;
    }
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

// --- the PC keyboard --------------------------------------------------------------------------
// Keys pressed with Alt, a command key or Ctrl held are the browser's (Ctrl alone is ALPHA);
// so are the keys that press no calculator key.
function keyOf(e) {
  if (e.target.closest && e.target.closest('input, select, textarea')) return 0;
  const code = api.keyCode(e.code);
  if (!code || !m._zk_presses_key(code)) return 0;
  return code;
}

window.addEventListener('keydown', (e) => {
  if (!session) return;
  const control = e.code === 'ControlLeft' || e.code === 'ControlRight';
  if (e.altKey || e.metaKey || (e.ctrlKey && !control)) return;
  const code = keyOf(e);
  if (!code) return;
  e.preventDefault();
  if (!e.repeat) m._zk_key(code, 1);
});
window.addEventListener('keyup', (e) => {
  if (!session) return;
  const code = keyOf(e);
  if (!code) return;
  e.preventDefault();
  m._zk_key(code, 0);
});
// Releases that happen while another window has the focus never arrive here.
window.addEventListener('blur', () => session && m._zk_release_keys());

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
                             els.model.blur();
                             const url = new URL(location.href);
                             url.searchParams.set('model', String(model));
                             url.searchParams.delete('rom');
                             history.replaceState(null, '', url);
                             say('');
                             await start(model);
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
                            if (file && session) await openFile(file, 'any');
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

// --- the automation object --------------------------------------------------------------------
window.zelkora = {
  ready,
  get model() { return session ? session.model : null; },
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
  sound = createSound(m, $('sound'));
  try {
    db = await store.open();
  } catch (e) {
    say(`The calculator's state is not kept: ${e.message}`, true);
  }
  await start(model, {romUrl: params.get('rom')});
  els.calculator.focus();
  requestAnimationFrame(frame);
}

main().catch((e) => {
  say(`The calculator cannot start: ${e.message}`, true);
  rejectReady(e);
});
