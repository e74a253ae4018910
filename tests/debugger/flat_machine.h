// flat_machine.h: the real Z80 core on a flat 64 KB memory, run one instruction at a time,
// so the disassembler's tests can see what the core makes of a slot.
//
// The host callbacks write memory and log the addresses read and written; ports answer 0FFh;
// RETI, RETN and the patch hook are counted.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/z80.h"

namespace flat {

struct Machine {
  std::array<uint8_t, 0x10000> memory{};
  std::vector<uint16_t> reads, writes;
  int reti = 0, retn = 0, patch = 0;
};

extern Machine machine;

// Clears memory, the logs and the counters, and sets R to `start`.
void reset(const Z80_RegisterSet& start);

// Runs exactly one pass of the run loop: one instruction, as the debugger steps.
void step();

}  // namespace flat
