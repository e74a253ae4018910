// run_checked.cpp: the checked run and the interrupt step for a host whose callbacks are plain
// functions, as run.cpp compiles the fast run (with the handlers out of line).
#define Z80_HANDLERS_OUT_OF_LINE
#include "core/run.h"

using z80core::Callbacks;

Z80_Stop Z80_RunChecked(const Z80_Checks* checks, long steps) {
  return z80core::run_checked<Callbacks>(checks, steps);
}

void Z80_AcceptInterrupt(int request) { z80core::accept_interrupt<Callbacks>(request); }
