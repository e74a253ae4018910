// z80.h: the Z80 CPU core.
//
// Owns the register record R, the flag tables, the seven dispatch tables and the five cycle
// tables, and the run loop that charges T-states against a budget of one interrupt period.
// Offers reset, the run loop (Z80, Z80_Execute), register access and the register dump.
// Calls nothing but the eight host callbacks declared at the end of this header: every
// memory access, port access and interrupt request goes through them.
//
//   run loop:  [fetch opcode at PC] -> ICount -= cycles[op] -> opcode[op]() -> ICount > 0 ?
//              period spent: ICount += IPeriod, v = Z80_Interrupt(), accept v (NMI, IM 0/1/2)
#pragma once

#include <cstddef>
#include <cstdint>

// One register word: the pair in the low 16 bits (upper half always zero), its two 8-bit
// halves addressed in place. The record is defined for a little-endian host.
union Z80_Word {
  uint32_t D;
  uint16_t W;
  struct {
    uint8_t l, h, h2, h3;
  } B;
};
static_assert(sizeof(Z80_Word) == 4);

struct Z80_RegisterSet {
  Z80_Word AF, BC, DE, HL, IX, IY, PC, SP;
  Z80_Word AltAF, AltBC, AltDE, AltHL;
  uint32_t IFF1, IFF2, Halted, IM, I;
  uint32_t Refresh;        // incremented once per opcode fetch; low 7 bits visible
  uint32_t RefreshLoaded;  // last value loaded by LD R,A; only bit 7 is read
};
static_assert(sizeof(Z80_RegisterSet) == 19 * 4, "nineteen 32-bit words");
static_assert(offsetof(Z80_RegisterSet, PC) == 6 * 4);
static_assert(offsetof(Z80_RegisterSet, AltAF) == 8 * 4);
static_assert(offsetof(Z80_RegisterSet, IFF1) == 12 * 4);
static_assert(offsetof(Z80_RegisterSet, RefreshLoaded) == 18 * 4);

// Flag bits of F.
enum : uint8_t {
  S_FLAG = 0x80,
  Z_FLAG = 0x40,
  Y_FLAG = 0x20,  // bit 5, set only by DAA, POP AF and EX AF,AF'
  H_FLAG = 0x10,
  X_FLAG = 0x08,  // bit 3, likewise
  V_FLAG = 0x04,  // parity / overflow
  N_FLAG = 0x02,
  C_FLAG = 0x01,
};

// Values Z80_Interrupt may return besides a data-bus value.
constexpr int Z80_INT_NONE = -1;
constexpr int Z80_INT_NMI = -2;

extern Z80_RegisterSet R;
extern int Z80_ICount;   // T-states left in this period; overshoot carries over
extern int Z80_IPeriod;  // 50000
extern int Z80_Running;  // the loop goes on while non-zero; set to 1 each period

extern uint8_t ZSTable[256];
extern uint8_t ZSPTable[256];
extern const uint16_t DAATable[2048];

void Z80_Reset();
unsigned Z80_GetPC();
void Z80_GetRegs(Z80_RegisterSet* regs);
void Z80_SetRegs(const Z80_RegisterSet* regs);
void Z80_RegisterDump();
void Z80_SetWaitStates(int n);
void InitTables();
int Z80_Execute();  // one period; returns Z80_Running

// Z80_Execute in its two halves, for a host that does its periodic work between the end of a
// period and the interrupt step: Z80_RunPeriod executes instructions until the period's
// budget is spent (or a HALT ends it) and refills the budget; Z80_AcceptInterrupt takes the
// request as the interrupt step does (Z80_INT_NONE, Z80_INT_NMI or a data-bus value).
// Z80_Execute is Z80_RunPeriod, then Z80_AcceptInterrupt(Z80_Interrupt()).
void Z80_RunPeriod();
void Z80_AcceptInterrupt(int request);
unsigned Z80();     // periods until Z80_Running is 0 after an interrupt step; returns PC

// --- host callbacks: the host defines these -------------------------------------------------
int Z80_RDMEM(int address);             // 0..0xFFFF -> byte 0..255
void Z80_WRMEM(int address, int value);  // value 0..255
int Z80_In(int port);                    // port 0..255; low 8 bits of the result are used
void Z80_Out(int port, int value);
int Z80_Interrupt();  // once per period: Z80_INT_NONE, Z80_INT_NMI or the data-bus value
void Z80_Patch(Z80_RegisterSet* regs);  // ED FE
void Z80_Reti();
void Z80_Retn();
