// z80.cpp: the register record, the flag tables, the cycle tables and the period's state.
//
// The loop charges each opcode against a budget of one interrupt period (Z80_IPeriod
// T-states), calls the host's Z80_Interrupt when the budget is spent and accepts what it
// returns as an NMI or a maskable interrupt in mode 0, 1 or 2. The handlers of the seven
// opcode pages live in the page_*.h files; the run functions that execute them, Z80_RunPeriod,
// Z80_RunChecked and Z80_AcceptInterrupt, in core/run.h.
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/pages.h"

using namespace z80core;

// The 8-bit registers are the low bytes of their pair words, in place.
static_assert(std::endian::native == std::endian::little,
              "the register record needs a little-endian host");

Z80_RegisterSet R;
int Z80_ICount = 50000;
int Z80_IPeriod = 50000;
int Z80_Running = 1;

// --- flag tables ---------------------------------------------------------------------------

uint8_t ZSTable[256];
uint8_t ZSPTable[256];

static constexpr bool even_parity(unsigned v) {
  unsigned ones = 0;
  for (; v != 0; v >>= 1) ones += v & 1;
  return ones % 2 == 0;
}

void InitTables() {
  static int virgin = 1;
  if (!virgin) return;
  virgin = 0;
  for (unsigned v = 0; v < 256; ++v) {
    uint8_t zs = uint8_t((v & S_FLAG) | (v == 0 ? Z_FLAG : 0));
    ZSTable[v] = zs;
    ZSPTable[v] = uint8_t(zs | (even_parity(v) ? V_FLAG : 0));
  }
}

// DAA for every A and every C, H and N before it; index A + 256 C + 512 H + 1024 N, entry
// the new AF. The correction is 06 for a low digit above 9 (or a half carry) and 60 for a
// value above 99 (or a carry); after a subtraction it is taken away instead of added.
static constexpr uint16_t daa_entry(unsigned index) {
  unsigned a = index & 0xFF, c = (index >> 8) & 1, h = (index >> 9) & 1, n = (index >> 10) & 1;
  unsigned low = a & 0x0F;
  unsigned correction = (h || low > 9) ? 0x06 : 0;
  bool carry = c || a > 0x99;
  if (carry) correction += 0x60;
  unsigned result = (n ? a - correction : a + correction) & 0xFF;
  bool half = n ? (h && low < 6) : low > 9;
  unsigned f = (result & (S_FLAG | Y_FLAG | X_FLAG)) | (result == 0 ? Z_FLAG : 0) |
               (half ? H_FLAG : 0) | (even_parity(result) ? V_FLAG : 0) | (n ? N_FLAG : 0) |
               (carry ? C_FLAG : 0);
  return uint16_t(result << 8 | f);
}

static_assert(daa_entry(0x09A) == 0x0055, "9A: 00 with Z, H, P/V and C");
static_assert(daa_entry(0x40F) == 0x090E, "0F after a subtraction: 09");
static_assert(daa_entry(0x199) == 0xF9AD, "99 with C: F9");
static_assert(daa_entry(0x700) == 0x9A9F, "00 with C, H and N: 9A");

#define DAA4(i) daa_entry(i), daa_entry(i + 1), daa_entry(i + 2), daa_entry(i + 3)
#define DAA16(i) DAA4(i), DAA4(i + 4), DAA4(i + 8), DAA4(i + 12)
#define DAA64(i) DAA16(i), DAA16(i + 16), DAA16(i + 32), DAA16(i + 48)
#define DAA256(i) DAA64(i), DAA64(i + 64), DAA64(i + 128), DAA64(i + 192)
constinit const uint16_t DAATable[2048] = {
    DAA256(0x000), DAA256(0x100),  // N = 0, H = 0; C = 0 and C = 1
    DAA256(0x200), DAA256(0x300),  // N = 0, H = 1
    DAA256(0x400), DAA256(0x500),  // N = 1, H = 0
    DAA256(0x600), DAA256(0x700),  // N = 1, H = 1
};
#undef DAA4
#undef DAA16
#undef DAA64
#undef DAA256

// --- cycle tables --------------------------------------------------------------------------
// T-states charged when an opcode byte is dispatched. The main page holds the not-taken cost
// of the conditional jumps, calls and returns and the base cost of JR, CALL and RET; their
// handlers charge the rest. The prefixes CB, DD, ED and FD cost nothing here: the byte after
// them is charged the whole instruction from its own page.

namespace z80core {

// clang-format off
constexpr CycleTable kCyclesMain = {
    /* 00 */  4, 10,  7,  6,  4,  4,  7,  4,  4, 11,  7,  6,  4,  4,  7,  4,
    /* 10 */  8, 10,  7,  6,  4,  4,  7,  4,  7, 11,  7,  6,  4,  4,  7,  4,
    /* 20 */  7, 10, 16,  6,  4,  4,  7,  4,  7, 11, 16,  6,  4,  4,  7,  4,
    /* 30 */  7, 10, 13,  6, 11, 11, 10,  4,  7, 11, 13,  6,  4,  4,  7,  4,
    /* 40 */  4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,
    /* 50 */  4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,
    /* 60 */  4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,
    /* 70 */  7,  7,  7,  7,  7,  7,  4,  7,  4,  4,  4,  4,  4,  4,  7,  4,
    /* 80 */  4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,
    /* 90 */  4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,
    /* A0 */  4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,
    /* B0 */  4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,
    /* C0 */  5, 10, 10, 10, 10, 11,  7, 11,  5,  4, 10,  0, 10, 10,  7, 11,
    /* D0 */  5, 10, 10, 11, 10, 11,  7, 11,  5,  4, 10, 11, 10,  0,  7, 11,
    /* E0 */  5, 10, 10, 19, 10, 11,  7, 11,  5,  4, 10,  4, 10,  0,  7, 11,
    /* F0 */  5, 10, 10,  4, 10, 11,  7, 11,  5,  6, 10,  4, 10,  0,  7, 11,
};

// Registers 8; (HL) 15, read and written; BIT n,(HL) 12, read only.
constexpr CycleTable kCyclesCb = {
    /* 00 */  8,  8,  8,  8,  8,  8, 15,  8,  8,  8,  8,  8,  8,  8, 15,  8,
    /* 10 */  8,  8,  8,  8,  8,  8, 15,  8,  8,  8,  8,  8,  8,  8, 15,  8,
    /* 20 */  8,  8,  8,  8,  8,  8, 15,  8,  8,  8,  8,  8,  8,  8, 15,  8,
    /* 30 */  8,  8,  8,  8,  8,  8, 15,  8,  8,  8,  8,  8,  8,  8, 15,  8,
    /* 40 */  8,  8,  8,  8,  8,  8, 12,  8,  8,  8,  8,  8,  8,  8, 12,  8,
    /* 50 */  8,  8,  8,  8,  8,  8, 12,  8,  8,  8,  8,  8,  8,  8, 12,  8,
    /* 60 */  8,  8,  8,  8,  8,  8, 12,  8,  8,  8,  8,  8,  8,  8, 12,  8,
    /* 70 */  8,  8,  8,  8,  8,  8, 12,  8,  8,  8,  8,  8,  8,  8, 12,  8,
    /* 80 */  8,  8,  8,  8,  8,  8, 15,  8,  8,  8,  8,  8,  8,  8, 15,  8,
    /* 90 */  8,  8,  8,  8,  8,  8, 15,  8,  8,  8,  8,  8,  8,  8, 15,  8,
    /* A0 */  8,  8,  8,  8,  8,  8, 15,  8,  8,  8,  8,  8,  8,  8, 15,  8,
    /* B0 */  8,  8,  8,  8,  8,  8, 15,  8,  8,  8,  8,  8,  8,  8, 15,  8,
    /* C0 */  8,  8,  8,  8,  8,  8, 15,  8,  8,  8,  8,  8,  8,  8, 15,  8,
    /* D0 */  8,  8,  8,  8,  8,  8, 15,  8,  8,  8,  8,  8,  8,  8, 15,  8,
    /* E0 */  8,  8,  8,  8,  8,  8, 15,  8,  8,  8,  8,  8,  8,  8, 15,  8,
    /* F0 */  8,  8,  8,  8,  8,  8, 15,  8,  8,  8,  8,  8,  8,  8, 15,  8,
};

// The repeating block instructions (B0-B3, B8-BB) cost nothing here: each repetition
// charges 5 in its handler, and the last step charges nothing. Undefined slots cost 0.
constexpr CycleTable kCyclesEd = {
    /* 00 */  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    /* 10 */  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    /* 20 */  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    /* 30 */  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    /* 40 */ 12, 12, 15, 20,  8,  8,  8,  9, 12, 12, 15, 20,  8,  8,  8,  9,
    /* 50 */ 12, 12, 15, 20,  8,  8,  8,  9, 12, 12, 15, 20,  8,  8,  8,  9,
    /* 60 */ 12, 12, 15, 20,  8,  8,  8, 18, 12, 12, 15, 20,  8,  8,  8, 18,
    /* 70 */ 12, 12, 15, 20,  8,  8,  8,  0, 12, 12, 15, 20,  8,  8,  8,  0,
    /* 80 */  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    /* 90 */  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    /* A0 */ 16, 16, 16, 16,  0,  0,  0,  0, 16, 16, 16, 16,  0,  0,  0,  0,
    /* B0 */  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    /* C0 */  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    /* D0 */  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    /* E0 */  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    /* F0 */  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
};

// DD and FD pages. A slot without an index form costs 0 and the byte is then run again as
// an unprefixed opcode at its own cost; 76 is the exception and costs 19 before its HALT.
// Every IXH/IXL form costs 9, LD H,(IX+d) and LD L,(IX+d) included.
constexpr CycleTable kCyclesXx = {
    /* 00 */  0,  0,  0,  0,  0,  0,  0,  0,  0, 15,  0,  0,  0,  0,  0,  0,
    /* 10 */  0,  0,  0,  0,  0,  0,  0,  0,  0, 15,  0,  0,  0,  0,  0,  0,
    /* 20 */  0, 14, 20, 10,  9,  9,  9,  0,  0, 15, 20, 10,  9,  9,  9,  0,
    /* 30 */  0,  0,  0,  0, 23, 23, 19,  0,  0, 15,  0,  0,  0,  0,  0,  0,
    /* 40 */  0,  0,  0,  0,  9,  9, 19,  0,  0,  0,  0,  0,  9,  9, 19,  0,
    /* 50 */  0,  0,  0,  0,  9,  9, 19,  0,  0,  0,  0,  0,  9,  9, 19,  0,
    /* 60 */  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,
    /* 70 */ 19, 19, 19, 19, 19, 19, 19, 19,  0,  0,  0,  0,  9,  9, 19,  0,
    /* 80 */  0,  0,  0,  0,  9,  9, 19,  0,  0,  0,  0,  0,  9,  9, 19,  0,
    /* 90 */  0,  0,  0,  0,  9,  9, 19,  0,  0,  0,  0,  0,  9,  9, 19,  0,
    /* A0 */  0,  0,  0,  0,  9,  9, 19,  0,  0,  0,  0,  0,  9,  9, 19,  0,
    /* B0 */  0,  0,  0,  0,  9,  9, 19,  0,  0,  0,  0,  0,  9,  9, 19,  0,
    /* C0 */  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    /* D0 */  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    /* E0 */  0, 14,  0, 23,  0, 15,  0,  0,  0,  8,  0,  0,  0,  0,  0,  0,
    /* F0 */  0,  0,  0,  0,  0,  0,  0,  0,  0, 10,  0,  0,  0,  0,  0,  0,
};

// DD CB d xx and FD CB d xx: 23 read and written, 20 for every BIT slot, 0 where nothing is
// done.
CycleTable cycles_xx_cb = {
    /* 00 */  0,  0,  0,  0,  0,  0, 23,  0,  0,  0,  0,  0,  0,  0, 23,  0,
    /* 10 */  0,  0,  0,  0,  0,  0, 23,  0,  0,  0,  0,  0,  0,  0, 23,  0,
    /* 20 */  0,  0,  0,  0,  0,  0, 23,  0,  0,  0,  0,  0,  0,  0, 23,  0,
    /* 30 */  0,  0,  0,  0,  0,  0, 23,  0,  0,  0,  0,  0,  0,  0, 23,  0,
    /* 40 */ 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20,
    /* 50 */ 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20,
    /* 60 */ 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20,
    /* 70 */ 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20,
    /* 80 */  0,  0,  0,  0,  0,  0, 23,  0,  0,  0,  0,  0,  0,  0, 23,  0,
    /* 90 */  0,  0,  0,  0,  0,  0, 23,  0,  0,  0,  0,  0,  0,  0, 23,  0,
    /* A0 */  0,  0,  0,  0,  0,  0, 23,  0,  0,  0,  0,  0,  0,  0, 23,  0,
    /* B0 */  0,  0,  0,  0,  0,  0, 23,  0,  0,  0,  0,  0,  0,  0, 23,  0,
    /* C0 */  0,  0,  0,  0,  0,  0, 23,  0,  0,  0,  0,  0,  0,  0, 23,  0,
    /* D0 */  0,  0,  0,  0,  0,  0, 23,  0,  0,  0,  0,  0,  0,  0, 23,  0,
    /* E0 */  0,  0,  0,  0,  0,  0, 23,  0,  0,  0,  0,  0,  0,  0, 23,  0,
    /* F0 */  0,  0,  0,  0,  0,  0, 23,  0,  0,  0,  0,  0,  0,  0, 23,  0,
};
// clang-format on

}  // namespace z80core

namespace z80core {

constexpr FetchTable fetch_costs(const CycleTable& cycles) {
  FetchTable t{};
  for (int i = 0; i < 256; ++i) t[i] = fetch_cost(cycles[i]);
  return t;
}

constinit CycleTable cycles_main = kCyclesMain, cycles_cb = kCyclesCb, cycles_ed = kCyclesEd,
                     cycles_xx = kCyclesXx;
constinit FetchTable fetch_main = fetch_costs(kCyclesMain), fetch_cb = fetch_costs(kCyclesCb),
                     fetch_ed = fetch_costs(kCyclesEd), fetch_xx = fetch_costs(kCyclesXx);

}  // namespace z80core

int z80core::cycle_tables_version = 0;

void Z80_SetWaitStates(int n) {
  ++cycle_tables_version;
  for (int i = 0; i < 256; ++i) {
    cycles_main[i] += n;
    cycles_cb[i] += n;
    cycles_ed[i] += n;
    cycles_xx[i] += n;
    fetch_main[i] = fetch_cost(cycles_main[i]);
    fetch_cb[i] = fetch_cost(cycles_cb[i]);
    fetch_ed[i] = fetch_cost(cycles_ed[i]);
    fetch_xx[i] = fetch_cost(cycles_xx[i]);
  }
}

// --- the register record -------------------------------------------------------------------

void Z80_Reset() {
  std::memset(&R, 0, sizeof R);
  R.SP.W = 0xF000;
  R.Refresh = uint32_t(std::rand());
  Z80_ICount = Z80_IPeriod;
  period = {};
}

unsigned Z80_GetPC() { return R.PC.W; }
void Z80_GetRegs(Z80_RegisterSet* regs) { *regs = R; }
void Z80_SetRegs(const Z80_RegisterSet* regs) { R = *regs; }

void z80core::print_registers(int (*read)(int address)) {
  std::printf("AF :%04X BC :%04X DE :%04X HL :%04X PC :%04X SP :%04X IX :%04X IY :%04X\n",
              unsigned(R.AF.W), unsigned(R.BC.W), unsigned(R.DE.W), unsigned(R.HL.W),
              unsigned(R.PC.W), unsigned(R.SP.W), unsigned(R.IX.W), unsigned(R.IY.W));
  std::printf("AF':%04X BC':%04X DE':%04X HL':%04X\n", unsigned(R.AltAF.W), unsigned(R.AltBC.W),
              unsigned(R.AltDE.W), unsigned(R.AltHL.W));
  std::printf("STACK: ");
  for (unsigned k = 0; k < 10; ++k) {
    unsigned at = R.SP.W + 2 * k;
    unsigned lo = unsigned(read(int(at & 0xFFFF)));
    unsigned hi = unsigned(read(int((at + 1) & 0xFFFF)));
    std::printf("%04X ", lo + 256 * hi);
  }
  std::puts("");
}

// --- the run functions ---------------------------------------------------------------------
// Z80_RunPeriod, Z80_RunChecked and Z80_AcceptInterrupt, and the loops and the register dump
// built on them and on the host's callbacks (Z80_Execute, Z80, Z80_RegisterDump), are compiled
// from core/run.h: in core/run.cpp for a host whose callbacks are plain functions, or by a host
// of its own. This file calls nothing of a host's, so one copy of it serves every host.

PeriodState z80core::period;
