// decoded_run_checked.cpp: the checked run and the interrupt step for the decoded run's test
// host; the checked run is the interpreter the decoded run is compared with, its handlers
// compiled out of line (core/pages.h): the decoded run keeps them inline, as the calculator's.
#define Z80_HANDLERS_OUT_OF_LINE
#include "core/run.h"
#include "tests/core/decoded_host.h"

Z80_RUN_CHECKED(decoded_test::TestHost)
