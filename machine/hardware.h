// hardware.h: the calculator around the Z80, for the TI-82, TI-83, TI-85 and TI-86.
//
// Owns the model code and per-model sizes, the ROM and RAM arrays with the paging registers,
// and the port state (keypad mask, ON and LCD interrupt masks, power and contrast bytes, the
// TI-82/83 LCD controller and its display memory VidRAM).
// Offers SetCalc, the core's memory and port callbacks (Z80_RDMEM, Z80_WRMEM, Z80_In, Z80_Out,
// declared in core/z80.h) with Address, and the core's other callbacks (the timer interrupt's
// Z80_Interrupt, and Z80_Patch, Z80_Reti, Z80_Retn, which the calculator does not use).
// Calls KeyboardRead (machine/keypad.h) for the keypad port and LinkSend/LinkRecv
// (machine/link.h) for the link port; nothing outside the calculator.
//
// The calculator is driven from outside: the front end loads the ROM, pushes the held keys
// in, runs periods (Z80_RunPeriod, its own work, then Z80_AcceptInterrupt(Z80_Interrupt())),
// pulls the picture out (display/display.h) and keeps the state (machine/state.h).
//
//   CPU address   TI-82/83/85               TI-86
//   0000-3FFF     ROM page 0                ROM page 0
//   4000-7FFF     ROM page Sector1_Page     ROM/RAM page Sector1_Page (Sector1_Type)
//   8000-BFFF     RAM 0000-3FFF             ROM/RAM page Sector2_Page (Sector2_Type)
//   C000-FFFF     RAM 4000-7FFF             RAM page 0
//
//   port index    TI-82/83 (port & 0x17)    TI-85/86 (port & 0x27)
//   0             link (83: + page bit 3)   screen base VidOffset
//   1             keypad                    keypad
//   2             ROM page                  contrast
//   3             status / interrupt masks  status / interrupt masks
//   4             -                         86: power
//   5             -                         ROM page (86: + RAM type)
//   6             -                         85: power, 86: page of 8000-BFFF
//   7             -                         link
//   10, 11        LCD command, LCD data     -
#pragma once

#include <cstdint>

// --- model and per-model sizes ---------------------------------------------------------------
extern uint8_t CALC;  // 82, 83, 85 or 86

extern uint32_t ROMSIZE;  // ROM image size
extern uint32_t RAMSIZE;  // highest RAM offset (RAM size - 1)
extern uint32_t SAVSIZE;  // RAM image file size: RAM plus the state trailer

constexpr uint32_t MEM_PAGE_BYTES = 0x4000;
constexpr uint32_t ROM_BYTES = 0x40000;  // 16 pages: room for the largest ROM
constexpr uint32_t RAM_BYTES = 0x20000;  // 8 pages: the TI-86's RAM
constexpr uint32_t VIDRAM_BYTES = 1536;  // two copies of 64 rows of 12 bytes
constexpr uint32_t VIDRAM_SHOWN = 768;

// Both live in one array with the windows' sink (machine/memory.h); the names refer to their
// parts.
extern uint8_t (&ROM)[ROM_BYTES];
extern uint8_t (&RAM)[RAM_BYTES];

// Stores the low byte of the model number in CALC and maps the memory for it.
void SetCalc(int model);
bool IsModel(uint8_t calc);  // 82, 83, 85 or 86
// Sets the per-model sizes from CALC (the part of LoadMEM that fixes them).
void SetModelSizes();

// --- memory map ------------------------------------------------------------------------------
extern uint8_t Sector1_Page, Sector1_Type, Sector2_Page, Sector2_Type;
extern uint8_t Mem_Type;  // set by Address: 0 = the offset is into ROM, else into RAM

unsigned Address(unsigned a);

// Recomputes the four 16 KB windows that Z80_RDMEM and Z80_WRMEM use from CALC and the paging
// registers. The port handlers, SetCalc, SetModelSizes and ResetHardware call it; code that
// writes CALC or a paging register directly must call it afterwards.
void RefreshPaging();

// The byte a read of the paging port of a window (1: 4000-7FFF, 2: TI-86 8000-BFFF) returns,
// and what a write of one sets: TI-82/83 port 2, TI-85/86 port 5, TI-86 port 6.
uint8_t PageByte(int window);
void SetPageByte(int window, uint8_t v);

// --- ports -----------------------------------------------------------------------------------
extern uint8_t KeypadMask, ONmask, LCDmask, LCDon, PowerReg, VidOffset, Contrast;
extern uint8_t VidX, VidY, VidDir, VidMode, VidScroll;
extern uint8_t VidRAM[VIDRAM_BYTES];

// Puts every port and paging register back to its power-on value (used by tests and by
// the fuzzer between runs; the program itself starts from the static initial values).
void ResetHardware();
