// pages.h: what the files of the Z80 core share, and nothing a host needs.
//
// Owns nothing. Declares the seven dispatch tables and the five cycle tables (each defined
// in the file of its page, the cycle tables with the run loop in z80.cpp), the prefix
// handlers that lead from one page to the next, and the few main-page handlers that the
// ED page reuses. Offers the inline helpers every page builds its handlers from: operand
// fetch, the 16-bit memory and stack accesses, and the flag arithmetic of the ALU.
//
//   opcode_main --CB--> opcode_cb
//               --ED--> opcode_ed
//               --DD--> opcode_dd --CB--> opcode_dd_cb
//               --FD--> opcode_fd --CB--> opcode_fd_cb
#pragma once

#include <array>
#include <cstdint>

#include "core/z80.h"

namespace z80core {

using Handler = void (*)();
using OpcodeTable = std::array<Handler, 256>;
using CycleTable = std::array<int, 256>;

extern const OpcodeTable opcode_main, opcode_cb, opcode_ed, opcode_dd, opcode_fd;
extern const OpcodeTable opcode_dd_cb, opcode_fd_cb;

// T-states per opcode byte; Z80_SetWaitStates adds to the first four at run time.
extern CycleTable cycles_main, cycles_cb, cycles_ed, cycles_xx, cycles_xx_cb;

// Prefix handlers (main page slots CB, DD, ED, FD).
void cb();
void dd();
void ed();
void fd();

// Main-page handlers that the ED page holds as well.
void nop();
void ld_xword_hl();
void ld_hl_xword();

// --- memory and stack ----------------------------------------------------------------------
// Every 16-bit value goes through a uint16_t, so the upper half of a pair word stays zero
// and no address outside 0..0xFFFF ever reaches the host.

inline uint8_t read8(uint16_t address) { return uint8_t(Z80_RDMEM(address)); }
inline void write8(uint16_t address, unsigned v) { Z80_WRMEM(address, v & 0xFF); }

inline uint8_t fetch() {
  uint8_t v = read8(R.PC.W);
  ++R.PC.W;
  return v;
}

inline uint16_t fetch16() {
  unsigned lo = fetch();
  unsigned hi = fetch();
  return uint16_t(lo | hi << 8);
}

// The address IX+d or IY+d: the displacement is the next byte, taken as signed.
inline uint16_t index_address(const Z80_Word& x) {
  int8_t d = int8_t(fetch());
  return uint16_t(x.W + d);
}

inline uint16_t read16(uint16_t address) {
  unsigned lo = read8(address);
  unsigned hi = read8(uint16_t(address + 1));
  return uint16_t(lo | hi << 8);
}

// Low byte first, then the high byte at the next address.
inline void write16(uint16_t address, unsigned v) {
  write8(address, v);
  write8(uint16_t(address + 1), v >> 8);
}

inline void push(unsigned v) {
  R.SP.W -= 2;
  write16(R.SP.W, v);
}

inline uint16_t pop() {
  uint16_t v = read16(R.SP.W);
  R.SP.W += 2;
  return v;
}

// --- dispatch ------------------------------------------------------------------------------

// One opcode fetch of a page: count the refresh, read the byte at PC, step past it, charge
// the page's cost and call its handler. The run loop, EI and the prefixes CB, DD, ED and FD
// all go through it.
inline void dispatch(const OpcodeTable& page, const CycleTable& cycles) {
  ++R.Refresh;
  uint8_t op = fetch();
  Z80_ICount -= cycles[op];
  page[op]();
}

// The prefixes cost nothing by themselves, and neither do the ED page's empty slots, an
// ignored DD or FD in front of another prefix, or the empty DD CB slots, so memory full of
// such bytes would run without spending the budget: the period would never end, and the
// periodic service, the only way out of the program, would never run again. The handlers
// that cost nothing (and NOP, which shares its handler with ED's empty slots) count down from
// twice the period's length; an instruction that costs T-states passes at most a few of them
// (DD DD 00: three for 4 T-states), so only such garbage reaches zero, and then the period
// ends as if its budget were spent.
extern int zero_cost_left;

inline void count_zero_cost() {
  if (--zero_cost_left < 0 && Z80_ICount > 0) Z80_ICount = 0;
}

// --- flag arithmetic -----------------------------------------------------------------------
// H is bit 4 of (a XOR v XOR result): the carry or borrow into bit 4. Overflow is the sign
// of a result that the operands' signs cannot give. Bits 5 and 3 of F are left at 0.

inline uint8_t half_carry(unsigned a, unsigned v, unsigned r) { return (a ^ v ^ r) & H_FLAG; }

inline void add8(unsigned v) {
  unsigned a = R.AF.B.h, r = a + v;
  R.AF.B.h = uint8_t(r);
  R.AF.B.l = uint8_t(ZSTable[r & 0xFF] | half_carry(a, v, r) | (((a ^ r) & (v ^ r) & 0x80) >> 5) |
                     (r >> 8));
}

inline void adc8(unsigned v) {
  unsigned a = R.AF.B.h, r = a + v + (R.AF.B.l & C_FLAG);
  R.AF.B.h = uint8_t(r);
  R.AF.B.l = uint8_t(ZSTable[r & 0xFF] | half_carry(a, v, r) | (((a ^ r) & (v ^ r) & 0x80) >> 5) |
                     (r >> 8));
}

// Flags of A - v - borrow; the result, modulo 256, is returned for SUB, SBC and NEG to keep.
inline uint8_t compare8(unsigned v, unsigned borrow) {
  unsigned a = R.AF.B.h, r = a - v - borrow;
  R.AF.B.l = uint8_t(ZSTable[r & 0xFF] | half_carry(a, v, r) | (((a ^ v) & (a ^ r) & 0x80) >> 5) |
                     N_FLAG | ((r >> 8) & C_FLAG));
  return uint8_t(r);
}

inline void sub8(unsigned v) { R.AF.B.h = compare8(v, 0); }
inline void sbc8(unsigned v) { R.AF.B.h = compare8(v, R.AF.B.l & C_FLAG); }
inline void cp8(unsigned v) { compare8(v, 0); }

inline void and8(unsigned v) {
  R.AF.B.h &= v;
  R.AF.B.l = ZSPTable[R.AF.B.h] | H_FLAG;
}

inline void xor8(unsigned v) {
  R.AF.B.h ^= v;
  R.AF.B.l = ZSPTable[R.AF.B.h];
}

inline void or8(unsigned v) {
  R.AF.B.h |= v;
  R.AF.B.l = ZSPTable[R.AF.B.h];
}

// INC and DEC keep C; overflow only from 0x7F up and from 0x80 down.
inline uint8_t inc8(unsigned v) {
  uint8_t r = uint8_t(v + 1);
  R.AF.B.l =
      uint8_t((R.AF.B.l & C_FLAG) | ZSTable[r] | half_carry(v, 1, r) | (r == 0x80 ? V_FLAG : 0));
  return r;
}

inline uint8_t dec8(unsigned v) {
  uint8_t r = uint8_t(v - 1);
  R.AF.B.l = uint8_t((R.AF.B.l & C_FLAG) | ZSTable[r] | half_carry(v, 1, r) |
                     (r == 0x7F ? V_FLAG : 0) | N_FLAG);
  return r;
}

// ADD HL,rr and its index forms: H from bit 11, C from bit 15; S, Z and P/V are kept.
inline void add16(Z80_Word& x, unsigned v) {
  unsigned a = x.W, r = a + v;
  x.W = uint16_t(r);
  R.AF.B.l =
      uint8_t((R.AF.B.l & (S_FLAG | Z_FLAG | V_FLAG)) | ((a ^ v ^ r) >> 8 & H_FLAG) | (r >> 16));
}

// --- rotates, shifts and bit operations of the CB pages ------------------------------------
// Each sets F from its result (H = N = 0) and returns the result for the caller to store.

inline uint8_t shifted(unsigned r, unsigned carry) {
  R.AF.B.l = uint8_t(ZSPTable[r & 0xFF] | carry);
  return uint8_t(r);
}

inline uint8_t rlc(unsigned v) { return shifted(v << 1 | v >> 7, v >> 7); }
inline uint8_t rrc(unsigned v) { return shifted(v >> 1 | v << 7, v & 1); }
inline uint8_t rl(unsigned v) { return shifted(v << 1 | (R.AF.B.l & C_FLAG), v >> 7); }
inline uint8_t rr(unsigned v) { return shifted(v >> 1 | (R.AF.B.l & C_FLAG) << 7, v & 1); }
inline uint8_t sla(unsigned v) { return shifted(v << 1, v >> 7); }
inline uint8_t sra(unsigned v) { return shifted(v >> 1 | (v & 0x80), v & 1); }
inline uint8_t srl(unsigned v) { return shifted(v >> 1, v & 1); }

// SLL shifts a 1 into bit 0; S and P/V are those of the value before that 1 goes in, and the
// result is never zero.
inline uint8_t sll(unsigned v) {
  R.AF.B.l = uint8_t((ZSPTable[(v << 1) & 0xFF] & (S_FLAG | V_FLAG)) | (v >> 7));
  return uint8_t(v << 1 | 1);
}

// BIT n: Z when the bit is clear, S only for a set bit 7, H set, C kept, P/V cleared.
template <int n>
inline void bit(unsigned v) {
  R.AF.B.l = uint8_t((R.AF.B.l & C_FLAG) | H_FLAG | ZSTable[v & (1u << n)]);
}

template <int n>
inline uint8_t res(unsigned v) {
  return uint8_t(v & ~(1u << n));
}

template <int n>
inline uint8_t set(unsigned v) {
  return uint8_t(v | 1u << n);
}

// --- handler families shared by several pages ----------------------------------------------

// The eight ALU operations on one operand; `operand` is evaluated once in each handler, so it
// may fetch (an immediate or a displacement).
#define Z80_ALU_FAMILY(name, operand)           \
  static void add_a_##name() { add8(operand); } \
  static void adc_a_##name() { adc8(operand); } \
  static void sub_##name() { sub8(operand); }   \
  static void sbc_a_##name() { sbc8(operand); } \
  static void and_##name() { and8(operand); }   \
  static void xor_##name() { xor8(operand); }   \
  static void or_##name() { or8(operand); }     \
  static void cp_##name() { cp8(operand); }

// The 32 CB operations on one operand, in page order: eight rotates and shifts, then BIT,
// RES and SET for each bit. `OP(op, name, where)` and `BIT(n, name, where)` build one
// handler and one bit's three handlers.
#define Z80_CB_FAMILY(OP, BIT, name, where)                                               \
  OP(rlc, name, where)                                                                    \
  OP(rrc, name, where) OP(rl, name, where) OP(rr, name, where) OP(sla, name, where)       \
      OP(sra, name, where) OP(sll, name, where) OP(srl, name, where) BIT(0, name, where)  \
          BIT(1, name, where) BIT(2, name, where) BIT(3, name, where) BIT(4, name, where) \
              BIT(5, name, where) BIT(6, name, where) BIT(7, name, where)

// The CB operations on one byte in memory at `address` (evaluated once, before the read):
// one read, then one write of the result, even when it equals the byte read; BIT only reads.
#define Z80_CB_MEMORY_OP(op, name, address) \
  static void op##_##name() {               \
    uint16_t at = address;                  \
    write8(at, op(read8(at)));              \
  }
#define Z80_CB_MEMORY_BIT(n, name, address)                  \
  static void bit_##n##_##name() { bit<n>(read8(address)); } \
  static void res_##n##_##name() {                           \
    uint16_t at = address;                                   \
    write8(at, res<n>(read8(at)));                           \
  }                                                          \
  static void set_##n##_##name() {                           \
    uint16_t at = address;                                   \
    write8(at, set<n>(read8(at)));                           \
  }
#define Z80_CB_MEMORY_FAMILY(name, address) \
  Z80_CB_FAMILY(Z80_CB_MEMORY_OP, Z80_CB_MEMORY_BIT, name, address)

// The seven registers of the operand slots B, C, D, E, H, L and A: `M(name, register)` for
// each.
#define Z80_EACH_REGISTER(M) \
  M(b, R.BC.B.h)             \
  M(c, R.BC.B.l) M(d, R.DE.B.h) M(e, R.DE.B.l) M(h, R.HL.B.h) M(l, R.HL.B.l) M(a, R.AF.B.h)

}  // namespace z80core
