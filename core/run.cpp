// run.cpp: the fast run function for a host whose callbacks are plain functions defined
// elsewhere (the `z80` library: the core's tests); run_checked.cpp has the checked run and the
// interrupt step. The calculator compiles its own (machine/run.cpp). The tests need the
// handlers' results, not their speed: they are compiled out of line (core/pages.h).
#define Z80_HANDLERS_OUT_OF_LINE
#include "core/run.h"

void Z80_RunPeriod() { z80core::run_period<z80core::Callbacks>(); }
