// bench_core: the speed of the Z80 core alone, unthrottled, on a fixed workload.
//
// The workload (workload.asm) is a mix of loads, 8- and 16-bit arithmetic, BCD arithmetic,
// CB shifts and bit tests, (IX+d) and (IY+d) accesses, block moves and searches, calls and
// returns, a jump table, port I/O and a bitwise CRC loop, with the timer interrupt taken once
// per 50000 T-state period. The host here is flat 64 KB of memory; the run stops after the
// given number of periods. Each step of a repeating block instruction counts as one
// instruction, as the core runs it as one.
//
//   bench_core [periods] [checked] [exerciser | selfmod]   (default 36000, about two seconds)
//
// With `checked` the same run goes through Z80_RunChecked, the debugger's run, with four
// breakpoints and four watched addresses set where the workload never goes, so that no stop
// comes: the cost of the checks alone. With `exerciser` the workload is exerciser.asm, the
// work of an instruction exerciser (instructions run over many machine states from a slot of
// code that changes itself, every state folded into a table-driven CRC-32), in place of
// workload.asm's mix; it keeps the same conventions (the loop at 0100h, the pass count at
// 960Eh), so a build of any revision can run it in place of its workload.bin. With `selfmod`
// it is selfmod.asm, a game's drawing code that patches itself before every use (immediates,
// an address, a height, jump and call targets, a displacement), with the same conventions.
//
// Prints emulated T-states and Z80 instructions per second, and the exact number of T-states
// emulated by run_periods, so that a callgrind count of that function gives host instructions
// per emulated T-state:
//
//   valgrind --tool=callgrind --toggle-collect='*run_periods*'
//            --callgrind-out-file=/tmp/cg.out build/bench/core/bench_core 400    (one line)
//   callgrind_annotate /tmp/cg.out | grep 'PROGRAM TOTALS'     (Ir / T-states)
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bench/core/flat.h"
#include "core/z80.h"

namespace {

long periods_left = 0;
bool interrupts = true;  // the timer; off while one pass is counted instruction by instruction

constexpr uint16_t kPass = 0x0100;  // the top of the workload's loop
constexpr uint16_t kPassCount = 0x960E;

const char* workload_file = WORKLOAD_BIN;

bool load_workload() {
  std::FILE* f = std::fopen(workload_file, "rb");
  if (!f) return false;
  flat_memory.fill(0);
  size_t n = std::fread(flat_memory.data(), 1, flat_memory.size(), f);
  std::fclose(f);
  return n > kPass;
}

// One instruction of the run loop; returns its T-states.
int step() {
  Z80_ICount = 0;
  Z80_Execute();
  return Z80_IPeriod - Z80_ICount;
}

// Instructions and T-states of one pass of the workload, counted one instruction at a time
// from its second arrival at the top of the loop to its third (so the pass sees the data of
// a steady state).
void count_pass(long* instructions, long* tstates) {
  interrupts = false;
  Z80_Reset();
  for (int arrivals = 0; arrivals < 2;) {
    step();
    if (R.PC.W == kPass) ++arrivals;
  }
  *instructions = *tstates = 0;
  do {
    *tstates += step();
    ++*instructions;
  } while (R.PC.W != kPass);
  interrupts = true;
}

// The measured run; returns the T-states it emulated.
[[gnu::noinline]] long run_periods(long periods, const Z80_Checks* checks) {
  Z80_Reset();
  periods_left = periods;
  long start = Z80_ICount;
  if (checks) {
    do {
      while (!Z80_RunChecked(checks, 0).period_ended) {}
      Z80_AcceptInterrupt(Z80_Interrupt());
    } while (Z80_Running);
  } else {
    Z80();
  }
  return start - Z80_ICount + periods * Z80_IPeriod;
}

}  // namespace

std::array<uint8_t, 0x10000> flat_memory;

int Z80_RDMEM(int address) { return FlatMemory::read(address); }
void Z80_WRMEM(int address, int value) { FlatMemory::write(address, value); }
int Z80_In(int) { return 0xFF; }
void Z80_Out(int, int) {}
int Z80_Interrupt() {
  if (--periods_left <= 0) Z80_Running = 0;
  return interrupts ? 0xFF : Z80_INT_NONE;
}
void Z80_Patch(Z80_RegisterSet*) {}
void Z80_Reti() {}
void Z80_Retn() {}

int main(int argc, char** argv) {
  long periods = argc > 1 ? std::atol(argv[1]) : 36000;
  bool checked = false, bad = periods < 1;
  const char* workload = nullptr;  // workload.asm's
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "checked") == 0 && !checked) {
      checked = true;
    } else if ((std::strcmp(argv[i], "exerciser") == 0 || std::strcmp(argv[i], "selfmod") == 0) &&
               !workload) {
      workload = argv[i];
    } else {
      bad = true;
    }
  }
  if (bad) {
    std::fprintf(stderr, "usage: bench_core [periods] [checked] [exerciser | selfmod]\n");
    return 2;
  }
  if (workload) workload_file = workload[0] == 'e' ? EXERCISER_BIN : SELFMOD_BIN;
  // The workload's code and data end below 0A000h and its stack is at 0F000h.
  auto checks = std::make_unique<Z80_Checks>();
  for (unsigned a : {0xA000u, 0xB000u, 0xC000u, 0xD000u}) {
    Z80_Mark(checks->exec, a, true);
    Z80_Mark(checks->read, a + 0x10, true);
  }
  if (!load_workload()) {
    std::fprintf(stderr, "bench_core: cannot read %s\n", workload_file);
    return 1;
  }
  long pass_instructions, pass_tstates;
  count_pass(&pass_instructions, &pass_tstates);

  load_workload();
  auto t0 = std::chrono::steady_clock::now();
  long tstates = run_periods(periods, checked ? checks.get() : nullptr);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  unsigned passes = flat_memory[kPassCount] | flat_memory[kPassCount + 1] << 8;

  double per_second = double(tstates) / seconds;
  double instructions = double(tstates) * double(pass_instructions) / double(pass_tstates);
  std::printf("bench_core: %ld periods%s%s%s, %ld T-states in %.3f s\n", periods,
              workload ? " of " : "", workload ? workload : "", checked ? " (checked run)" : "",
              tstates, seconds);
  std::printf("  workload passes:  %u (mod 65536)\n", passes);
  std::printf("  T-states/s:       %.0f (%.0f times a 6 MHz Z80)\n", per_second, per_second / 6e6);
  std::printf("  instructions/s:   %.0f (%ld instructions in a pass of %ld T-states)\n",
              instructions / seconds, pass_instructions, pass_tstates);
  std::printf("  emulated T-states in run_periods: %ld\n", tstates);
  return 0;
}
