// service.cpp: placeholder until the periodic service lands.
#include <cstdlib>

#include "core/z80.h"
#include "shell/zelkora.h"

int key_stuck;

void TICalcExit(uint8_t) { std::exit(0); }
int Z80_Interrupt() { return 0xFF; }
void Z80_Patch(Z80_RegisterSet*) {}
void Z80_Reti() {}
void Z80_Retn() {}
