// timer.cpp: the core's callbacks that are not memory or ports.
//
// The calculators' timer raises a maskable interrupt once every period with 0xFF on the data
// bus (RST 38h in IM 0); whether the CPU takes it is the CPU's affair. Which interrupt sources
// the calculator enabled on port 3 does not change the request. Each request is a tick of the
// calculator's clock (machine/stamps.h). The patch opcode ED FE, RETI and RETN need nothing
// from the calculator.
#include "core/z80.h"
#include "machine/stamps.h"

constexpr int INT_BUS_FF = 0xFF;

int Z80_Interrupt() {
  stamps_tick();
  return INT_BUS_FF;
}
void Z80_Patch(Z80_RegisterSet*) {}
void Z80_Reti() {}
void Z80_Retn() {}
