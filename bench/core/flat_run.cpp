// flat_run.cpp: the core's run functions compiled for bench_core's flat memory (flat.h).
#include "bench/core/flat.h"
#include "core/run.h"

void Z80_RunPeriod() { z80core::run_period<FlatMemory>(); }

Z80_Stop Z80_RunChecked(const Z80_Checks* checks, long steps) {
  return z80core::run_checked<FlatMemory>(checks, steps);
}

void Z80_AcceptInterrupt(int request) { z80core::accept_interrupt<FlatMemory>(request); }
