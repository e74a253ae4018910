// offline.js: the page as an app that starts with no network. The service worker (sw.js,
// written by the build) keeps the site's files; the ROM a page fetched before the worker ran is
// kept here, in the worker's cache of ROMs, so that the next start finds it too.
const ROMS = 'zelkora-roms';

export function registerWorker(onError) {
  if (!('serviceWorker' in navigator) || location.protocol === 'file:') return;
  navigator.serviceWorker.register('sw.js').catch((e) => onError(e));
}

// Keeps a ROM's response (the page's own fetch) for a start with no network.
export function keepRom(url, response) {
  if (!('caches' in self) || navigator.serviceWorker?.controller) return;  // the worker keeps it
  caches.open(ROMS).then((c) => c.put(url, response)).catch(() => {});
}
