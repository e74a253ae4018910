// background.js: the calculator in a hidden tab. It runs on at its real speed, paced by a
// worker's clock (clock.js), the LCD left undrawn until the tab shows again. A tab the browser
// froze (or a machine that slept) runs nothing meanwhile; the pace starts counting afresh
// rather than run the time missed at once, and the page says how long the calculator stood.
const STOOD_MS = 2000;  // a gap in the ticks longer than this is said when the tab comes back

// `tick(now)` runs what real time owes; `say(text)` tells the user.
export function runHidden(tick, say) {
  let clock = null;
  try {
    clock = new Worker('clock.js');
  } catch (_) {
    // no workers: a hidden tab runs on the browser's slowed timers
  }
  let last = null, stood = 0;
  const onTick = () => {
    const now = performance.now();
    if (last !== null && now - last > STOOD_MS) stood += now - last;
    last = now;
    tick(now);
  };
  if (clock) clock.onmessage = onTick;
  let fallback = null;
  const change = () => {
    if (document.hidden) {
      last = null;
      stood = 0;
      if (clock) clock.postMessage('start');
      else fallback = setInterval(onTick, 25);
    } else {
      if (clock) clock.postMessage('stop');
      clearInterval(fallback);
      if (stood > STOOD_MS) {
        say(`The browser paused this tab for ${Math.round(stood / 1000)} s: the calculator stood ` +
            'still meanwhile and goes on from there');
      }
      stood = 0;
    }
  };
  document.addEventListener('visibilitychange', change);
  // A tab the browser froze and woke: its time away is not run.
  let frozen = null;
  document.addEventListener('freeze', () => {
    frozen = Date.now();
  });
  document.addEventListener('resume', () => {
    if (frozen !== null) stood += Date.now() - frozen;
    frozen = null;
    last = null;
    if (!document.hidden) change();
  });
}
