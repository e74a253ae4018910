// run_checked.cpp: the core's checked run and interrupt step compiled for the calculator, as
// run.cpp compiles the fast run.
#include "core/run.h"
#include "machine/memory.h"

Z80_RUN_CHECKED(CalculatorAccess)
