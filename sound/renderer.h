// renderer.h: the speaker's sound, made from the link lines' stamped changes.
//
// Owns the play position in the calculator's time, the resampling ratio and its correction,
// the band-limited steps waiting to be heard, the high-pass of the speaker cone and the gain.
// Offers Renderer: start (the output's sample rate and the latency to hold), render (the next
// samples, from a StampRing), and the pace and volume a front end sets from another thread.
// Calls nothing but the ring (machine/stamps.h): no platform, no allocation, no lock, so a
// sound callback (SDL on the desktop, the page's AudioWorklet feed) runs it as it is.
//
//   ring: changes (t, level) ... frontier F          the calculator, in bursts of periods
//   play position P = F - latency, moving r T-states a sample, r = rate / fs * (1 + c)
//   each change between two samples -> a band-limited step at its exact sub-sample place
//   -> the cone's high-pass (a held level fades: a click per change) -> gain -> out
//
// c follows the device's clock, measured against the pacing's, and keeps the latency
// where it was when the sound began (the latency asked, and up to a period and a block more,
// as the calculator's time arrives): the device's clock and the calculator's pacing never
// quite agree, and a buffer that runs low or high is corrected by a slight change of r, never
// by a gap or a jump. When the calculator stops (paused, the debugger, a hidden page) the
// position catches up with it and holds there: the level stays, the cone settles, silence; it
// plays again once the latency is back. Unthrottled (pace 0), or at volume 0, it is muted and
// keeps up with the calculator without playing.
#pragma once

#include <atomic>
#include <cstdint>

#include "machine/stamps.h"

namespace sound {

constexpr double CALC_HZ = 6'000'000.0;  // T-states a second at a real calculator's speed

class Renderer {
 public:
  static constexpr int BLOCK = 1024;  // samples rendered at a time; longer calls are cut
  static constexpr int TAPS = 16;     // the band-limited step's length, in samples
  static constexpr int PHASES = 64;   // its sub-sample positions

  // From the start: nothing buffered, the level low, silence. latency in seconds; pull, the
  // most the ratio may change to bring the latency back to the one held (0.02: the desktop's
  // calculator publishes its time every period; a page, whose frames come unevenly against a
  // latency hardly longer than one, wants less).
  void start(int sample_rate, double latency, double pull = 0.02);
  // Any thread: the pace the calculator is held to in percent (0: unthrottled, muted), and the
  // volume from 0 (muted) to 1.
  void set_pace(int percent) { pace_.store(percent, std::memory_order_relaxed); }
  void set_volume(float v) { volume_.store(v, std::memory_order_relaxed); }
  float volume() const { return volume_.load(std::memory_order_relaxed); }

  // The next n samples, from -1 to 1; now: the pacing's clock in seconds at this call (how fast
  // the device takes samples is measured against it), negative where there is none.
  void render(float* out, int n, StampRing& ring, double now);

  // What the last block saw.
  double latency() const { return latency_now_; }  // seconds between the frontier and P
  double correction() const { return correction_; }
  bool playing() const { return playing_; }
  uint64_t underruns() const { return underruns_; }

 private:
  void block(float* out, int n, StampRing& ring);
  void clock(double now);
  void step(double x, float delta);
  void skip_to(double position, StampRing& ring);

  int rate_ = 48000;
  double latency_ = 0.035;
  double pull_ = 0.02;
  float kernel_[PHASES + 1][TAPS] = {};
  float pending_[BLOCK + TAPS] = {};  // the steps' slopes, from the next sample on
  float settle_ = 0.997f;             // the high-pass: each sample keeps this much
  float gain_step_ = 0.01f;

  std::atomic<int> pace_{100};
  std::atomic<float> volume_{1.0f};
  int pace_seen_ = -1;
  double tstates_per_second_ = CALC_HZ;

  bool fresh_ = true;     // P not yet placed
  bool playing_ = false;  // P moves; else it waits for the latency to fill
  bool resync_ = false;   // fading out, then P placed afresh
  double position_ = 0;   // P, in T-states
  bool level_ = false;
  float cone_ = 0;  // the output before the gain
  float gain_ = 0;
  // Since the sound began to play: samples played, the latency smoothed and the one held
  // (T-states; -1 before it is known).
  double played_ = 0, mean_ = 0, held_ = -1;
  int blocks_ = 0;
  // The device's clock: the line through the samples taken against the pacing's clock
  // (weighted sums about the newest point), and its slope, samples a second.
  struct Fit {
    double w, x, y, xx, xy;
  } fit_ = {};
  double last_now_ = 0, taken_ = 0, device_rate_ = 48000;
  double correction_ = 0, latency_now_ = 0;
  uint64_t underruns_ = 0;
};

}  // namespace sound
