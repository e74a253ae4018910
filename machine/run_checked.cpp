// run_checked.cpp: the core's checked run and interrupt step compiled for the calculator, as
// run.cpp compiles the fast run.
#include "core/run.h"
#include "machine/memory.h"

Z80_Stop Z80_RunChecked(const Z80_Checks* checks, long steps) {
  return z80core::run_checked<CalculatorAccess>(checks, steps);
}

void Z80_AcceptInterrupt(int request) { z80core::accept_interrupt<CalculatorAccess>(request); }
