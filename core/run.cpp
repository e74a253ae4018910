// run.cpp: the fast run function for a host whose callbacks are plain functions defined
// elsewhere (the `z80` library: the core's tests); run_checked.cpp has the checked run and the
// interrupt step. The calculator compiles its own (machine/run.cpp).
#include "core/run.h"

void Z80_RunPeriod() { z80core::run_period<z80core::Callbacks>(); }
