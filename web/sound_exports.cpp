// sound_exports.cpp: the page's speaker, the desktop's renderer (sound/renderer.h) behind a few
// exported C functions. The page renders on its own thread right after each frame's periods,
// as many samples as its AudioWorklet's queue needs by the audio clock, and posts them there.
//
//   first user gesture   zk_sound_start(audioContext.sampleRate)
//   each frame           zk_run(n); zk_sound_pace(turbo ? 0 : 100);
//                        zk_sound_render(k, performance.now() / 1000) -> k floats
//   sound turned off     zk_sound_stop()
#include "web/sound_exports.h"

#include "machine/stamps.h"
#include "sound/renderer.h"

namespace {

// The calculator's time arrives with the frame that renders it: the latency needs to cover only
// an uneven frame (one period more or less), the worklet's queue the audio thread's pulls.
constexpr double LATENCY_SECONDS = 0.020;
// Frames come unevenly (a busy page runs several periods in one): the latency's error is mostly
// that, and the ratio is pulled by at most half a per cent.
constexpr double PULL = 0.005;
constexpr int MOST_SAMPLES = 8192;

sound::Renderer renderer;
float samples[MOST_SAMPLES];

}  // namespace

extern "C" {

void zk_sound_start(int sample_rate) {
  renderer.start(sample_rate, LATENCY_SECONDS, PULL);
  stamps_on(true);
}

void zk_sound_stop() { stamps_on(false); }

void zk_sound_pace(int percent) { renderer.set_pace(percent); }

const float* zk_sound_render(int count, double now) {
  if (count < 0) count = 0;
  if (count > MOST_SAMPLES) count = MOST_SAMPLES;
  renderer.render(samples, count, LineStamps, now);
  return samples;
}

}  // extern "C"
