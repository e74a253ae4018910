// bench_sound: what the speaker costs.
//
//   bench_sound [rounds]     default 15 rounds of each
//
// The calculator's thread: a TI-83 toggling its link lines in a counted loop (about 900 Hz, 15
// changes a period) and as fast as it can (a change every 21 T-states, some 2,400 a period),
// run 600 periods with the stamps on and off, alternated, medians: the cost of a period and
// of a change. The sound callback: 480 samples (10 ms at 48 kHz) rendered from those two
// trains, medians: the cost of a callback and its share of the 10 ms it plays.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/clock.h"
#include "core/z80.h"
#include "machine/hardware.h"
#include "machine/link.h"
#include "machine/stamps.h"
#include "sound/renderer.h"

namespace {

constexpr int PERIODS = 600;

// ld a,3 / out (0),a / xor a / out (0),a / jr back: a change every 21 T-states; or the same
// with a delay of `n` steps of a djnz loop after each out (13 T-states a step).
void program(int delay) {
  Z80_Reset();
  SetCalc(83);
  SetModelSizes();
  ResetHardware();
  std::memset(ROM, 0, ROM_BYTES);
  std::vector<uint8_t> p = {0xF3};  // di
  const size_t loop = p.size();
  for (uint8_t level : {0x03, 0x00}) {
    p.insert(p.end(), {0x3E, level, 0xD3, 0x00});  // ld a,level / out (0),a
    if (delay)
      p.insert(p.end(), {0x06, static_cast<uint8_t>(delay), 0x10, 0xFE});  // ld b,n / djnz $
  }
  p.insert(p.end(), {0x18, static_cast<uint8_t>(loop - (p.size() + 2))});  // jr loop
  std::copy(p.begin(), p.end(), ROM);
  LINK = 'K';
  link_attach(nullptr);
}

// Seconds for PERIODS periods; the ring emptied after each, as the callback would.
double run(bool stamping) {
  stamps_on(stamping);
  const double t0 = clock_seconds(CLOCK_MONOTONIC);
  for (int i = 0; i < PERIODS; ++i) {
    Z80_RunPeriod();
    Z80_AcceptInterrupt(Z80_Interrupt());
    LineStamps.tail.store(LineStamps.head.load());
  }
  const double t = clock_seconds(CLOCK_MONOTONIC) - t0;
  stamps_on(false);
  return t;
}

struct Train {
  const char* name;
  int delay;  // djnz steps: 0 as fast as it can; 255 about 900 Hz
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
  InitTables();
  const Train trains[] = {{"about 900 Hz", 255}, {"as fast as it can", 0}};
  std::printf("the calculator's thread, %d periods, %d rounds (medians):\n", PERIODS, rounds);
  for (const Train& train : trains) {
    program(train.delay);
    std::vector<double> on, off;
    uint64_t changes = 0;
    for (int r = 0; r < rounds; ++r) {
      const uint32_t before = LineStamps.head.load();
      on.push_back(run(true));
      changes = LineStamps.head.load() - before;
      off.push_back(run(false));
    }
    const double per_on = median(on) / PERIODS * 1e9, per_off = median(off) / PERIODS * 1e9;
    std::printf(
        "  %-18s %6.0f changes a period: %8.0f ns a period stamped, %8.0f without: "
        "%+6.1f ns a period, %5.2f ns a change\n",
        train.name, static_cast<double>(changes) / PERIODS, per_on, per_off, per_on - per_off,
        (per_on - per_off) * PERIODS / static_cast<double>(changes ? changes : 1));
  }

  std::printf("the sound callback, 480 samples at 48 kHz (10 ms), %d rounds of 1 s (medians):\n",
              rounds);
  for (const Train& train : trains) {
    program(train.delay);
    auto renderer = std::make_unique<sound::Renderer>();
    std::vector<double> times;
    std::vector<float> out(480);
    for (int r = 0; r < rounds; ++r) {
      stamps_on(true);
      renderer->start(48000, 0.035);
      std::vector<double> callbacks;
      for (int b = 0; b < 100; ++b) {  // 1 s: 120 periods, 100 callbacks
        for (int p = 0; p < (b * 120 + 120) / 100 - (b * 120) / 100; ++p) {
          Z80_RunPeriod();
          Z80_AcceptInterrupt(Z80_Interrupt());
        }
        const double t0 = clock_seconds(CLOCK_MONOTONIC);
        renderer->render(out.data(), 480, LineStamps, b * 0.01);
        callbacks.push_back(clock_seconds(CLOCK_MONOTONIC) - t0);
      }
      times.push_back(median(callbacks));
      stamps_on(false);
      LineStamps.tail.store(LineStamps.head.load());
    }
    std::printf("  %-18s %8.2f us a callback, %5.2f %% of the 10 ms it plays\n", train.name,
                median(times) * 1e6, median(times) / 0.01 * 100);
  }
  return 0;
}
