// z80.cpp: placeholder until the core lands.
#include "core/z80.h"

Z80_RegisterSet R;
int Z80_ICount = 50000, Z80_IPeriod = 50000, Z80_Running = 1;
uint8_t ZSTable[256], ZSPTable[256];
const uint16_t DAATable[2048] = {};

void Z80_Reset() {}
unsigned Z80_GetPC() { return R.PC.D; }
void Z80_GetRegs(Z80_RegisterSet* regs) { *regs = R; }
void Z80_SetRegs(const Z80_RegisterSet* regs) { R = *regs; }
void Z80_RegisterDump() {}
void Z80_SetWaitStates(int) {}
void InitTables() {}
int Z80_Execute() { return Z80_Running; }
unsigned Z80() { return 0; }
