// clock.h: the clocks the benchmarks read, in seconds, and the median of several runs.
#pragma once

#include <algorithm>
#include <ctime>
#include <vector>

// CLOCK_MONOTONIC for wall time, CLOCK_PROCESS_CPUTIME_ID for the host CPU the process used.
inline double clock_seconds(clockid_t clock) {
  timespec ts;
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The middle value; of an even count, the mean of the two middle ones.
inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}
