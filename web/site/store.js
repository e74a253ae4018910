// store.js: what the page keeps in the browser (IndexedDB), and nowhere else.
//
//   images  RAM images, by model and ROM ("83-1a2b3c4d"): the calculator as it was left
//   roms    the ROM the user chose for a model ("83"), in place of the free firmware
//
// Every function returns a Promise; one that cannot reach the database rejects with an Error
// whose message a user can read.

const DB_NAME = 'zelkora';
const DB_VERSION = 1;
export const IMAGES = 'images';
export const ROMS = 'roms';

function failed(what, error) {
  return new Error(`${what}: ${error && error.message ? error.message : 'IndexedDB failed'}`);
}

const OPEN_TIMEOUT_MS = 4000;

// The database, made on first use. A database that does not open within a few seconds (held by
// a tab of another version of the page) counts as none. `onLost(message)` is called when the
// connection is closed later: another version of the page asks for the database, and gets it.
export function open(onLost = () => {}, timeoutMs = OPEN_TIMEOUT_MS) {
  return new Promise((resolve, reject) => {
    let settled = false;
    const timer = setTimeout(() => fail(new Error(
        'IndexedDB did not open in time (another tab of the page may hold it)')), timeoutMs);
    function fail(error) {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      reject(error);
    }
    if (!('indexedDB' in self) || !self.indexedDB) {
      fail(new Error('this browser keeps no IndexedDB here'));
      return;
    }
    let request;
    try {
      request = indexedDB.open(DB_NAME, DB_VERSION);
    } catch (e) {
      fail(failed('IndexedDB cannot be opened', e));
      return;
    }
    request.onupgradeneeded = () => {
      const db = request.result;
      for (const name of [IMAGES, ROMS]) {
        if (!db.objectStoreNames.contains(name)) db.createObjectStore(name);
      }
    };
    request.onsuccess = () => {
      const db = request.result;
      if (settled) {  // too late: the page runs without it
        db.close();
        return;
      }
      settled = true;
      clearTimeout(timer);
      db.onversionchange = () => {
        db.close();
        onLost('another version of the page asked for the database in another tab');
      };
      db.onclose = () => onLost('the browser closed the database');
      resolve(db);
    };
    request.onerror = () => fail(failed('IndexedDB cannot be opened', request.error));
    // Blocked: a page in another tab holds the database at an older version; it closes it on
    // `versionchange`, or the timeout says why nothing happens.
    request.onblocked = () => {};
  });
}

function transact(db, store, mode, work) {
  return new Promise((resolve, reject) => {
    let tx;
    try {
      tx = db.transaction(store, mode);
    } catch (e) {
      reject(failed(`IndexedDB (${store})`, e));
      return;
    }
    const request = work(tx.objectStore(store));
    tx.oncomplete = () => resolve(request.result);
    tx.onerror = () => reject(failed(`IndexedDB (${store})`, tx.error));
    tx.onabort = () => reject(failed(`IndexedDB (${store})`, tx.error));
  });
}

// The bytes kept under the key, as a Uint8Array; undefined when there are none.
export async function get(db, store, key) {
  const value = await transact(db, store, 'readonly', (s) => s.get(key));
  return value instanceof ArrayBuffer ? new Uint8Array(value) :
      value instanceof Uint8Array     ? value :
                                        undefined;
}

export function put(db, store, key, bytes) {
  return transact(db, store, 'readwrite', (s) => s.put(bytes.slice().buffer, key));
}

export function remove(db, store, key) {
  return transact(db, store, 'readwrite', (s) => s.delete(key));
}
