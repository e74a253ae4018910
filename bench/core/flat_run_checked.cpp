// flat_run_checked.cpp: the core's checked run and interrupt step for bench_core's flat memory.
#include "bench/core/flat.h"
#include "core/run.h"

Z80_RUN_CHECKED(FlatMemory)
