// The renderer on its own: a calculator's square waves stamped into a ring a period at a time,
// as the calculator makes them, and the sound read out by a consumer with a clock of its own;
// the spectrum, the latency and the silences checked.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "sound/renderer.h"

namespace {

constexpr int RATE = 48000;
constexpr int BUFFER = 480;
constexpr double PERIOD_T = 50000;  // T-states of one timer period

// A calculator toggling its link lines at `hz` (of its own time), run a period at a time as the
// pacing runs it, and a sound device taking BUFFER samples every BUFFER / RATE of its own
// clock, which runs `device_speed` times real time.
struct Bench {
  std::unique_ptr<StampRing> ring = std::make_unique<StampRing>();
  sound::Renderer renderer;
  double hz = 440;
  bool toggling = true, running = true;
  double speed = 1.0;  // the calculator's pace, 1 = 100 %
  double device_speed = 1.0;
  double now = 0;        // real seconds
  uint64_t calc_t = 0;   // the calculator's frontier
  double next_edge = 0;  // T-states
  bool level = false;
  std::vector<float> out;

  Bench() { renderer.start(RATE, 0.035); }

  // The calculator catches up with real time, a whole period at a time.
  void calculate() {
    while (running && calc_t + PERIOD_T <= now * sound::CALC_HZ * speed + PERIOD_T) {
      const double end = static_cast<double>(calc_t) + PERIOD_T;
      if (!toggling) {
        next_edge = end;
        if (level) ring->push(calc_t, level = false);
      }
      for (; next_edge < end; next_edge += sound::CALC_HZ / (2 * hz)) {
        level = !level;
        ring->push(static_cast<uint64_t>(next_edge), level);
      }
      calc_t = static_cast<uint64_t>(end);
      ring->publish(calc_t);
    }
  }

  // `seconds` of the device's clock.
  void play(double seconds) {
    const int buffers = static_cast<int>(seconds * RATE / BUFFER);
    for (int b = 0; b < buffers; ++b) {
      now += BUFFER / (RATE * device_speed);
      calculate();
      out.resize(out.size() + BUFFER);
      renderer.render(out.data() + out.size() - BUFFER, BUFFER, *ring, now);
    }
  }
};

// The power of x[from, to) at f cycles a sample (Goertzel, Hann-windowed).
double power(const std::vector<float>& x, size_t from, size_t to, double f) {
  const double w = 2 * std::cos(2 * M_PI * f);
  double s1 = 0, s2 = 0;
  const double n = static_cast<double>(to - from);
  for (size_t i = from; i < to; ++i) {
    const double hann = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i - from) / n);
    const double s = x[i] * hann + w * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return s1 * s1 + s2 * s2 - w * s1 * s2;
}

// The strongest line between lo and hi Hz, to 0.05 Hz, in Hz of `rate` samples a second.
double peak(const std::vector<float>& x, size_t from, size_t to, double lo, double hi,
            double rate) {
  double best = 0, at = lo;
  for (double f = lo; f <= hi; f += 0.05) {
    const double p = power(x, from, to, f / rate);
    if (p > best) best = p, at = f;
  }
  return at;
}

// The largest jump from one sample to the next.
float largest_step(const std::vector<float>& x) {
  float step = 0;
  for (size_t i = 1; i < x.size(); ++i) step = std::max(step, std::abs(x[i] - x[i - 1]));
  return step;
}

double energy(const std::vector<float>& x, size_t from, size_t to) {
  double e = 0;
  for (size_t i = from; i < to; ++i) e += static_cast<double>(x[i]) * x[i];
  return e;
}

// The share of x[from, from + RATE / 10)'s energy within 30 Hz of the odd harmonics of f, over a
// spectrum of 10 Hz lines up to the output's band: the square wave's own lines, against the
// aliases that steps placed on whole samples fold back between them.
double odd_share(const std::vector<float>& x, size_t from, double f) {
  const size_t to = from + RATE / 10;
  double all = 0, odd = 0;
  for (double line = 50; line < 0.45 * RATE; line += 10) {
    const double p = power(x, from, to, line / RATE);
    all += p;
    const double k = std::round(line / f);
    if (static_cast<int>(k) % 2 == 1 && std::abs(line - k * f) <= 30) odd += p;
  }
  return odd / all;
}

TEST(Renderer, SquareWaveKeepsItsPitchAndHarmonics) {
  for (double hz : {440.0, 660.0, 880.0, 3520.0}) {
    SCOPED_TRACE(hz);
    Bench b;
    b.hz = hz;
    b.play(1.5);
    const size_t from = RATE / 2, to = RATE * 3 / 2;
    EXPECT_NEAR(peak(b.out, from, to, hz * 0.98, hz * 1.02, RATE), hz, hz * 0.001);
    EXPECT_GT(odd_share(b.out, RATE, hz), 0.995);
    const double latency = b.renderer.latency();
    EXPECT_GE(latency, 0.030);
    EXPECT_LE(latency, 0.060);
    EXPECT_EQ(b.renderer.underruns(), 0u);
  }
}

TEST(Renderer, FirstStepComesAfterTheLatency) {
  Bench b;
  b.play(0.2);
  size_t first = 0;
  while (first < b.out.size() && std::abs(b.out[first]) < 0.01) ++first;
  const double seconds = static_cast<double>(first) / RATE;
  EXPECT_GE(seconds, 0.030);
  EXPECT_LE(seconds, 0.060);
}

// The device's clock a few per cent off the pacing's: the ratio follows it, the latency holds,
// the pitch in the device's samples is the calculator's.
TEST(Renderer, DriftIsAbsorbedWithoutGapsOrJumps) {
  for (double device : {0.97, 1.03}) {
    SCOPED_TRACE(device);
    Bench b;
    b.device_speed = device;
    b.play(4);
    EXPECT_EQ(b.renderer.underruns(), 0u);
    EXPECT_NEAR(b.renderer.correction(), 1 / device - 1, 0.003);
    EXPECT_GE(b.renderer.latency(), 0.025);
    EXPECT_LE(b.renderer.latency(), 0.065);
    // In the device's samples (RATE * device a real second) the calculator's 440 Hz.
    const double rate = RATE * device;
    EXPECT_NEAR(peak(b.out, 3 * RATE, 4 * RATE, 420, 460, rate), 440, 440 * 0.003);
  }
}

// Paused: the sound plays out what was made and dies away, with no sample jumping further than
// the tone's own steps; it plays again when the calculator goes on.
TEST(Renderer, PauseIsSilenceWithoutAClick) {
  Bench b;
  b.play(0.5);
  const float tone_step = largest_step(b.out);
  b.running = false;
  const size_t paused = b.out.size();
  b.play(0.5);
  for (size_t i = paused; i < b.out.size(); ++i)
    ASSERT_LE(std::abs(b.out[i] - b.out[i - 1]), tone_step) << i;
  EXPECT_LT(energy(b.out, b.out.size() - RATE / 4, b.out.size()), 1e-6);
  EXPECT_FALSE(b.renderer.playing());
  b.running = true;
  b.now = 1.0;  // the pacing starts counting afresh
  b.calc_t = b.ring->reached();
  b.play(0.5);
  EXPECT_TRUE(b.renderer.playing());
  EXPECT_GT(energy(b.out, b.out.size() - RATE / 4, b.out.size()), 1.0);
}

// At 200 % the calculator's 440 Hz is heard an octave up: the pitch follows its time. The
// change of pace fades out and in again, with no sample jumping further than the tone's steps.
TEST(Renderer, PitchFollowsThePace) {
  Bench b;
  b.play(1);
  const float tone_step = largest_step(b.out);
  const size_t changed = b.out.size();
  b.renderer.set_pace(200);
  b.speed = 2;
  b.calc_t = static_cast<uint64_t>(b.now * sound::CALC_HZ * 2);  // the pacing counts afresh
  b.next_edge = static_cast<double>(b.calc_t);
  b.ring->publish(b.calc_t);
  b.play(1.5);
  for (size_t i = changed; i < b.out.size(); ++i)
    ASSERT_LE(std::abs(b.out[i] - b.out[i - 1]), tone_step * 1.01) << i;
  const size_t from = b.out.size() - RATE / 2;
  EXPECT_NEAR(peak(b.out, from, b.out.size(), 860, 900, RATE), 880, 880 * 0.002);
  EXPECT_EQ(b.renderer.underruns(), 0u);
}

// Unthrottled the sound is muted and the ring is kept empty; at volume 0 likewise.
TEST(Renderer, UnthrottledAndVolumeZeroAreMuted) {
  for (bool unthrottled : {true, false}) {
    SCOPED_TRACE(unthrottled);
    Bench b;
    b.play(0.5);
    if (unthrottled) {
      b.renderer.set_pace(0);
      b.speed = 20;
    } else {
      b.renderer.set_volume(0);
    }
    b.play(0.5);
    EXPECT_LT(energy(b.out, b.out.size() - RATE / 4, b.out.size()), 1e-6);
    uint64_t t;
    bool level;
    int waiting = 0;
    while (b.ring->peek(&t, &level) && waiting < 100000) b.ring->pop(), ++waiting;
    EXPECT_LT(waiting, 0.1 * b.speed * 2 * 440) << "changes left in the ring";
  }
}

// A ring that is full drops changes, never the level: what gets in is the level at its time.
TEST(StampRing, FullRingKeepsTheLevel) {
  auto ring = std::make_unique<StampRing>();
  for (uint32_t i = 0; i < StampRing::SIZE; ++i) ASSERT_TRUE(ring->push(i, i & 1));
  EXPECT_FALSE(ring->push(StampRing::SIZE, true));
  uint64_t t;
  bool level;
  ASSERT_TRUE(ring->peek(&t, &level));
  EXPECT_EQ(t, 0u);
  EXPECT_FALSE(level);
  ring->pop();
  EXPECT_TRUE(ring->push(StampRing::SIZE + 1, true));
}

}  // namespace
