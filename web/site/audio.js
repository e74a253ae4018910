// audio.js: the calculator's speaker in the page.
//
// The module renders the sound from the link lines' stamps, as the desktop does (its
// sound/renderer.h, through web/sound_exports.h); this plays it. Browsers start sound only
// after a user gesture, so the AudioContext and its worklet (audio-worklet.js) come with the
// first click, touch or key. After each frame's periods, frame() renders as many samples as
// keep the worklet's queue QUEUE_SECONDS long by the audio clock and posts them (with their
// place in the audio clock's samples); the renderer's
// ratio follows the drift between the page's pacing and that clock. The sound button turns it
// on and off (kept in localStorage); off, nothing is stamped or rendered. In turbo it is muted.
//
//   const sound = createSound(module, button);   sound.frame(turbo) after each frame's periods
const QUEUE_SECONDS = 0.03;
const KEY = 'zelkora.sound';

function remembered() {
  try {
    return localStorage.getItem(KEY) !== 'off';
  } catch (_) {
    return true;
  }
}

function remember(on) {
  try {
    localStorage.setItem(KEY, on ? 'on' : 'off');
  } catch (_) {
    // no local storage: the choice lasts as long as the page
  }
}

export function createSound(m, button) {
  let on = remembered();
  let context = null, node = null, written = 0, started = false;

  function show() {
    button.setAttribute('aria-pressed', String(on));
    button.classList.toggle('on', on);
    button.textContent = on ? 'Sound on' : 'Sound off';
  }

  async function begin() {
    if (context || !window.AudioContext) return;
    context = new AudioContext();
    await context.audioWorklet.addModule('audio-worklet.js');
    node = new AudioWorkletNode(context, 'zelkora-speaker', {outputChannelCount: [1]});
    node.connect(context.destination);
    if (on) start();
  }

  function start() {
    if (!context || started) return;
    m._zk_sound_start(context.sampleRate);
    written = Math.round(context.currentTime * context.sampleRate);
    started = true;
    context.resume();
  }

  function stop() {
    if (!started) return;
    m._zk_sound_stop();
    started = false;
  }

  const gesture = () => {
    begin().catch(() => {});
    for (const kind of ['pointerdown', 'keydown']) window.removeEventListener(kind, gesture, true);
  };
  for (const kind of ['pointerdown', 'keydown']) window.addEventListener(kind, gesture, true);

  button.addEventListener('click', () => {
    on = !on;
    remember(on);
    show();
    if (on) start();
    else stop();
    button.blur();
  });
  show();

  return {
    get on() { return on; },
    get playing() { return started; },
    // After each frame's periods.
    frame(turbo) {
      if (!started || context.state !== 'running') return;
      m._zk_sound_pace(turbo ? 0 : 100);
      const rate = context.sampleRate;
      const now = performance.now() / 1000;
      const played = Math.round(context.currentTime * rate);
      // The worklet ran dry (a stalled frame): what it played as silence is rendered and
      // dropped, so that the renderer counts every sample the audio clock took.
      while (written < played) {
        const missed = Math.min(8192, played - written);
        m._zk_sound_render(missed, now);
        written += missed;
      }
      const count = Math.min(8192, Math.round(played + QUEUE_SECONDS * rate - written));
      if (count <= 0) return;
      const at = m._zk_sound_render(count, now);
      const samples = new Float32Array(m.HEAPU8.buffer, at, count).slice();
      node.port.postMessage({at: written, samples}, [samples.buffer]);
      written += count;
    },
  };
}
