// flat_run.cpp: the core's fast run compiled for bench_core's flat memory (flat.h); the checked
// run and the interrupt step are in flat_run_checked.cpp, compiled alongside.
#include "bench/core/flat.h"
#include "core/run.h"

Z80_RUN_PERIOD(FlatMemory)
