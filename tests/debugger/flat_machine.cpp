// flat_machine.cpp: the host callbacks of the flat test machine.
#include "flat_machine.h"

namespace flat {

Machine machine;

// Code must be placed after this call, since the fresh Machine wipes memory along with the logs.
void reset(const Z80_RegisterSet& start) {
  machine = Machine{};
  R = start;
}

void step() {
  Z80_ICount = 0;
  Z80_RunPeriod();
}

}  // namespace flat

using flat::machine;

int Z80_RDMEM(int address) {
  // Cut to 16 bits like the index below, so the log names the cell read.
  machine.reads.push_back(uint16_t(address));
  return machine.memory[address & 0xFFFF];
}
void Z80_WRMEM(int address, int value) {
  machine.writes.push_back(uint16_t(address));
  machine.memory[address & 0xFFFF] = uint8_t(value);
}
int Z80_In(int) { return 0xFF; }
void Z80_Out(int, int) {}
// Never requests an interrupt, so a start state with IFF1 set still steps only the instruction.
int Z80_Interrupt() { return Z80_INT_NONE; }
void Z80_Patch(Z80_RegisterSet*) { ++machine.patch; }
void Z80_Reti() { ++machine.reti; }
void Z80_Retn() { ++machine.retn; }
