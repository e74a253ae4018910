// clock.h: the clocks the benchmarks read, in seconds.
#pragma once

#include <ctime>

// CLOCK_MONOTONIC for wall time, CLOCK_PROCESS_CPUTIME_ID for the host CPU the process used.
inline double clock_seconds(clockid_t clock) {
  timespec ts;
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
