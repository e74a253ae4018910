// clock.js: a worker that ticks every few milliseconds. A hidden tab gets its timers and
// animation frames slowed to once a second or less; a worker's timers and its messages are
// not, so the page runs the calculator on these ticks while it is hidden.
const TICK_MS = 25;
let timer = null;
self.onmessage = (e) => {
  clearInterval(timer);
  timer = e.data === 'start' ? setInterval(() => self.postMessage(0), TICK_MS) : null;
};
