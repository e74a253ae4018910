// flat_run_checked.cpp: the core's checked run and interrupt step for bench_core's flat memory.
#include "bench/core/flat.h"
#include "core/run.h"

Z80_Stop Z80_RunChecked(const Z80_Checks* checks, long steps) {
  return z80core::run_checked<FlatMemory>(checks, steps);
}

void Z80_AcceptInterrupt(int request) { z80core::accept_interrupt<FlatMemory>(request); }
