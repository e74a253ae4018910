// decoded_run.cpp: the fast run compiled for the decoded run's test host (decoded_host.h).
#include "core/run.h"
#include "tests/core/decoded_host.h"

Z80_RUN_PERIOD(decoded_test::TestHost)
