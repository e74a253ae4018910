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

// The database, made on first use.
export function open() {
  return new Promise((resolve, reject) => {
    if (!('indexedDB' in self) || !self.indexedDB) {
      reject(new Error('this browser keeps no IndexedDB here'));
      return;
    }
    let request;
    try {
      request = indexedDB.open(DB_NAME, DB_VERSION);
    } catch (e) {
      reject(failed('IndexedDB cannot be opened', e));
      return;
    }
    request.onupgradeneeded = () => {
      const db = request.result;
      for (const name of [IMAGES, ROMS]) {
        if (!db.objectStoreNames.contains(name)) db.createObjectStore(name);
      }
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(failed('IndexedDB cannot be opened', request.error));
    request.onblocked = () =>
        reject(new Error('IndexedDB is held by another tab of an older page'));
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
