// state.js: the checks a kept RAM image passes before it is loaded, the journal's format, and
// which tab owns a model's state.
//
// A RAM image has no header and no checksum of its own (machine/state.h): the page checks its
// size and the state trailer after the RAM (interrupt flags 0 or 1, interrupt mode 0 to 2), and
// the journal in local storage carries a hash of its bytes, so that a damaged copy is refused
// and never loaded or written over a good one.
//
// One tab at a time keeps a model's state (a Web Lock named after the image's key): a second tab
// on the same model and ROM runs without keeping anything, and can take the state over; the
// first tab then saves, lets go and says so.

const RAM_BYTES = {82: 32768, 83: 32768, 85: 32768, 86: 131072};
const JOURNAL_FORMAT = 'Z1';

// A 32-bit FNV-1a of bytes, as 8 hex digits.
export function hash(bytes) {
  let h = 0x811c9dc5;
  for (let i = 0; i < bytes.length; ++i) h = Math.imul(h ^ bytes[i], 0x01000193);
  return (h >>> 0).toString(16).padStart(8, '0');
}

// Why `bytes` cannot be the model's RAM image of `size` bytes; '' when they can.
export function imageProblem(bytes, model, size) {
  if (!(bytes instanceof Uint8Array)) return 'it is not bytes';
  if (bytes.length !== size) return `it is ${bytes.length} bytes, not ${size}`;
  const t = RAM_BYTES[model];
  const [iff1, iff2, halted, im] = bytes.subarray(t + 24, t + 28);
  if (iff1 > 1 || iff2 > 1 || halted > 1 || im > 2) return 'its processor state is not one a Z80 has';
  return '';
}

function base64(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000)
    text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

export function journalText(bytes) { return `${JOURNAL_FORMAT}:${hash(bytes)}:${base64(bytes)}`; }

// The bytes of a journal entry; throws an Error saying what is wrong with a damaged one.
export function journalBytes(text) {
  const [format, sum, data] = text.split(':');
  if (format !== JOURNAL_FORMAT || data === undefined) throw new Error('it is not in the page\'s format');
  let bytes;
  try {
    bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
  } catch (_) {
    throw new Error('its bytes are damaged');
  }
  if (hash(bytes) !== sum) throw new Error('its bytes do not match their hash');
  return bytes;
}

// --- one tab owns a model's state ---------------------------------------------------------------
const channel = 'BroadcastChannel' in self ? new BroadcastChannel('zelkora.owner') : null;
const owned = new Map();  // key -> {release, onLost}

if (channel) {
  channel.onmessage = async (e) => {
    const mine = e.data && e.data.release && owned.get(e.data.release);
    if (mine) await mine.giveUp('another tab took this calculator\'s state over');
  };
}

// The lock of a key, when no other tab holds it: {release()}; null when one does.
// `onLost(reason)` is called when another tab takes it over (after `beforeLoss()`, the last save).
export function claim(key, beforeLoss, onLost, {wait = false} = {}) {
  if (!navigator.locks) return Promise.resolve({release() {}});
  return new Promise((resolve) => {
    navigator.locks.request(`zelkora.${key}`, wait ? {} : {ifAvailable: true}, (lock) => {
      if (!lock) {
        resolve(null);
        return undefined;
      }
      return new Promise((letGo) => {
        const entry = {
          release() {
            owned.delete(key);
            letGo();
          },
          async giveUp(reason) {
            try {
              await beforeLoss();
            } finally {
              entry.release();
              onLost(reason);
            }
          },
        };
        owned.set(key, entry);
        resolve(entry);
      });
    }).catch(() => resolve(null));
  });
}

// Asks the tab that holds the key to save and let go, and waits for the lock.
export function takeOver(key, beforeLoss, onLost) {
  if (channel) channel.postMessage({release: key});
  return claim(key, beforeLoss, onLost, {wait: true});
}
