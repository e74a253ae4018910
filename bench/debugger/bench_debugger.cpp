// bench_debugger: what the debugger costs the running calculator, on Zelkora's TI-83 firmware
// counting the primes up to 1,000,000 (a long calculation in ROM page 0D, unpaced).
//
//   plain    Z80_RunPeriod and the interrupt step: the fast core alone
//   idle     the main loop's debugger calls with nothing set (wants_checks, accept_interrupt):
//            what every run of the program pays for the debugger
//   checked  the debugger's checked run with four breakpoints that are never hit: on executing
//            the main loop, writing and reading an unused RAM byte, and writing port 07
//
//   bench_debugger [periods (default 1200)] [rounds (default 5)]
//
// The modes alternate, round after round, each from the same fresh start; the figures are the
// medians of the rounds, in emulated T-states per host second, with the ratio to plain.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/clock.h"
#include "debugger/debugger.h"
#include "tests/e2e/calculator.h"

namespace {

using debugger::Access;

enum Mode { PLAIN, IDLE, CHECKED, MODES };
constexpr const char* kNames[MODES] = {"plain", "idle", "checked"};

constexpr uint16_t UNUSED_RAM = 0xA000;
constexpr uint16_t UNUSED_PORT = 0x07;

// Seconds for `periods` periods of the calculation in one mode; negative when a breakpoint
// stopped it (the figure would not be the cost of checking).
double run(Mode mode, int periods) {
  debugger::Debugger& d = debugger::the_debugger();
  d.reset();
  calc::power_on(83);
  calc::run(20);
  calc::type("1000000P");
  if (mode == CHECKED) {
    d.add(Access::EXEC, static_cast<uint16_t>(calc::symbols(83)["main"]), std::nullopt);
    d.add(Access::WRITE, UNUSED_RAM, std::nullopt);
    d.add(Access::READ, UNUSED_RAM, std::nullopt);
    d.add(Access::OUT, UNUSED_PORT, std::nullopt);
  }
  const double start = clock_seconds(CLOCK_MONOTONIC);
  for (int i = 0; i < periods; ++i) {
    switch (mode) {
      case PLAIN:
        Z80_RunPeriod();
        Z80_AcceptInterrupt(Z80_Interrupt());
        break;
      case IDLE:
        if (!d.wants_checks()) Z80_RunPeriod();
        d.accept_interrupt(Z80_Interrupt());
        break;
      default:
        if (d.run().stopped) return -1;
        d.accept_interrupt(Z80_Interrupt());
        break;
    }
  }
  return clock_seconds(CLOCK_MONOTONIC) - start;
}

}  // namespace

int main(int argc, char** argv) {
  const int periods = argc > 1 ? std::atoi(argv[1]) : 1200;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  if (periods < 1 || rounds < 1) {
    std::fprintf(stderr, "usage: bench_debugger [periods] [rounds]\n");
    return 2;
  }
  if (!calc::power_on(83)) {
    std::fprintf(stderr, "no TI-83 firmware ROM in %s\n", ZELKORA_FIRMWARE_DIR);
    return 1;
  }
  std::vector<double> rate[MODES];
  for (int r = 0; r < rounds; ++r) {
    for (int m = 0; m < MODES; ++m) {
      const Mode mode = static_cast<Mode>(r % 2 ? MODES - 1 - m : m);  // the order alternates
      const double seconds = run(mode, periods);
      if (seconds < 0) {
        std::fprintf(stderr, "%s: a breakpoint was hit; the figure would not be valid\n",
                     kNames[mode]);
        return 1;
      }
      rate[mode].push_back(static_cast<double>(periods) * Z80_IPeriod / seconds);
    }
  }
  std::printf("bench_debugger: TI-83 firmware counting primes, %d periods, median of %d rounds\n",
              periods, rounds);
  const double plain = median(rate[PLAIN]);
  for (int m = 0; m < MODES; ++m) {
    const double t = median(rate[m]);
    std::printf("%-8s %12.4e T-states/s  %6.3f of plain\n", kNames[m], t, t / plain);
  }
  return 0;
}
