// z80.cpp: the register record, the flag tables, the cycle tables and the run functions.
//
// The loop charges each opcode against a budget of one interrupt period (Z80_IPeriod
// T-states), calls the host's Z80_Interrupt when the budget is spent and accepts what it
// returns as an NMI or a maskable interrupt in mode 0, 1 or 2. The handlers of the seven
// opcode pages live in the page_*.h files; the two run functions, Z80_RunPeriod and
// Z80_RunChecked, are compiled from them here, each with every handler inlined.
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/page_cb.h"
#include "core/page_ed.h"
#include "core/page_index.h"
#include "core/page_main.h"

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
CycleTable cycles_main = {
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
CycleTable cycles_cb = {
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
CycleTable cycles_ed = {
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
CycleTable cycles_xx = {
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

void Z80_SetWaitStates(int n) {
  for (int i = 0; i < 256; ++i) {
    cycles_main[i] += n;
    cycles_cb[i] += n;
    cycles_ed[i] += n;
    cycles_xx[i] += n;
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

void Z80_RegisterDump() {
  std::printf("AF :%04X BC :%04X DE :%04X HL :%04X PC :%04X SP :%04X IX :%04X IY :%04X\n",
              unsigned(R.AF.W), unsigned(R.BC.W), unsigned(R.DE.W), unsigned(R.HL.W),
              unsigned(R.PC.W), unsigned(R.SP.W), unsigned(R.IX.W), unsigned(R.IY.W));
  std::printf("AF':%04X BC':%04X DE':%04X HL':%04X\n", unsigned(R.AltAF.W), unsigned(R.AltBC.W),
              unsigned(R.AltDE.W), unsigned(R.AltHL.W));
  std::printf("STACK: ");
  for (unsigned k = 0; k < 10; ++k) {
    unsigned at = R.SP.W + 2 * k;
    unsigned lo = unsigned(Z80_RDMEM(at & 0xFFFF));
    unsigned hi = unsigned(Z80_RDMEM((at + 1) & 0xFFFF));
    std::printf("%04X ", lo + 256 * hi);
  }
  std::puts("");
}

// --- the run functions ---------------------------------------------------------------------

PeriodState z80core::period;

// One pass of the run loop: the opcode at PC and everything it leads to.
template <class C>
Z80_INLINE void instruction(C& c) {
  c.ei_window = false;
  dispatch<C, opcode_main<C>>(c, cycles_main);
}

// The budget is spent, and no EI holds the period open for one more instruction.
template <class C>
Z80_INLINE bool period_spent(const C& c) {
  return c.icount <= 0 && !c.ei_window;
}

static void begin_period() {
  if (period.open) return;
  period.open = true;
  period.ei_window = false;
  period.zero_cost_left = 2 * Z80_IPeriod;
  Z80_Running = 1;
  InitTables();
}

static void end_period() {
  period.open = false;
  Z80_ICount += Z80_IPeriod;
}

// The 256 cells of a page, M(h, l) for opcode 0xhl.
// clang-format off
#define Z80_CELLS(M, h) \
  M(h, 0) M(h, 1) M(h, 2) M(h, 3) M(h, 4) M(h, 5) M(h, 6) M(h, 7) \
  M(h, 8) M(h, 9) M(h, A) M(h, B) M(h, C) M(h, D) M(h, E) M(h, F)
#define Z80_GRID(M) \
  Z80_CELLS(M, 0) Z80_CELLS(M, 1) Z80_CELLS(M, 2) Z80_CELLS(M, 3) \
  Z80_CELLS(M, 4) Z80_CELLS(M, 5) Z80_CELLS(M, 6) Z80_CELLS(M, 7) \
  Z80_CELLS(M, 8) Z80_CELLS(M, 9) Z80_CELLS(M, A) Z80_CELLS(M, B) \
  Z80_CELLS(M, C) Z80_CELLS(M, D) Z80_CELLS(M, E) Z80_CELLS(M, F)
// clang-format on

// The fast run function. Each main-page opcode has a label of its own, which runs the handler
// and then fetches and jumps on to the next opcode's label, so every opcode has its own jump
// to predict and the compiler keeps PC in a register through the whole loop. Marked hot: the
// compiler would otherwise take the opcodes of the prefix pages, each 1/65536 of the loop by
// its guess, for cold code and call the host's memory functions there instead of inlining
// them (under link-time optimisation).
[[gnu::hot]] void Z80_RunPeriod() {
  using C = Cpu<Unchecked>;
  begin_period();
  C c;
  c.load();
#define Z80_ADDRESS(h, l) &&op_##h##l,
  static const void* const labels[256] = {Z80_GRID(Z80_ADDRESS)};
  uint8_t op;
#define Z80_FETCH()            \
  c.ei_window = false;         \
  ++c.refresh;                 \
  op = c.fetch();              \
  c.icount -= cycles_main[op]; \
  goto* labels[op];
#define Z80_LABEL(h, l)                                      \
  op_##h##l : {                                              \
    constexpr Handler<C> handler = opcode_main<C>[0x##h##l]; \
    handler(c);                                              \
    if (period_spent(c)) goto done;                          \
    Z80_FETCH()                                              \
  }
  Z80_FETCH()
  Z80_GRID(Z80_LABEL)
done:
  c.store();
  end_period();
}

// The checks of Z80_RunChecked: the first marked access of the instruction under way.
struct Checked {
  static constexpr bool checked = true;
  const Z80_Checks* marks;
  int access_kind;
  unsigned address;
  int value;

  Z80_INLINE void access(int kind, unsigned where, int v) {
    if (access_kind != 0 || marks == nullptr) return;
    const uint64_t* map = kind == Z80_READ      ? marks->read
                          : kind == Z80_WRITE   ? marks->write
                          : kind == Z80_PORT_IN ? marks->in
                                                : marks->out;
    if (!Z80_Marked(map, where)) return;
    access_kind = kind;
    address = where;
    value = v;
  }
};

// The checked run loop, also the interrupt step's way to run an opcode from the data bus
// (`bus`, for the first instruction; -1 fetches it as usual).
[[gnu::noinline]] static Z80_Stop run_checked(Cpu<Checked>& c, long steps, int bus) {
  const Z80_Checks* checks = c.checks.marks;
  Z80_Stop stop{};
  for (;;) {
    if (checks && stop.instructions > 0 && Z80_Marked(checks->exec, c.pc)) {
      bool confirmed = true;
      if (checks->confirm) {
        c.sync_out();
        confirmed = checks->confirm(c.pc) != 0;
        c.sync_in();
      }
      if (confirmed) {
        stop.reason = Z80_STOP_BREAK;
        stop.address = c.pc;
        break;
      }
    }
    c.ei_window = false;
    c.checks.access_kind = 0;
    uint8_t op;
    if (bus >= 0) {
      op = uint8_t(bus);
      bus = -1;
    } else {
      ++c.refresh;
      op = c.fetch();
    }
    c.icount -= cycles_main[op];
    execute<Cpu<Checked>, opcode_main<Cpu<Checked>>>(c, op);
    ++stop.instructions;
    stop.period_ended = period_spent(c);
    if (c.checks.access_kind != 0) {
      stop.reason = Z80_STOP_WATCH;
      stop.access = c.checks.access_kind;
      stop.address = c.checks.address;
      stop.value = c.checks.value;
      break;
    }
    if (steps > 0 && stop.instructions >= steps) {
      stop.reason = Z80_STOP_STEPS;
      break;
    }
    if (stop.period_ended) break;
  }
  return stop;
}

Z80_Stop Z80_RunChecked(const Z80_Checks* checks, long steps) {
  begin_period();
  Cpu<Checked> c;
  c.load();
  c.checks = {checks, 0, 0, 0};
  Z80_Stop stop = run_checked(c, steps, -1);
  c.store();
  if (stop.period_ended) end_period();
  return stop;
}

// --- interrupts ----------------------------------------------------------------------------

// Runs an opcode the interrupt step takes from the bus, as if it had been fetched: its cost,
// its handler, and after an EI that enables interrupts the instruction after it. Rare enough
// to go through the checked loop, with nothing marked.
static void execute_from_bus(uint8_t op) {
  Cpu<Checked> c;
  c.load();
  c.checks = {nullptr, 0, 0, 0};
  run_checked(c, 1, op);
  if (c.ei_window) run_checked(c, 1, -1);
  c.ei_window = false;
  c.store();
}

// Accepts the value Z80_Interrupt returned: nothing, an NMI, or a maskable request with the
// data-bus value v, which is dropped while IFF1 is 0.
void Z80_AcceptInterrupt(int v) {
  if (v == Z80_INT_NONE) return;
  if (v != Z80_INT_NMI && !R.IFF1) return;
  R.IFF1 = 0;
  if (R.Halted) {
    R.PC.W++;
    R.Halted = 0;
  }
  uint8_t bus = uint8_t(v);
  unsigned instruction = (unsigned(v) >> 16) & 0xFF;
  if (v != Z80_INT_NMI && R.IM != 2 && instruction != 0xCD && instruction != 0xC3) {
    // IM 1 runs RST 38h; mode 0 one opcode from the bus, unless bits 16 to 23 hold a CALL or
    // JP with its address below.
    execute_from_bus(R.IM == 1 ? 0xFF : bus);
    return;
  }
  Cpu<Unchecked> c;
  c.load();
  if (v == Z80_INT_NMI) {
    c.push(c.pc);
    c.pc = 0x0066;
  } else if (R.IM == 2) {
    c.push(c.pc);
    c.pc = c.read16(uint16_t(bus + 256 * R.I));
  } else {
    if (instruction == 0xCD) c.push(c.pc);
    c.pc = uint16_t(v);
  }
  c.store();
}

int Z80_Execute() {
  Z80_RunPeriod();
  Z80_AcceptInterrupt(Z80_Interrupt());
  return Z80_Running;
}

unsigned Z80() {
  while (Z80_Execute()) {
  }
  return R.PC.W;
}
