// renderer.cpp: band-limited steps from the stamps, the resampling ratio that holds the
// latency, and the cone's high-pass.
//
// A step of the level is the sum of its slopes: a windowed sinc (Blackman, cut at 0.45 of the
// sample rate) of TAPS samples, one table row per sub-sample phase, each row summing to exactly
// 1 so that a held level is a held level. The slopes go into pending_ and are summed into the
// output as it is made; the sum leaks a little each sample, which is the first-order high-pass
// of the cone (20 Hz): a held level dies away, a change is a click, a square wave keeps its
// shape and its harmonics. The output is TAPS / 2 samples behind P.
#include "sound/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sound {

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double CUTOFF = 0.45;         // of the sample rate
constexpr double CONE_HZ = 20.0;        // the high-pass
constexpr float AMPLITUDE = 0.5f;       // a step from low to high
constexpr double GAIN_SECONDS = 0.002;  // the gain's time constant (mute, volume)
constexpr float SILENT = 1e-4f;         // a gain below this is muted

// The ratio: the calculator runs on the pacing's clock, the device takes samples on its own
// (SDL's disk driver, which sleeps a whole number of milliseconds per buffer, 1 to 2 % slow; a
// sound card a hair off). A least-squares line through the samples taken against the pacing's
// clock at each call (forgetting over FIT_SECONDS) gives the device's real rate within a
// tenth of a second, and the ratio plays the calculator's time at that rate. The latency held
// is the mean (over SMOOTH_SECONDS: the calculator's time arrives a period, 8.3 ms at 100 %,
// at a time) SMOOTH_SECONDS after the sound began; a small pull (KP, relative to the latency
// asked, at most the front end's `pull`) keeps it there against what the line misses. Nothing corrects the ratio
// by more than MOST.
constexpr double FIT_SECONDS = 2.0;
constexpr double SMOOTH_SECONDS = 0.25;
constexpr double KP = 0.05, MOST = 0.08;
constexpr double RESYNC = 4.0;  // latencies too many buffered: fade out and start afresh

}  // namespace

void Renderer::start(int sample_rate, double latency, double pull) {
  rate_ = sample_rate > 0 ? sample_rate : 48000;
  latency_ = latency > 0 ? latency : 0.035;
  pull_ = std::clamp(pull, 0.0, MOST);
  for (int p = 0; p <= PHASES; ++p) {
    const double f = static_cast<double>(p) / PHASES;
    double sum = 0;
    double row[TAPS];
    for (int j = 0; j < TAPS; ++j) {
      const double t = j - f - TAPS / 2.0 + 1;  // samples from the step's centre
      const double x = 2 * CUTOFF * t;
      const double sinc = x == 0 ? 1.0 : std::sin(PI * x) / (PI * x);
      const double w = t / (TAPS / 2.0 + 1);  // -1..1 across the window
      const double blackman = 0.42 + 0.5 * std::cos(PI * w) + 0.08 * std::cos(2 * PI * w);
      row[j] = sinc * blackman;
      sum += row[j];
    }
    for (int j = 0; j < TAPS; ++j) kernel_[p][j] = static_cast<float>(row[j] / sum);
  }
  std::memset(pending_, 0, sizeof pending_);
  settle_ = static_cast<float>(std::exp(-2 * PI * CONE_HZ / rate_));
  gain_step_ = static_cast<float>(1 - std::exp(-1.0 / (GAIN_SECONDS * rate_)));
  pace_seen_ = -1;
  fresh_ = true;
  playing_ = resync_ = level_ = false;
  position_ = 0;
  cone_ = gain_ = 0;
  correction_ = latency_now_ = mean_ = 0;
  held_ = -1;
  fit_ = {};
  device_rate_ = rate_;
  underruns_ = 0;
}

// The device's rate: the line through (the pacing's clock, samples taken), its sums kept
// about the newest point so that they stay small however long it runs.
void Renderer::clock(double now) {
  if (now < 0) return;
  if (fit_.w == 0) {
    last_now_ = now;
    taken_ = 0;
  }
  const double dx = now - last_now_, dy = taken_;
  const double keep = std::exp(-std::max(0.0, dx) / FIT_SECONDS);
  // Moved so that the new point is at (0, 0), then forgotten a little, then the point.
  const double w = fit_.w, x = fit_.x - w * dx, y = fit_.y - w * dy;
  const double xx = fit_.xx - 2 * dx * fit_.x + w * dx * dx;
  const double xy = fit_.xy - dx * fit_.y - dy * fit_.x + w * dx * dy;
  fit_ = {w * keep + 1, x * keep, y * keep, xx * keep, xy * keep};
  last_now_ = now;
  taken_ = 0;
  const double det = fit_.w * fit_.xx - fit_.x * fit_.x;
  if (fit_.w >= 4 && det > 0) {
    const double slope = (fit_.w * fit_.xy - fit_.x * fit_.y) / det;
    if (slope > rate_ * (1 - MOST) && slope < rate_ * (1 + MOST)) device_rate_ = slope;
  }
}

void Renderer::render(float* out, int n, StampRing& ring, double now) {
  clock(now);
  taken_ += n;
  while (n > 0) {
    const int k = std::min(n, BLOCK);
    block(out, k, ring);
    out += k;
    n -= k;
  }
}

// A step of delta at x samples from the block's start (0 <= x < BLOCK).
void Renderer::step(double x, float delta) {
  int i = static_cast<int>(x);
  int phase = static_cast<int>(std::lround((x - i) * PHASES));
  if (phase == PHASES) {
    phase = 0;
    ++i;
  }
  const float* k = kernel_[phase];
  float* p = pending_ + i;
  for (int j = 0; j < TAPS; ++j) p[j] += delta * k[j];
}

// P moves to `position` without playing what lies before it; the level follows the changes.
void Renderer::skip_to(double position, StampRing& ring) {
  uint64_t t;
  bool level;
  while (ring.peek(&t, &level) && static_cast<double>(t) < position) {
    ring.pop();
    level_ = level;
  }
  if (position > position_) position_ = position;
}

void Renderer::block(float* out, int n, StampRing& ring) {
  const int pace = pace_.load(std::memory_order_relaxed);
  const float volume = std::clamp(volume_.load(std::memory_order_relaxed), 0.0f, 1.0f);
  if (pace != pace_seen_) {  // a new pace: fade out and hold the latency at the new speed
    if (pace_seen_ >= 0) resync_ = true;
    pace_seen_ = pace;
    tstates_per_second_ = CALC_HZ * std::max(pace, 1) / 100.0;
  }
  const double frontier = static_cast<double>(ring.reached());
  const double wanted = latency_ * tstates_per_second_;  // the latency, in T-states
  if (fresh_) {
    position_ = frontier;
    fresh_ = false;
  }
  const bool mute = pace <= 0 || volume <= 0 || resync_;
  const float target = mute ? 0.0f : volume;

  int advance = 0;
  double ratio = 0;  // T-states a sample
  if (mute && gain_ < SILENT) {
    // Silent: keep up with the calculator, P the latency behind it, and play nothing; the
    // sound begins afresh (its latency held found again) when it is heard again.
    skip_to(frontier - wanted, ring);
    resync_ = false;
    playing_ = false;
  } else {
    const double buffered = frontier - position_;
    if (!playing_ && buffered >= wanted) {
      playing_ = true;
      played_ = 0;
      mean_ = 0;
      held_ = -1;
      blocks_ = 0;
    }
    if (playing_) {
      const double dt = static_cast<double>(n) / rate_;
      // The plain mean over the first SMOOTH_SECONDS (the latency to hold), then a running one.
      ++blocks_;
      mean_ +=
          (buffered - mean_) * (held_ < 0 ? 1.0 / blocks_ : std::min(1.0, dt / SMOOTH_SECONDS));
      double pull = 0;
      if (played_ / rate_ >= SMOOTH_SECONDS) {
        if (held_ < 0) held_ = mean_;
        pull = std::clamp(KP * (mean_ - held_) / wanted, -pull_, pull_);
        if (buffered > held_ + RESYNC * wanted) resync_ = true;
      }
      correction_ = std::clamp((1 + pull) * rate_ / device_rate_ - 1, -MOST, MOST);
      played_ += n;
      advance = n;
    }
  }
  if (advance > 0) {
    ratio = tstates_per_second_ / rate_ * (1 + correction_);
    if (position_ + advance * ratio > frontier) {  // the calculator has not got this far
      advance = std::max(0, static_cast<int>((frontier - position_) / ratio));
      playing_ = false;
      ++underruns_;
    }
  }

  // The changes this block covers, each a step at its place between two samples.
  const double end = position_ + advance * ratio;
  uint64_t t;
  bool level;
  while (advance > 0 && ring.peek(&t, &level) && static_cast<double>(t) < end) {
    ring.pop();
    if (level == level_) continue;
    level_ = level;
    const double x = std::clamp((static_cast<double>(t) - position_) / ratio, 0.0, advance - 0.5);
    step(x, level ? AMPLITUDE : -AMPLITUDE);
  }
  if (advance > 0) position_ = end;

  for (int i = 0; i < n; ++i) {
    cone_ = cone_ * settle_ + pending_[i];
    gain_ += (target - gain_) * gain_step_;
    out[i] = cone_ * gain_;
  }
  std::memmove(pending_, pending_ + n, TAPS * sizeof(float));
  std::memset(pending_ + TAPS, 0, n * sizeof(float));
  latency_now_ = (frontier - position_) / tstates_per_second_;
}

}  // namespace sound
