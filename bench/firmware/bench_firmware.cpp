// bench_firmware: what Zelkora's own firmware costs the host, for each model.
//
// Idle: the calculator waits for a key at its real speed (a 50,000 T-state period every
// 1/120 s); the firmware sleeps in HALT between its once-per-tick keypad scans, so the host
// should use only a small share of one core. Reported as host CPU time per emulated second.
// Busy: unthrottled, while the firmware counts the primes up to 1,000,000 (32-bit divisions
// for minutes of calculator time); reported as emulated T-states per host second.
//
//   bench_firmware [idle seconds (default 3)] [busy periods (default 2400)] [model]
//
// With a model (82, 83, 85 or 86) only that one runs, for a profile of it:
//
//   valgrind --tool=callgrind --toggle-collect='*busy_run*' --callgrind-out-file=/tmp/cg.out
//            build/bench/firmware/bench_firmware 1 600 83      (one line; Ir / T-states)
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "bench/clock.h"
#include "calculator/calculator.h"
#include "shell/service.h"
#include "shell/session.h"
#include "tests/e2e/calculator.h"

namespace {

// Periods as the program runs them, with the periodic service and its pacing.
void run_paced(int periods) {
  for (int i = 0; i < periods; ++i) {
    Z80_RunPeriod();
    PeriodicService();
    calculator_interrupt_step();
  }
}

constexpr int PERIODS_PER_SECOND = 120;

// The busy run, a function of its own for a profiler to count.
[[gnu::noinline]] void busy_run(int periods) { calc::run(periods); }

}  // namespace

int main(int argc, char** argv) {
  const int idle_seconds = argc > 1 ? std::atoi(argv[1]) : 3;
  const int busy_periods = argc > 2 ? std::atoi(argv[2]) : 2400;
  const int only = argc > 3 ? std::atoi(argv[3]) : 0;
  if (idle_seconds < 1 || busy_periods < 1 || (argc > 3 && !IsModel(static_cast<uint8_t>(only))) ||
      argc > 4) {
    std::fprintf(stderr, "usage: bench_firmware [idle seconds] [busy periods] [model]\n");
    return 2;
  }
  std::printf("bench_firmware: Zelkora's own firmware on the whole machine\n");
  std::printf("%-6s %22s %14s %26s %10s\n", "model", "idle CPU ms/emulated s", "idle % of core",
              "busy T-states/s (unpaced)", "x 6 MHz");
  bool ok = true;
  for (int model : {82, 83, 85, 86}) {
    if (only != 0 && model != only) continue;
    if (!calc::power_on(model)) {
      std::fprintf(stderr, "TI-%d: no firmware ROM in %s\n", model, ZELKORA_FIRMWARE_DIR);
      return 1;
    }
    const unsigned main_loop = calc::symbols(model)["main"];
    calc::run(20);

    SpeedPercent = 100;
    run_paced(2);  // the pacing starts its clock
    const double idle_cpu0 = clock_seconds(CLOCK_PROCESS_CPUTIME_ID);
    run_paced(idle_seconds * PERIODS_PER_SECOND);
    const double idle_cpu = clock_seconds(CLOCK_PROCESS_CPUTIME_ID) - idle_cpu0;

    SpeedPercent = 0;
    calc::type("1000000P");
    const double wall0 = clock_seconds(CLOCK_MONOTONIC);
    busy_run(busy_periods);
    const double wall = clock_seconds(CLOCK_MONOTONIC) - wall0;
    const bool still_busy = !calc::idle(main_loop);
    ok = ok && still_busy;

    const double tstates_per_s = static_cast<double>(busy_periods) * Z80_IPeriod / wall;
    std::printf("TI-%-3d %22.2f %13.2f%% %26.3e %10.1f%s\n", model,
                idle_cpu * 1000.0 / idle_seconds, idle_cpu * 100.0 / idle_seconds, tstates_per_s,
                tstates_per_s / 6e6,
                still_busy ? "" : "  (the count ended early: busy figure not valid)");
  }
  return ok ? 0 : 1;
}
