// transfer.js: calculator files in and out of the page, through the calculator's link port.
//
// The module speaks the computer's side of the link protocol to the running calculator
// (web/transfer_exports.h); this page part gives it files and takes files from it:
//   Send…            a file input accepting the calculator files of the four models; each file
//                    chosen (or dropped on the page) is checked by its size before it is read,
//                    then sent, one after another, with the progress in the status line
//   Variables        the calculator's list, asked for as the desktop's -get all asks (TI-83/86),
//                    from which one variable or all of them are downloaded as calculator files;
//                    on the TI-82/85, which send only from their own link menu, a receive of
//                    what the calculator sends next
//
// window.zelkora (through `automation`), for tests of programs in a browser:
//   send(bytes, name)   a Promise, resolved once the calculator took the file (rejected with the
//                       reason it could not)
//   receive(name)       a Promise of the calculator file's bytes; 'all' every variable as a group.
//                       On the TI-82/85 it waits for the calculator to send from its link menu.

const SUFFIX_LETTERS = {
  82: 'nlmypidwzt',
  83: 'nlmyspidcwzt',
  85: 'ncvlmkysdiprwz',
  86: 'ncvlmkysdiprw',
};
// Any calculator's file (another model's is refused with its model named), by suffix or signature.
const CALCULATOR_FILE = /\.(73|8[2356x]|89|9[2x]|v2)[a-z]$/i;
const SIGNATURE = '**TI';
const PROGRESS_EVERY_MS = 200;

let m = null;
let say = () => {};
let download = () => {};
let pending = null;        // {resolve, reject, what} of the transfer under way
let queue = Promise.resolve();
let lastProgress = 0;
const els = {};

const status = () => JSON.parse(m.UTF8ToString(m._zk_transfer_status()));
let currentModel = () => null;

export function accepted() {
  const suffixes = [];
  for (const [model, letters] of Object.entries(SUFFIX_LETTERS))
    for (const letter of letters + 'g') suffixes.push(`.${model}${letter}`);
  return suffixes.join(',');
}

// Whether a file is a calculator file (not a RAM image or a ROM): its suffix, or its first bytes.
export async function isCalculatorFile(file) {
  if (CALCULATOR_FILE.test(file.name)) return true;
  if (file.size < SIGNATURE.length || file.size > m._zk_file_capacity()) return false;
  const head = new Uint8Array(await file.slice(0, SIGNATURE.length).arrayBuffer());
  return String.fromCharCode(...head) === SIGNATURE;
}

// Runs the transfers one after another; each is a function that starts one and returns whether
// it started (a refusal is in the module's status).
function enqueue(start, what) {
  const run = () => new Promise((resolve, reject) => {
    if (!start()) {
      const s = status();
      say(s.message, true);
      reject(new Error(s.message));
      return;
    }
    pending = {resolve, reject, what};
    lastProgress = 0;
    say(status().progress);
  });
  const done = queue.then(run, run);
  queue = done.catch(() => {});
  return done;
}

function sendBytes(bytes, name) {
  return enqueue(() => {
    // A file too long for the buffer is refused by its length alone.
    if (bytes.length <= m._zk_file_capacity()) m.HEAPU8.set(bytes, m._zk_file_buffer());
    return m.ccall('zk_send', 'number', ['number', 'string'], [bytes.length, name]) === 1;
  }, `send ${name}`);
}

// A file the user chose or dropped: refused by its size before a byte of it is read.
async function sendFile(file) {
  const capacity = m._zk_file_capacity();
  if (file.size > capacity) {
    const text = `${file.name} is ${file.size} bytes: larger than any calculator file (${
        capacity} bytes at most)`;
    say(text, true);
    throw new Error(text);
  }
  let bytes;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch (e) {
    const text = `${file.name} cannot be read: ${e.message}`;
    say(text, true);
    throw new Error(text);
  }
  return sendBytes(bytes, file.name);
}

// Several files, in their order (each is read before it joins the queue).
async function sendFiles(files) {
  for (const f of files) await sendFile(f).catch(() => {});
}

function received() {
  const size = m._zk_received_size();
  const at = m._zk_received_bytes();
  return {bytes: m.HEAPU8.slice(at, at + size), name: m.UTF8ToString(m._zk_received_name())};
}

function silent() { return currentModel() === 83 || currentModel() === 86; }

function receive(name) {
  if (!silent()) {
    return enqueue(() => m._zk_receive() === 1, 'receive').then(() => {
      const r = received();
      if (!r.bytes.length) throw new Error('the calculator sent nothing');
      return r;
    });
  }
  return enqueue(() => m.ccall('zk_get', 'number', ['string'], [name]) === 1, `get ${name}`).then(received);
}

// After every run of periods: the transfer's end, and its progress now and then.
export function step() {
  if (!m) return;
  const state = m._zk_transfer_step();
  if (!pending) return;
  if (state === 1) {
    const now = performance.now();
    if (now - lastProgress >= PROGRESS_EVERY_MS) {
      say(status().progress);
      lastProgress = now;
    }
    return;
  }
  const s = status();
  const p = pending;
  pending = null;
  if (s.state === 'done') {
    say(s.warning ? `${s.warning}. ${s.message}` : s.message);
    p.resolve();
  } else {
    // Idle: the calculator was started afresh (another model, an image) under the transfer.
    const text = s.state === 'idle' ? `${p.what}: ended, the calculator was started again` : s.message;
    say(text, true);
    p.reject(new Error(text));
  }
}

// --- the variables panel ----------------------------------------------------------------------
function saveReceived() {
  const r = received();
  download(new Blob([r.bytes], {type: 'application/octet-stream'}), r.name);
}

function showList() {
  const vars = JSON.parse(m.UTF8ToString(m._zk_listed()));
  els.list.replaceChildren();
  for (const v of vars) {
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = v.name;
    button.title = `Download ${v.file} (${v.size} bytes)`;
    button.dataset.name = v.name;
    button.addEventListener('click', () => receive(v.name).then(saveReceived, () => {}));
    item.append(button, ` ${v.size} bytes`);
    els.list.append(item);
  }
  els.all.hidden = vars.length === 0;
}

// The page fits the calculator to the room left: the panel takes some.
function showPanel(on) {
  els.panel.hidden = !on;
  window.dispatchEvent(new Event('resize'));
}

function openPanel() {
  showPanel(els.panel.hidden);
  if (els.panel.hidden) return;
  if (!silent()) {
    els.note.textContent = `The TI-${currentModel()} sends only from its own link menu: ` +
        'press Receive, then send the variable from the calculator.';
    els.list.replaceChildren();
    els.all.hidden = true;
    els.receive.hidden = false;
    return;
  }
  els.note.textContent = '';
  els.receive.hidden = true;
  enqueue(() => m._zk_list() === 1, 'list').then(showList, () => {});
}

function button(text, title) {
  const b = document.createElement('button');
  b.type = 'button';
  b.textContent = text;
  b.title = title;
  return b;
}

// The controls, in the placeholder the page keeps for them.
function buildControls() {
  const place = document.getElementById('transfer-controls');
  if (!place) return;
  els.send = button('Send…', 'Send calculator files (programs, variables, groups) to the calculator');
  els.send.id = 'send-button';
  els.file = document.createElement('input');
  els.file.type = 'file';
  els.file.id = 'send-file';
  els.file.multiple = true;
  els.file.accept = accepted();
  els.file.hidden = true;
  els.vars = button('Variables', 'The calculator\'s variables, to download as calculator files');
  els.vars.id = 'vars-button';
  place.append(els.send, els.file, els.vars);

  els.panel = document.createElement('section');
  els.panel.id = 'variables';
  els.panel.hidden = true;
  els.panel.setAttribute('aria-label', 'The calculator\'s variables');
  els.note = document.createElement('p');
  els.list = document.createElement('ul');
  els.all = button('Download all', 'Every variable as one group file');
  els.all.id = 'vars-all';
  els.receive = button('Receive', 'Receive what the calculator sends from its link menu');
  els.receive.id = 'vars-receive';
  const close = button('Close', 'Close the list');
  els.panel.append(els.note, els.list, els.all, els.receive, close);
  const message = document.getElementById('message');
  message.after(els.panel);

  els.send.addEventListener('click', () => els.file.click());
  els.file.addEventListener('change', () => {
    const files = [...els.file.files];
    els.file.value = '';
    sendFiles(files);
  });
  els.vars.addEventListener('click', openPanel);
  els.all.addEventListener('click', () => receive('all').then(saveReceived, () => {}));
  els.receive.addEventListener('click', () => receive('').then(saveReceived, () => {}));
  close.addEventListener('click', () => showPanel(false));
}

// --- the page's hooks -------------------------------------------------------------------------
// Once the module is loaded: the page's status line, its download, and the model that runs.
export function setup(options) {
  m = options.module;
  say = options.say;
  download = options.download;
  currentModel = options.model;
  buildControls();
}

// Files dropped on the page: true when the first is a calculator file; then every one of them
// that is goes to the link, in order.
export async function dropped(file, files = [file]) {
  if (!m || !(await isCalculatorFile(file))) return false;
  const calculators = [];
  for (const f of files)
    if (await isCalculatorFile(f)) calculators.push(f);
  sendFiles(calculators);
  return true;
}

async function ready() {
  await window.zelkora.ready;
  if (!m) throw new Error('the calculator is not running');
}

export const automation = {
  async send(bytes, name) {
    await ready();
    return sendBytes(bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes), String(name));
  },
  async receive(name) {
    await ready();
    return (await receive(String(name))).bytes;
  },
};
