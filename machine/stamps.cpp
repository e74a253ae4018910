// stamps.cpp: the calculator's clock and the ring of the link lines' changes.
//
// The core counts a period's T-states down in Z80_ICount from Z80_IPeriod (an overshoot
// carries into the next period, a HALT spends the rest), so the time inside a period is
// Z80_IPeriod - Z80_ICount, and the periods before it are counted by the timer's requests.
#include "machine/stamps.h"

#include "core/z80.h"

StampRing LineStamps;
uint64_t TimerPeriods;

namespace {
std::atomic<bool> on;
bool last_level;
}  // namespace

uint64_t CalcTime() {
  const int64_t in_period = static_cast<int64_t>(Z80_IPeriod) - Z80_ICount;
  const int64_t t = static_cast<int64_t>(TimerPeriods) * Z80_IPeriod + in_period;
  return t > 0 ? static_cast<uint64_t>(t) : 0;
}

void stamps_on(bool o) {
  last_level = false;
  if (o) LineStamps.publish(CalcTime());
  on.store(o, std::memory_order_relaxed);
}

bool stamps_are_on() { return on.load(std::memory_order_relaxed); }

void stamp_level(bool high) {
  if (high == last_level || !on.load(std::memory_order_relaxed)) return;
  if (LineStamps.push(CalcTime(), high)) last_level = high;
}

void stamps_tick() {
  ++TimerPeriods;
  if (on.load(std::memory_order_relaxed)) LineStamps.publish(CalcTime());
}
