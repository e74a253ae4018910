// z80.h: the Z80 CPU core.
//
// Owns the register record R, the flag tables, the seven dispatch tables and the five cycle
// tables, and the run loop that charges T-states against a budget of one interrupt period.
// Offers reset, the run loop (Z80, Z80_Execute), register access and the register dump, and
// a checked run for a debugger (breakpoints, watches, single steps; Z80_RunChecked).
// Calls nothing but the eight host callbacks declared at the end of this header: every
// memory access, port access and interrupt request goes through them. Each callback sees R
// and Z80_ICount current and may change any register, Z80_ICount or Z80_Running; the core
// reads them afresh when it returns.
//
//   run loop:  [fetch opcode at PC] -> ICount -= cycles[op] -> opcode[op] -> ICount > 0 ?
//              period spent: ICount += IPeriod, v = Z80_Interrupt(), accept v (NMI, IM 0/1/2)
//
// The interface has C linkage. The `z80` library defines the three run functions
// (Z80_RunPeriod, Z80_RunChecked, Z80_AcceptInterrupt, with Z80_Execute, Z80 and
// Z80_RegisterDump, which call them and the host) for a host that only has the plain
// callbacks below, every handler inlined, each callback a call. A host that can show the
// core its accesses compiles the three itself, so that they inline into every handler: it
// declares its access class (core/pages.h, the concept AccessHost; core/decoded.h,
// DecodedHost, for memory the core may read as one array and run decoded) and defines the
// three from it with one macro in one of its files (or Z80_RUN_PERIOD and Z80_RUN_CHECKED in
// two, compiled in parallel; core/run.h), and links the core's state (`z80_state`) without
// the `z80` library's run functions (whose weak definitions its own would replace anyway):
//
//   #include "core/run.h"
//   uint8_t ram[0x10000];
//   struct FlatHost {                     // what its Z80_RDMEM, Z80_WRMEM, Z80_In, Z80_Out do
//     static constexpr bool plain_memory = true;   // memory accesses touch nothing else
//     static int read(int a) { return ram[a & 0xFFFF]; }
//     static void write(int a, int v) { ram[a & 0xFFFF] = uint8_t(v); }
//     static int in(int port) { return Z80_In(port); }
//     static void out(int port, int v) { Z80_Out(port, v); }
//   };
//   Z80_RUN_FUNCTIONS(FlatHost)
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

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
unsigned Z80();  // periods until Z80_Running is 0 after an interrupt step; returns PC

// --- the checked run, for a debugger --------------------------------------------------------
// Z80_RunChecked runs what Z80_RunPeriod runs, from the same handlers compiled a second time
// with checks (Z80_RunPeriod pays nothing for them), and may return before the period ends:
// before an instruction at a marked address, after an instruction that touched a marked
// address or port, or after a number of instructions. The period is then still open, and the
// next call of Z80_RunChecked or Z80_RunPeriod goes on with it, so a run cut by any number of
// stops gives the same registers, memory, T-states and callbacks as a run without them. When
// the budget is spent (or a HALT ends the period) the budget is refilled as Z80_RunPeriod
// refills it and the stop says period_ended: the host then does its periodic work and
// Z80_AcceptInterrupt(Z80_Interrupt()), as Z80_Execute does. A debugger with nothing marked
// and no step to take calls Z80_Execute as before; Z80_Reset closes an open period.
//
// What counts as one instruction is one pass of the run loop, the unit of Z80_RunPeriod:
//   - a prefix that is ignored (DD or FD before a byte without an index form) is one, and the
//     byte after it another;
//   - each step of a repeating block instruction (LDIR, CPIR, OTIR, ...) is one;
//   - EI and the instruction after it are two, and a stop may fall between them; the period
//     cannot end there, and the instruction after the EI runs even when the budget is spent;
//   - accepting an interrupt is not one: it is Z80_AcceptInterrupt's work (the RST 38h of
//     IM 1, the opcode of IM 0, the push of NMI and IM 2 run inside it, unchecked).
// Marked addresses are CPU addresses (0..FFFF) as the instruction puts them on the bus; every
// read counts, opcode and operand fetches included.

// Kinds of access, for watches and stops.
enum : int { Z80_READ = 1, Z80_WRITE = 2, Z80_PORT_IN = 3, Z80_PORT_OUT = 4 };

// What to stop at: maps of one bit per address or port (bit a & 63 of word a >> 6); 24 KB,
// made once by the debugger and changed in place.
struct Z80_Checks {
  uint64_t exec[1024];   // stop before the instruction at a marked address
  uint64_t read[1024];   // stop after an instruction that read a marked address
  uint64_t write[1024];  // ... or wrote one
  uint64_t in[4];        // ... or read a marked port
  uint64_t out[4];       // ... or wrote one
  // Null, or asked before stopping at a marked exec address, with R current (PC on it):
  // non-zero stops. Only the host knows its paging (which ROM or RAM page the address is in).
  int (*confirm)(unsigned pc);
};

inline void Z80_Mark(uint64_t* map, unsigned a, bool on) {
  if (on)
    map[a >> 6] |= uint64_t(1) << (a & 63);
  else
    map[a >> 6] &= ~(uint64_t(1) << (a & 63));
}
inline bool Z80_Marked(const uint64_t* map, unsigned a) { return map[a >> 6] >> (a & 63) & 1; }

enum : int {
  Z80_STOP_PERIOD = 0,  // the period ended, nothing else
  Z80_STOP_STEPS,       // the number of instructions asked for ran
  Z80_STOP_BREAK,       // before the instruction at a marked exec address (address)
  Z80_STOP_WATCH,       // after an instruction with a marked access (access, address, value)
};

struct Z80_Stop {
  int reason;         // Z80_STOP_...
  int period_ended;   // the budget was refilled: do the periodic work, then accept
  long instructions;  // instructions run by this call
  int access;         // Z80_STOP_WATCH: Z80_READ ... of the instruction's first marked access
  unsigned address;   // its address or port; Z80_STOP_BREAK: the instruction's address
  int value;          // the byte read or written
};

// Runs instructions of the current period (starting one if none is open) until a stop or the
// period's end. `checks` may be null (no marks); `steps` > 0 stops after that many
// instructions. The first instruction of a call never stops at its exec mark, so a call made
// after a break runs the instruction it stopped before. A stop and the period's end may come
// with the same instruction: the stop's reason, with period_ended set.
Z80_Stop Z80_RunChecked(const Z80_Checks* checks, long steps);

// --- host callbacks: the host defines these -------------------------------------------------
int Z80_RDMEM(int address);              // 0..0xFFFF -> byte 0..255
void Z80_WRMEM(int address, int value);  // value 0..255
int Z80_In(int port);                    // port 0..255; low 8 bits of the result are used
void Z80_Out(int port, int value);
int Z80_Interrupt();  // once per period: Z80_INT_NONE, Z80_INT_NMI or the data-bus value
void Z80_Patch(Z80_RegisterSet* regs);  // ED FE
void Z80_Reti();
void Z80_Retn();

}  // extern "C"
