// memory.cpp: placeholder until the memory map lands.
#include "core/z80.h"
#include "machine/hardware.h"

uint8_t CALC;
uint32_t ROMSIZE, RAMSIZE, SAVSIZE, BMPSIZE;
uint8_t LCDWIDTH, VIDJUMP;
uint8_t ROM[ROM_BYTES];
uint8_t RAM[RAM_BYTES + TRAILER_ROOM];
uint8_t Sector1_Page, Sector1_Type, Sector2_Page, Sector2_Type, Mem_Type;
uint8_t KeypadMask, ONmask, LCDmask, LCDon = 8, PowerReg, VidOffset = 0x3C, Contrast;
uint8_t VidX, VidY, VidDir = 7, VidMode, VidScroll;
uint8_t VidRAM[VIDRAM_BYTES];

void SetModelSizes() {}
unsigned Address(unsigned a) { return a; }
void ResetHardware() {}
int KeyboardRead() { return 0xFF; }
int Z80_RDMEM(int) { return 0; }
void Z80_WRMEM(int, int) {}
int Z80_In(int) { return 0xFF; }
void Z80_Out(int, int) {}
