#pragma once

#include <cstdint>
#include <vector>

extern uint64_t fake_now_ns;
extern std::vector<uint64_t> fake_sleeps;  // every deadline slept until, in order
