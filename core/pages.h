// pages.h: what the files of the Z80 core share, and nothing a host needs.
//
// Owns nothing. Defines Cpu, the state of one call of the run function: the hot state (PC,
// the budget, the refresh counter) in host registers, the rest of the record in R,
// and the accesses through which every handler reaches memory, ports and the host. Declares
// the five cycle tables (defined with the run function in z80.cpp) and the prefix handlers
// that lead from one page to the next. Offers the inline helpers every page builds its
// handlers from: the dispatch of one opcode, the flag arithmetic of the ALU, the rotates and
// the handler families shared by several pages.
//
// A handler is a function template on the Cpu type, so that the fast run function and the
// checked one (z80.h, Z80_RunChecked) are compiled from the same handlers, and so that a host
// can compile both with its own memory callbacks in view (core/run.h). A page is a table
// of 256 handlers; dispatch turns it into a switch whose cases call their handler directly
// (the fast run function does the same for the main page with a jump per opcode), so every
// handler inlines into the one run function.
//
//   opcode_main --CB--> opcode_cb
//               --ED--> opcode_ed
//               --DD--> opcode_dd --CB--> opcode_dd_cb
//               --FD--> opcode_fd --CB--> opcode_fd_cb
#pragma once

#include <array>
#include <concepts>
#include <cstdint>

#include "core/z80.h"

#define Z80_INLINE [[gnu::always_inline]] inline

namespace z80core {

template <class C>
using Handler = void (*)(C&);
template <class C>
using OpcodeTable = std::array<Handler<C>, 256>;
using CycleTable = std::array<int, 256>;
using FetchTable = std::array<uint64_t, 256>;

// T-states per opcode byte; Z80_SetWaitStates adds to the first four at run time.
extern CycleTable cycles_main, cycles_cb, cycles_ed, cycles_xx, cycles_xx_cb;

// The budget and the refresh counter share one host register, the clock: the refresh counter
// in the upper 32 bits, the budget plus 2^31 in the lower (the budget never leaves -2^31 ..
// 2^31, so nothing carries from one half into the other). An opcode fetch counts the refresh
// and charges its T-states with one addition of 2^32 less its cost: the fetch tables hold that
// for the four pages whose bytes are fetched as opcodes, kept beside their cycle tables.
constexpr uint64_t CLOCK_FETCH = uint64_t(1) << 32;
constexpr uint32_t CLOCK_BIAS = 0x80000000u;
constexpr uint64_t fetch_cost(int cycles) { return CLOCK_FETCH - uint64_t(int64_t(cycles)); }
extern FetchTable fetch_main, fetch_cb, fetch_ed, fetch_xx;
// Moves on whenever Z80_SetWaitStates changes the tables, so that what was taken from them
// (the decoded run's charges) is taken again.
extern int cycle_tables_version;

// A run function inlines every handler into its loop: that is what makes it fast, and what
// makes its file take some twenty seconds to compile. A file that compiles run functions only
// to compare with or to take a rare step through (the core's tests' hosts, the browser's
// checked run, which has no debugger to serve) defines Z80_HANDLERS_OUT_OF_LINE before it
// includes core/run.h: each handler is then a function of its own, the same code compiled in
// a third of the time, run about half as fast.
#ifdef Z80_HANDLERS_OUT_OF_LINE
#define Z80_HANDLER_LINKAGE [[gnu::noinline]]
#else
#define Z80_HANDLER_LINKAGE Z80_INLINE
#endif
#define HANDLER(name) \
  template <class C>  \
  Z80_HANDLER_LINKAGE void name([[maybe_unused]] C& c)

// Prefix handlers (main page slots CB, DD, ED, FD), each defined after its page.
HANDLER(cb);
HANDLER(dd);
HANDLER(ed);
HANDLER(fd);

// --- register pairs ------------------------------------------------------------------------

// EX DE,HL and EXX exchange whole pairs as 16-bit words (every write of a half stores its
// whole pair, below, so these loads are forwarded from the last store). The upper halves of
// the words stay zero.
Z80_INLINE void exchange(Z80_Word& x, Z80_Word& y) {
  uint16_t xw = x.W, yw = y.W;
  x.W = yw;
  y.W = xw;
}

// A register pair of the record as the handlers see it. A write of one half is a 16-bit
// store of the whole pair (the other half loaded and merged): a 16-bit load of the pair (ADD
// HL,HL, PUSH, an address) that follows a store of one byte of it cannot be forwarded from the
// store buffer and waits until the store reaches the cache, while a byte load from a 16-bit
// store is forwarded. LD E,(HL) / INC HL / LD D,(HL) / ADD IX,DE, and H and L rewritten before
// the next ADD HL,HL, are common in calculator code. Every write of a half must do so: a
// single byte store left among them (DEC C before LD B,n) stalls the next merge's load.
template <Z80_Word Z80_RegisterSet::*M>
struct Pair {
  template <unsigned Shift>
  struct Half {
    Z80_INLINE operator uint8_t() const { return Shift != 0 ? (R.*M).B.h : (R.*M).B.l; }
    Z80_INLINE const Half& operator=(unsigned v) const {
      Z80_Word& w = R.*M;
      w.W = uint16_t((w.W & ~(0xFFu << Shift)) | (v & 0xFFu) << Shift);
      return *this;
    }
    Z80_INLINE const Half& operator=(const Half& v) const { return *this = unsigned(uint8_t(v)); }
    template <unsigned S>
    Z80_INLINE const Half& operator=(const Half<S>& v) const {
      return *this = unsigned(uint8_t(v));
    }
    Z80_INLINE uint8_t operator--() const { return *this = uint8_t(*this) - 1u, uint8_t(*this); }
  };
  struct Halves {
    Half<0> l;
    Half<8> h;
  };
  static constexpr Halves B{};
  static constexpr uint16_t& W = (R.*M).W;
  static constexpr uint32_t& D = (R.*M).D;
  Z80_INLINE operator Z80_Word&() const { return R.*M; }
};

// --- the state of a run --------------------------------------------------------------------

// What a period keeps from one call of a run function to the next: a checked run may return
// in the middle of a period, and the next call, checked or not, goes on with it.
struct PeriodState {
  bool open;           // a period has started and its budget is not yet spent
  bool ei_window;      // the last instruction was an EI that enabled interrupts
  int zero_cost_left;  // see count_zero_cost
};
extern PeriodState period;
// The register dump of z80.h, reading the stack with the host's read.
void print_registers(int (*read)(int address));

// A run begins a period unless one is open, and ends it when its budget is spent (refilled
// for the next).
inline void begin_period() {
  if (period.open) return;
  period.open = true;
  period.ei_window = false;
  period.zero_cost_left = 2 * Z80_IPeriod;
  Z80_Running = 1;
  InitTables();
}

inline void end_period() {
  period.open = false;
  Z80_ICount += Z80_IPeriod;
}

// The checks of the fast run: none, compiled to nothing.
struct Unchecked {
  static constexpr bool checked = false;
  static constexpr bool decoded = false;
  void access(int, unsigned, int) {}
};

// What the run functions need of a host's access class: the four accesses, doing exactly what
// its Z80_RDMEM, Z80_WRMEM, Z80_In and Z80_Out do, and whether its memory accesses touch
// nothing but memory (plain_memory: then the record is brought up to date only around the
// port callbacks, since nothing could see the difference around a memory access). A host
// that hands the core its memory as one array declares more (DecodedHost, core/decoded.h).
template <class Host>
concept AccessHost = requires(int a, int v) {
  { Host::plain_memory } -> std::convertible_to<bool>;
  { Host::read(a) } -> std::convertible_to<int>;
  Host::write(a, v);
  { Host::in(a) } -> std::convertible_to<int>;
  Host::out(a, v);
};

// How the run functions reach the host's memory and ports: through the callbacks of z80.h.
// A host that compiles the run functions itself (core/run.h) passes a class with the same
// four functions defined where the compiler sees them, so that they inline into every
// handler.
struct Callbacks {
  static constexpr bool plain_memory = false;
  static int read(int address) { return Z80_RDMEM(address); }
  static void write(int address, int value) { Z80_WRMEM(address, value); }
  static int in(int port) { return Z80_In(port); }
  static void out(int port, int value) { Z80_Out(port, value); }
};

template <class Host, class Checks>
struct Cpu {
  // The hot state, kept in host registers; written to R and Z80_ICount before each callback
  // and read back after it, so that a callback sees the record current and may change it.
  // PC is a full host word (the compiler keeps it in a register more readily) whose low 16
  // bits are the Z80's PC: an opcode or operand fetch steps it without wrapping (one
  // instruction less), so after a fetch at FFFF it is 10000h; every use as an address or value
  // takes its low half, and every other change of it wraps. The budget and the refresh
  // counter are the clock.
  unsigned pc;
  uint64_t clock;
  // A and F, 0..FF each: every ALU instruction reads and writes them.
  unsigned a, f;
  // The period's own state, which no callback sees.
  bool ei_window;
  Checks checks;
  // The rest of the record stays in place; SP too, which measured faster there than in a
  // host register (one register more for the others).
  static constexpr uint16_t& sp = R.SP.W;
  static constexpr Pair<&Z80_RegisterSet::BC> BC{};
  static constexpr Pair<&Z80_RegisterSet::DE> DE{};
  static constexpr Pair<&Z80_RegisterSet::HL> HL{};
  static constexpr Pair<&Z80_RegisterSet::IX> IX{};
  static constexpr Pair<&Z80_RegisterSet::IY> IY{};

  Z80_INLINE void sync_out() const {
    R.PC.D = uint16_t(pc);
    Z80_ICount = icount();
    R.Refresh = refresh();
    R.AF.B.h = uint8_t(a);
    R.AF.B.l = uint8_t(f);
  }
  Z80_INLINE void sync_in() {
    pc = R.PC.W;
    a = R.AF.B.h;
    f = R.AF.B.l;
    clock = uint64_t(R.Refresh) << 32 | uint32_t(uint32_t(Z80_ICount) + CLOCK_BIAS);
  }

  Z80_INLINE unsigned af() const { return a << 8 | f; }
  Z80_INLINE void set_af(unsigned v) {
    a = (v >> 8) & 0xFF;
    f = v & 0xFF;
  }

  // The clock's halves.
  Z80_INLINE int icount() const { return int(uint32_t(clock) - CLOCK_BIAS); }
  Z80_INLINE uint32_t refresh() const { return uint32_t(clock >> 32); }
  Z80_INLINE void set_refresh(uint32_t r) { clock = uint64_t(r) << 32 | uint32_t(clock); }
  Z80_INLINE bool budget_spent() const { return uint32_t(clock) <= CLOCK_BIAS; }
  // T-states beyond the table's, for a jump taken, a call or return made, a repetition.
  Z80_INLINE void spend(int t) { clock -= uint64_t(int64_t(t)); }
  // Ends the period after this instruction (HALT, and the guard against code that costs
  // nothing): a budget left is given up.
  Z80_INLINE void give_up_budget() {
    if (!budget_spent()) clock = (clock & ~uint64_t(0xFFFFFFFF)) | CLOCK_BIAS;
  }
  // One opcode fetch's refresh and cost, from a fetch table.
  Z80_INLINE void charge_fetch(const FetchTable& costs, uint8_t op) { clock += costs[op]; }

  // From the record and the period at the start of a run, back at its end.
  Z80_INLINE void load() {
    sync_in();
    ei_window = period.ei_window;
  }
  Z80_INLINE void store() const {
    sync_out();
    period.ei_window = ei_window;
  }

  // --- memory and ports ----------------------------------------------------------------------
  // Every 16-bit value goes through a uint16_t, so the upper half of a pair word stays zero
  // and no address outside 0..0xFFFF ever reaches the host.

  // A byte from the host (Z80_RDMEM, Z80_In) and a byte to it (Z80_WRMEM, Z80_Out), with the
  // record current during the call; the kind of access is what the checks see.
  template <int (*callback)(int)>
  Z80_INLINE uint8_t ask(int kind, unsigned where) {
    sync_out();
    uint8_t v = uint8_t(callback(int(where)));
    sync_in();
    checks.access(kind, where, v);
    return v;
  }
  template <void (*callback)(int, int)>
  Z80_INLINE void tell(int kind, unsigned where, unsigned v) {
    sync_out();
    callback(int(where), int(v & 0xFF));
    sync_in();
    checks.access(kind, where, int(v & 0xFF));
  }
  Z80_INLINE uint8_t read8(uint16_t address) {
    if constexpr (Host::plain_memory) {
      uint8_t v = uint8_t(Host::read(address));
      checks.access(Z80_READ, address, v);
      return v;
    } else {
      return ask<Host::read>(Z80_READ, address);
    }
  }
  Z80_INLINE void write8(uint16_t address, unsigned v) {
    if constexpr (Checks::decoded) {
      checks.write(address, v & 0xFF);
    } else if constexpr (Host::plain_memory) {
      Host::write(address, int(v & 0xFF));
      checks.access(Z80_WRITE, address, int(v & 0xFF));
    } else {
      tell<Host::write>(Z80_WRITE, address, v);
    }
  }
  Z80_INLINE uint8_t in(uint8_t port) { return ask<Host::in>(Z80_PORT_IN, port); }
  Z80_INLINE void out(uint8_t port, unsigned v) { tell<Host::out>(Z80_PORT_OUT, port, v); }
  // Z80_Patch, Z80_Reti, Z80_Retn.
  template <class Hook>
  Z80_INLINE void notify(Hook hook) {
    sync_out();
    hook();
    sync_in();
  }

  // The next byte of the instruction: read at PC, or in the decoded run (core/decoded.h) taken
  // from the decoded instruction, which holds the bytes that follow its opcodes.
  Z80_INLINE uint8_t fetch() {
    if constexpr (Checks::decoded) {
      return checks.operand();
    } else {
      uint8_t v = read8(uint16_t(pc));
      ++pc;
      return v;
    }
  }
  // A jump, call or return not taken: steps over its operand. The decoded run, whose PC is
  // past the whole instruction already, notes which way the branch went.
  Z80_INLINE void skip(unsigned n) {
    if constexpr (Checks::decoded) {
      checks.taken = false;
    } else {
      pc = uint16_t(pc + n);
    }
  }
  // The two bytes are read one after the other with nothing between, so the decoded run reads
  // them in one load.
  Z80_INLINE uint16_t fetch16() {
    if constexpr (Checks::decoded) {
      return checks.operand16();
    } else {
      unsigned lo = fetch();
      unsigned hi = fetch();
      return uint16_t(lo | hi << 8);
    }
  }
  // The address IX+d or IY+d: the displacement is the next byte, taken as signed.
  Z80_INLINE uint16_t index_address(const Z80_Word& x) {
    int8_t d = int8_t(fetch());
    return uint16_t(x.W + d);
  }
  Z80_INLINE uint16_t read16(uint16_t address) {
    unsigned lo = read8(address);
    unsigned hi = read8(uint16_t(address + 1));
    return uint16_t(lo | hi << 8);
  }
  // Low byte first, then the high byte at the next address.
  Z80_INLINE void write16(uint16_t address, unsigned v) {
    write8(address, v);
    write8(uint16_t(address + 1), v >> 8);
  }
  Z80_INLINE void push(unsigned v) {
    sp -= 2;
    write16(sp, v);
  }
  Z80_INLINE uint16_t pop() {
    uint16_t v = read16(sp);
    sp += 2;
    return v;
  }
};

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

// --- dispatch ------------------------------------------------------------------------------

// The 256 cases of a page's switch, each calling its handler by name.
#define Z80_CASE(n)                         \
  case n: {                                 \
    constexpr Handler<C> handler = page[n]; \
    handler(c);                             \
    break;                                  \
  }
#define Z80_CASE4(n) Z80_CASE(n) Z80_CASE(n + 1) Z80_CASE(n + 2) Z80_CASE(n + 3)
#define Z80_CASE16(n) Z80_CASE4(n) Z80_CASE4(n + 4) Z80_CASE4(n + 8) Z80_CASE4(n + 12)
#define Z80_CASE64(n) Z80_CASE16(n) Z80_CASE16(n + 16) Z80_CASE16(n + 32) Z80_CASE16(n + 48)

// Runs the handler of opcode op of a page.
template <class C, const OpcodeTable<C>& page>
Z80_INLINE void execute(C& c, uint8_t op) {
  switch (op) {
    Z80_CASE64(0x00)
    Z80_CASE64(0x40)
    Z80_CASE64(0x80)
    Z80_CASE64(0xC0)
  }
}

// One opcode fetch of a page: count the refresh, read the byte at PC, step past it, charge
// the page's cost and run its handler. The prefixes CB, DD, ED and FD go through it; the run
// functions fetch the main page's opcodes the same way in their own loops (z80.cpp).
template <class C, const OpcodeTable<C>& page>
Z80_INLINE void dispatch(C& c, const FetchTable& costs) {
  uint8_t op = c.fetch();
  c.charge_fetch(costs, op);
  execute<C, page>(c, op);
}

// The prefixes cost nothing by themselves, and neither do the ED page's empty slots, an
// ignored DD or FD in front of another prefix, or the empty DD CB slots, so memory full of
// such bytes would run without spending the budget: the period would never end, and the
// periodic service, the only way out of the program, would never run again. The handlers
// that cost nothing (and NOP, which shares its handler with ED's empty slots) count down from
// twice the period's length; an instruction that costs T-states passes at most a few of them
// (DD DD 00: three for 4 T-states), so only such garbage reaches zero, and then the period
// ends as if its budget were spent.
template <class C>
Z80_INLINE void count_zero_cost(C& c) {
  if (--period.zero_cost_left < 0) c.give_up_budget();
}

// --- flag arithmetic -----------------------------------------------------------------------
// H is bit 4 of (a XOR v XOR result): the carry or borrow into bit 4. Overflow is the sign
// of a result that the operands' signs cannot give. Bits 5 and 3 of F are left at 0.

inline uint8_t half_carry(unsigned a, unsigned v, unsigned r) { return (a ^ v ^ r) & H_FLAG; }

template <class C>
Z80_INLINE void add8(C& c, unsigned v) {
  unsigned a = c.a, r = a + v;
  c.a = uint8_t(r);
  c.f = uint8_t(ZSTable[r & 0xFF] | half_carry(a, v, r) | (((a ^ r) & (v ^ r) & 0x80) >> 5) |
                (r >> 8));
}

template <class C>
Z80_INLINE void adc8(C& c, unsigned v) {
  unsigned a = c.a, r = a + v + (c.f & C_FLAG);
  c.a = uint8_t(r);
  c.f = uint8_t(ZSTable[r & 0xFF] | half_carry(a, v, r) | (((a ^ r) & (v ^ r) & 0x80) >> 5) |
                (r >> 8));
}

// Flags of A - v - borrow; the result, modulo 256, is returned for SUB, SBC and NEG to keep.
template <class C>
Z80_INLINE uint8_t compare8(C& c, unsigned v, unsigned borrow) {
  unsigned a = c.a, r = a - v - borrow;
  c.f = uint8_t(ZSTable[r & 0xFF] | half_carry(a, v, r) | (((a ^ v) & (a ^ r) & 0x80) >> 5) |
                N_FLAG | ((r >> 8) & C_FLAG));
  return uint8_t(r);
}

template <class C>
Z80_INLINE void sub8(C& c, unsigned v) {
  c.a = compare8(c, v, 0);
}
template <class C>
Z80_INLINE void sbc8(C& c, unsigned v) {
  c.a = compare8(c, v, c.f & C_FLAG);
}
template <class C>
Z80_INLINE void cp8(C& c, unsigned v) {
  compare8(c, v, 0);
}

template <class C>
Z80_INLINE void and8(C& c, unsigned v) {
  c.a &= v;
  c.f = ZSPTable[c.a] | H_FLAG;
}
template <class C>
Z80_INLINE void xor8(C& c, unsigned v) {
  c.a ^= v;
  c.f = ZSPTable[c.a];
}
template <class C>
Z80_INLINE void or8(C& c, unsigned v) {
  c.a |= v;
  c.f = ZSPTable[c.a];
}

// INC and DEC keep C; overflow only from 0x7F up and from 0x80 down.
template <class C>
Z80_INLINE uint8_t inc8(C& c, unsigned v) {
  uint8_t r = uint8_t(v + 1);
  c.f = uint8_t((c.f & C_FLAG) | ZSTable[r] | half_carry(v, 1, r) | (r == 0x80 ? V_FLAG : 0));
  return r;
}
template <class C>
Z80_INLINE uint8_t dec8(C& c, unsigned v) {
  uint8_t r = uint8_t(v - 1);
  c.f = uint8_t((c.f & C_FLAG) | ZSTable[r] | half_carry(v, 1, r) | (r == 0x7F ? V_FLAG : 0) |
                N_FLAG);
  return r;
}

// ADD HL,rr and its index forms: H from bit 11, C from bit 15; S, Z and P/V are kept.
template <class C>
Z80_INLINE void add16(C& c, Z80_Word& x, unsigned v) {
  unsigned a = x.W, r = a + v;
  x.W = uint16_t(r);
  c.f = uint8_t((c.f & (S_FLAG | Z_FLAG | V_FLAG)) | ((a ^ v ^ r) >> 8 & H_FLAG) | (r >> 16));
}

// --- rotates, shifts and bit operations of the CB pages ------------------------------------
// Each sets F from its result (H = N = 0) and returns the result for the caller to store.

template <class C>
Z80_INLINE uint8_t shifted(C& c, unsigned r, unsigned carry) {
  c.f = uint8_t(ZSPTable[r & 0xFF] | carry);
  return uint8_t(r);
}

// clang-format off
template <class C> Z80_INLINE uint8_t rlc(C& c, unsigned v) { return shifted(c, v << 1 | v >> 7, v >> 7); }
template <class C> Z80_INLINE uint8_t rrc(C& c, unsigned v) { return shifted(c, v >> 1 | v << 7, v & 1); }
template <class C> Z80_INLINE uint8_t rl(C& c, unsigned v) { return shifted(c, v << 1 | (c.f & C_FLAG), v >> 7); }
template <class C> Z80_INLINE uint8_t rr(C& c, unsigned v) { return shifted(c, v >> 1 | (c.f & C_FLAG) << 7, v & 1); }
template <class C> Z80_INLINE uint8_t sla(C& c, unsigned v) { return shifted(c, v << 1, v >> 7); }
template <class C> Z80_INLINE uint8_t sra(C& c, unsigned v) { return shifted(c, v >> 1 | (v & 0x80), v & 1); }
template <class C> Z80_INLINE uint8_t srl(C& c, unsigned v) { return shifted(c, v >> 1, v & 1); }
// clang-format on

// SLL shifts a 1 into bit 0; S and P/V are those of the value before that 1 goes in, and the
// result is never zero.
template <class C>
Z80_INLINE uint8_t sll(C& c, unsigned v) {
  c.f = uint8_t((ZSPTable[(v << 1) & 0xFF] & (S_FLAG | V_FLAG)) | (v >> 7));
  return uint8_t(v << 1 | 1);
}

// BIT n: Z when the bit is clear, S only for a set bit 7, H set, C kept, P/V cleared.
template <int n, class C>
Z80_INLINE void bit(C& c, unsigned v) {
  c.f = uint8_t((c.f & C_FLAG) | H_FLAG | ZSTable[v & (1u << n)]);
}

template <int n, class C>
Z80_INLINE uint8_t res(C&, unsigned v) {
  return uint8_t(v & ~(1u << n));
}

template <int n, class C>
Z80_INLINE uint8_t set(C&, unsigned v) {
  return uint8_t(v | 1u << n);
}

// --- handler families shared by several pages ----------------------------------------------

// The eight ALU operations on one operand; `operand` is evaluated once in each handler, so it
// may fetch (an immediate or a displacement).
#define Z80_ALU_FAMILY(name, operand)         \
  HANDLER(add_a_##name) { add8(c, operand); } \
  HANDLER(adc_a_##name) { adc8(c, operand); } \
  HANDLER(sub_##name) { sub8(c, operand); }   \
  HANDLER(sbc_a_##name) { sbc8(c, operand); } \
  HANDLER(and_##name) { and8(c, operand); }   \
  HANDLER(xor_##name) { xor8(c, operand); }   \
  HANDLER(or_##name) { or8(c, operand); }     \
  HANDLER(cp_##name) { cp8(c, operand); }

// The 32 CB operations on one operand, in page order: eight rotates and shifts, then BIT,
// RES and SET for each bit. `OP(op, name, where)` and `BIT(n, name, where)` build one
// handler and one bit's three handlers.
// clang-format off
#define Z80_CB_FAMILY(OP, BIT, name, where)                                                   \
  OP(rlc, name, where) OP(rrc, name, where) OP(rl, name, where) OP(rr, name, where)           \
  OP(sla, name, where) OP(sra, name, where) OP(sll, name, where) OP(srl, name, where)         \
  BIT(0, name, where) BIT(1, name, where) BIT(2, name, where) BIT(3, name, where)             \
  BIT(4, name, where) BIT(5, name, where) BIT(6, name, where) BIT(7, name, where)
// clang-format on

// The CB operations on one byte in memory at `address` (evaluated once, before the read):
// one read, then one write of the result, even when it equals the byte read; BIT only reads.
#define Z80_CB_MEMORY_OP(op, name, address) \
  HANDLER(op##_##name) {                    \
    uint16_t at = address;                  \
    c.write8(at, op(c, c.read8(at)));       \
  }
#define Z80_CB_MEMORY_BIT(n, name, address)                  \
  HANDLER(bit_##n##_##name) { bit<n>(c, c.read8(address)); } \
  HANDLER(res_##n##_##name) {                                \
    uint16_t at = address;                                   \
    c.write8(at, res<n>(c, c.read8(at)));                    \
  }                                                          \
  HANDLER(set_##n##_##name) {                                \
    uint16_t at = address;                                   \
    c.write8(at, set<n>(c, c.read8(at)));                    \
  }
#define Z80_CB_MEMORY_FAMILY(name, address) \
  Z80_CB_FAMILY(Z80_CB_MEMORY_OP, Z80_CB_MEMORY_BIT, name, address)

// The seven registers of the operand slots B, C, D, E, H, L and A: `M(name, register)` for
// each.
#define Z80_EACH_REGISTER(M) \
  M(b, c.BC.B.h)             \
  M(c, c.BC.B.l) M(d, c.DE.B.h) M(e, c.DE.B.l) M(h, c.HL.B.h) M(l, c.HL.B.l) M(a, c.a)

}  // namespace z80core
