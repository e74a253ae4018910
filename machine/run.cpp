// run.cpp: the core's fast run function compiled for the calculator, with its memory windows
// in view (machine/memory.h), so that every opcode fetch and memory access inlines into the
// handlers (one shift, one load of the window's offset, one load or store) and the core's
// registers stay in host registers across it. The checked run is in run_checked.cpp, compiled
// alongside.
#include "core/run.h"

#include "machine/memory.h"

Z80_RUN_PERIOD(CalculatorAccess)
