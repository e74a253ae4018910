// bench_web: the web page's calculator (web/module.h) compiled natively, on the work that
// bench/web/speed.py also times in the browser: the TI-83 firmware counting the primes up to
// 1,000,000, unpaced, through the same exported functions the page calls.
//
//   bench_web [periods]     default 6000 periods of 50,000 T-states (50 emulated s)
//
// Prints emulated T-states per second ("native: ... T-states/s") and how many times a real
// 6 MHz calculator's speed that is.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "bench/clock.h"
#include "core/z80.h"
#include "web/module.h"

int main(int argc, char** argv) {
  const int periods = argc > 1 ? std::atoi(argv[1]) : 6000;
  if (periods < 1) {
    std::fprintf(stderr, "usage: bench_web [periods]\n");
    return 2;
  }
  std::ifstream f(ZELKORA_FIRMWARE_DIR "/ti83.rom", std::ios::binary);
  const std::vector<char> rom{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  if (static_cast<int>(rom.size()) != zk_power_on(83)) {
    std::fprintf(stderr, "bench_web: no TI-83 firmware in %s\n", ZELKORA_FIRMWARE_DIR);
    return 1;
  }
  std::copy(rom.begin(), rom.end(), zk_rom());
  zk_cold_start();
  zk_run(120);
  int taps = 0;
  for (const char* key : {"1", "0", "0", "0", "0", "0", "0", "PRGM"}) taps = zk_tap(key);
  while (zk_taps_done() < taps) zk_run(1);

  const double t0 = clock_seconds(CLOCK_MONOTONIC);
  zk_run(periods);
  const double seconds = clock_seconds(CLOCK_MONOTONIC) - t0;
  // The count waits in HALT once it is done, as the firmware waits for keys.
  if (R.Halted) {
    std::fprintf(stderr, "bench_web: the count ended within %d periods: no figure\n", periods);
    return 1;
  }
  const double tstates = static_cast<double>(periods) * Z80_IPeriod / seconds;
  std::printf("native: %.4e T-states/s (%.1f x 6 MHz)\n", tstates, tstates / 6e6);
  return 0;
}
