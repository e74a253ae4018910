// bench_machine: the whole calculator (core, memory map, ports, periodic service, screen),
// headless and unthrottled, on a TI-83 and a TI-86 that keep the CPU busy.
//
//   bench_machine [periods]     default 12000 periods of 50,000 T-states (100 emulated s)
//
// Prints emulated T-states per second, how many times a real 6 MHz calculator's speed that
// is, and the share of the time spent in the periodic service and in DrawScreen, its
// largest part (both timed on their own, per period, on the same machine state).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "calculator/calculator.h"
#include "core/z80.h"
#include "display/display.h"
#include "machine/hardware.h"
#include "machine/keypad.h"
#include "shell/service.h"
#include "shell/session.h"

namespace {

// A ROM that never halts: a 256-byte block move, then 256 rounds of arithmetic on RAM, a write
// to the display and a 16-bit counter in memory, with the timer interrupt taken each period.
struct Rom {
  std::vector<uint8_t> b;
  void at(size_t a) { b.resize(a, 0); }
  void emit(std::initializer_list<uint8_t> bytes) { b.insert(b.end(), bytes); }
  uint8_t rel(size_t target) const { return static_cast<uint8_t>(target - (b.size() + 2)); }
};

std::vector<uint8_t> busy_rom(int calc) {
  Rom r;
  r.emit({0xC3, 0x40, 0x00});  // jp start
  r.at(0x38);
  r.emit({0xFB, 0xC9});  // IM 1 handler: ei / ret
  r.at(0x40);
  r.emit({0xF3, 0xED, 0x56, 0x31, 0x00, 0xF0});  // start: di / im 1 / ld sp,F000h
  if (calc == 83) {
    r.emit({0x3E, 0x01, 0xD3, 0x10, 0x3E, 0x05, 0xD3, 0x10});  // LCD: 8-bit words, step down
  } else {
    r.emit({0x3E, 0x3C, 0xD3, 0x00});  // screen base FC00h
  }
  r.emit({0xFB});  // ei
  const size_t loop = r.b.size();
  r.emit({0x21, 0x00, 0xC0, 0x11, 0x00, 0xD0, 0x01, 0x00, 0x01, 0xED, 0xB0});  // ldir C000h->D000h
  r.emit({0x11, 0x00, 0xFC, 0x06, 0x00});  // ld de,FC00h / ld b,0
  const size_t inner = r.b.size();
  r.emit({0x7E, 0x80, 0x07, 0xAD, 0x77,
          0x23});  // ld a,(hl) / add a,b / rlca / xor l / ld (hl),a / inc hl
  if (calc == 83) {
    r.emit({0xD3, 0x11});  // out (11h),a: LCD data
  } else {
    r.emit({0x12, 0x1C});  // ld (de),a / inc e: display memory
  }
  r.emit({0xE5, 0x2A, 0x00, 0xE0, 0x23, 0x22, 0x00, 0xE0, 0xE1});  // count at E000h
  r.emit({0x10, r.rel(inner)});                                    // djnz inner
  r.emit({0x18, r.rel(loop)});                                     // jr loop
  return r.b;
}

void set_up(int calc) {
  calculator_power_on(calc);
  const std::vector<uint8_t> rom = busy_rom(calc);
  std::memcpy(calculator_rom().data(), rom.data(), rom.size());
  SpeedPercent = 0;
  key_stuck = 0;
}

// One period as the program runs it: the core, the periodic service, the timer interrupt.
void period() {
  Z80_RunPeriod();
  PeriodicService();
  calculator_interrupt_step();
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

template <typename F>
double ns_per_call(F f, int calls) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) f();
  return seconds_since(t0) * 1e9 / calls;
}

}  // namespace

int main(int argc, char** argv) {
  const long periods = argc > 1 ? std::atol(argv[1]) : 12000;
  if (periods <= 0) {
    std::fprintf(stderr, "usage: bench_machine [periods]\n");
    return 2;
  }
  std::printf("bench_machine: whole machine, headless, unthrottled, %ld periods per model\n",
              periods);
  for (int calc : {83, 86}) {
    set_up(calc);
    const auto t0 = std::chrono::steady_clock::now();
    for (long i = 0; i < periods; ++i) period();
    const double run_s = seconds_since(t0);
    const double tstates = double(periods) * Z80_IPeriod;
    const double rate = tstates / run_s;

    // The counter at E000h proves the workload ran (RAM offset 6000h on the TI-83, whose RAM
    // starts at 8000h; 2000h on the TI-86, whose RAM page 0 is at C000h).
    const uint8_t* counter = RAM + (calc == 83 ? 0x6000 : 0x2000);
    const unsigned rounds = counter[0] | counter[1] << 8;
    if (rounds == 0) {
      std::fprintf(stderr, "TI-%d: the workload did not run (PC %04X)\n", calc, R.PC.W);
      return 1;
    }

    const int calls = 20000;
    const double service_ns = ns_per_call([] { PeriodicService(); }, calls);
    const double draw_ns = ns_per_call([] { DrawScreen(); }, calls);
    const double period_ns = run_s * 1e9 / double(periods);

    std::printf(
        "TI-%d: %.0f T-states in %.3f s: %.1f M T-states/s, %.1fx a real 6 MHz calculator\n", calc,
        tstates, run_s, rate / 1e6, rate / 6e6);
    std::printf(
        "  per period %.1f us; periodic service %.2f us (%.2f%%), of it DrawScreen %.2f us (%.2f%%)\n",
        period_ns / 1e3, service_ns / 1e3, 100 * service_ns / period_ns, draw_ns / 1e3,
        100 * draw_ns / period_ns);
  }
  return 0;
}
