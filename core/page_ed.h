// page_ed.h: the ED page, opcode_ed.
//
// Port I/O through C, ADC and SBC on HL, 16-bit loads at an immediate address, NEG, RETN and
// RETI with their host notices, the interrupt modes, the I and R registers, RLD and RRD, the
// block transfer, search and I/O instructions, and ED FE, which hands the registers to the
// host (Z80_Patch). Every other byte after ED is a two-byte no-op (the main page's nop).
//
//   repeating block instructions: one step per execution; to repeat, PC goes back onto the
//   ED and 5 T-states are charged, so a period can end, and an interrupt be taken, between
//   two steps.
#pragma once

#include "core/page_main.h"

namespace z80core {

// --- input and output group ----------------------------------------------------------------
// The port is C alone; B never reaches the host. IN sets S, Z and P/V from the byte read and
// keeps C.

template <class C>
Z80_INLINE uint8_t in_c(C& c) {
  uint8_t v = uint8_t(c.in(c.BC.B.l));
  c.f = uint8_t((c.f & C_FLAG) | ZSPTable[v]);
  return v;
}
HANDLER(in_b_c) { c.BC.B.h = in_c(c); }
HANDLER(in_c_c) { c.BC.B.l = in_c(c); }
HANDLER(in_d_c) { c.DE.B.h = in_c(c); }
HANDLER(in_e_c) { c.DE.B.l = in_c(c); }
HANDLER(in_h_c) { c.HL.B.h = in_c(c); }
HANDLER(in_l_c) { c.HL.B.l = in_c(c); }
HANDLER(in_a_c) { c.a = in_c(c); }
HANDLER(in_0_c) { in_c(c); }
HANDLER(out_c_b) { c.out(c.BC.B.l, c.BC.B.h); }
HANDLER(out_c_c) { c.out(c.BC.B.l, c.BC.B.l); }
HANDLER(out_c_d) { c.out(c.BC.B.l, c.DE.B.h); }
HANDLER(out_c_e) { c.out(c.BC.B.l, c.DE.B.l); }
HANDLER(out_c_h) { c.out(c.BC.B.l, c.HL.B.h); }
HANDLER(out_c_l) { c.out(c.BC.B.l, c.HL.B.l); }
HANDLER(out_c_a) { c.out(c.BC.B.l, c.a); }
HANDLER(out_c_0) { c.out(c.BC.B.l, 0); }

// --- 16-bit arithmetic group ---------------------------------------------------------------
// S from bit 15, Z from the whole word, H from bit 11, overflow of the signed 16-bit sum.

template <class C>
Z80_INLINE void adc16(C& c, unsigned v) {
  unsigned a = c.HL.W, r = a + v + (c.f & C_FLAG);
  c.HL.W = uint16_t(r);
  c.f = uint8_t((r >> 8 & S_FLAG) | (c.HL.W == 0 ? Z_FLAG : 0) | ((a ^ v ^ r) >> 8 & H_FLAG) |
                (((a ^ r) & (v ^ r) & 0x8000) >> 13) | (r >> 16));
}
template <class C>
Z80_INLINE void sbc16(C& c, unsigned v) {
  unsigned a = c.HL.W, r = a - v - (c.f & C_FLAG);
  c.HL.W = uint16_t(r);
  c.f = uint8_t((r >> 8 & S_FLAG) | (c.HL.W == 0 ? Z_FLAG : 0) | ((a ^ v ^ r) >> 8 & H_FLAG) |
                (((a ^ v) & (a ^ r) & 0x8000) >> 13) | N_FLAG | (r >> 16 & C_FLAG));
}
HANDLER(adc_hl_bc) { adc16(c, c.BC.W); }
HANDLER(adc_hl_de) { adc16(c, c.DE.W); }
HANDLER(adc_hl_hl) { adc16(c, c.HL.W); }
HANDLER(adc_hl_sp) { adc16(c, c.sp); }
HANDLER(sbc_hl_bc) { sbc16(c, c.BC.W); }
HANDLER(sbc_hl_de) { sbc16(c, c.DE.W); }
HANDLER(sbc_hl_hl) { sbc16(c, c.HL.W); }
HANDLER(sbc_hl_sp) { sbc16(c, c.sp); }

// --- 16-bit load group ---------------------------------------------------------------------
// ED 63 and ED 6B are the main page's LD (nn),HL and LD HL,(nn).

HANDLER(ld_bc_xword) { c.BC.W = c.read16(c.fetch16()); }
HANDLER(ld_de_xword) { c.DE.W = c.read16(c.fetch16()); }
HANDLER(ld_sp_xword) { c.sp = c.read16(c.fetch16()); }
HANDLER(ld_xword_bc) {
  uint16_t nn = c.fetch16();
  c.write16(nn, c.BC.W);
}
HANDLER(ld_xword_de) {
  uint16_t nn = c.fetch16();
  c.write16(nn, c.DE.W);
}
HANDLER(ld_xword_sp) {
  uint16_t nn = c.fetch16();
  c.write16(nn, c.sp);
}

// --- general-purpose arithmetic and CPU control group --------------------------------------

// NEG is SUB from zero.
HANDLER(neg) {
  uint8_t v = c.a;
  c.a = 0;
  sub8(c, v);
}

HANDLER(im_0) { R.IM = 0; }
HANDLER(im_1) { R.IM = 1; }
HANDLER(im_2) { R.IM = 2; }

// LD A,R: the low seven bits count opcode fetches, bit 7 is the one last loaded by LD R,A.
// Both loads report IFF2 in P/V.
template <class C>
Z80_INLINE void ld_a_ir(C& c, unsigned v) {
  c.a = uint8_t(v);
  c.f = uint8_t((c.f & C_FLAG) | ZSTable[c.a] | (R.IFF2 ? V_FLAG : 0));
}
HANDLER(ld_a_i) { ld_a_ir(c, R.I); }
HANDLER(ld_a_r) { ld_a_ir(c, (c.refresh() & 0x7F) | (R.RefreshLoaded & 0x80)); }
HANDLER(ld_i_a) { R.I = c.a; }
HANDLER(ld_r_a) { c.set_refresh(R.RefreshLoaded = c.a); }

// Hands the whole record to the host, which may change any register.
HANDLER(patch) {
  count_zero_cost(c);
  c.notify([] { Z80_Patch(&R); });
}

// --- call and return group -----------------------------------------------------------------

HANDLER(retn) {
  R.IFF1 = R.IFF2;
  c.notify(Z80_Retn);
  c.pc = c.pop();
  c.spend(6);
}
HANDLER(reti) {
  c.notify(Z80_Reti);
  c.pc = c.pop();
  c.spend(6);
}

// --- rotate digit group --------------------------------------------------------------------
// The four digits of A's low half and the byte at HL rotate as one; A's high digit stays.

HANDLER(rld) {
  unsigned m = c.read8(c.HL.W), a = c.a;
  c.write8(c.HL.W, (m << 4 | (a & 0x0F)) & 0xFF);
  c.a = uint8_t((a & 0xF0) | m >> 4);
  c.f = uint8_t((c.f & C_FLAG) | ZSPTable[c.a]);
}
HANDLER(rrd) {
  unsigned m = c.read8(c.HL.W), a = c.a;
  c.write8(c.HL.W, (a << 4 | m >> 4) & 0xFF);
  c.a = uint8_t((a & 0xF0) | (m & 0x0F));
  c.f = uint8_t((c.f & C_FLAG) | ZSPTable[c.a]);
}

// --- exchange, block transfer and search group ---------------------------------------------

HANDLER(repeat) {
  c.pc = uint16_t(c.pc - 2);
  c.spend(5);
}

// Transfer: S, Z, bits 5 and 3 and C kept; H and N cleared; P/V while BC is not 0.
constexpr uint8_t kKeptByTransfer = S_FLAG | Z_FLAG | Y_FLAG | X_FLAG | C_FLAG;
template <int step, class C>
Z80_INLINE void transfer(C& c) {
  c.write8(c.DE.W, c.read8(c.HL.W));
  --c.BC.W;
  c.DE.W = uint16_t(c.DE.W + step);
  c.HL.W = uint16_t(c.HL.W + step);
  c.f = uint8_t((c.f & kKeptByTransfer) | (c.BC.W != 0 ? V_FLAG : 0));
}
HANDLER(ldi) { transfer<1>(c); }
HANDLER(ldd) { transfer<-1>(c); }
HANDLER(ldir) {
  transfer<1>(c);
  if (c.BC.W != 0) repeat(c);
}
HANDLER(lddr) {
  transfer<-1>(c);
  if (c.BC.W != 0) repeat(c);
}

// Search: A - (HL) sets S, Z and H (the borrow from bit 4); N set, C kept; P/V while BC is
// not 0. The repeating forms stop at a match.
template <int step, class C>
Z80_INLINE void search(C& c) {
  unsigned v = c.read8(c.HL.W), a = c.a, r = (a - v) & 0xFF;
  --c.BC.W;
  c.HL.W = uint16_t(c.HL.W + step);
  c.f = uint8_t((c.f & C_FLAG) | N_FLAG | ZSTable[r] | half_carry(a, v, r) |
                (c.BC.W != 0 ? V_FLAG : 0));
}
HANDLER(cpi) { search<1>(c); }
HANDLER(cpd) { search<-1>(c); }
HANDLER(cpir) {
  search<1>(c);
  if (c.BC.W != 0 && !(c.f & Z_FLAG)) repeat(c);
}
HANDLER(cpdr) {
  search<-1>(c);
  if (c.BC.W != 0 && !(c.f & Z_FLAG)) repeat(c);
}

// --- block input and output ----------------------------------------------------------------
// B counts down first; F becomes N alone, with Z once B reaches 0.

HANDLER(block_io_flags) { c.f = c.BC.B.h != 0 ? N_FLAG : N_FLAG | Z_FLAG; }
template <int step, class C>
Z80_INLINE void input(C& c) {
  --c.BC.B.h;
  uint8_t v = uint8_t(c.in(c.BC.B.l));
  c.write8(c.HL.W, v);
  c.HL.W = uint16_t(c.HL.W + step);
  block_io_flags(c);
}
template <int step, class C>
Z80_INLINE void output(C& c) {
  --c.BC.B.h;
  uint8_t v = c.read8(c.HL.W);
  c.out(c.BC.B.l, v);
  c.HL.W = uint16_t(c.HL.W + step);
  block_io_flags(c);
}
HANDLER(ini) { input<1>(c); }
HANDLER(ind) { input<-1>(c); }
HANDLER(outi) { output<1>(c); }
HANDLER(outd) { output<-1>(c); }
HANDLER(inir) {
  input<1>(c);
  if (c.BC.B.h != 0) repeat(c);
}
HANDLER(indr) {
  input<-1>(c);
  if (c.BC.B.h != 0) repeat(c);
}
HANDLER(otir) {
  output<1>(c);
  if (c.BC.B.h != 0) repeat(c);
}
HANDLER(otdr) {
  output<-1>(c);
  if (c.BC.B.h != 0) repeat(c);
}

// --- the page ------------------------------------------------------------------------------

// clang-format off
template <class C>
constexpr OpcodeTable<C> opcode_ed = {
    /* 00 */ nop,    nop,     nop,       nop,         nop, nop,  nop,   nop,
    /* 08 */ nop,    nop,     nop,       nop,         nop, nop,  nop,   nop,
    /* 10 */ nop,    nop,     nop,       nop,         nop, nop,  nop,   nop,
    /* 18 */ nop,    nop,     nop,       nop,         nop, nop,  nop,   nop,
    /* 20 */ nop,    nop,     nop,       nop,         nop, nop,  nop,   nop,
    /* 28 */ nop,    nop,     nop,       nop,         nop, nop,  nop,   nop,
    /* 30 */ nop,    nop,     nop,       nop,         nop, nop,  nop,   nop,
    /* 38 */ nop,    nop,     nop,       nop,         nop, nop,  nop,   nop,
    /* 40 */ in_b_c, out_c_b, sbc_hl_bc, ld_xword_bc, neg, retn, im_0,  ld_i_a,
    /* 48 */ in_c_c, out_c_c, adc_hl_bc, ld_bc_xword, neg, reti, im_0,  ld_r_a,
    /* 50 */ in_d_c, out_c_d, sbc_hl_de, ld_xword_de, neg, retn, im_1,  ld_a_i,
    /* 58 */ in_e_c, out_c_e, adc_hl_de, ld_de_xword, neg, reti, im_2,  ld_a_r,
    /* 60 */ in_h_c, out_c_h, sbc_hl_hl, ld_xword_hl, neg, retn, im_0,  rrd,
    /* 68 */ in_l_c, out_c_l, adc_hl_hl, ld_hl_xword, neg, reti, im_0,  rld,
    /* 70 */ in_0_c, out_c_0, sbc_hl_sp, ld_xword_sp, neg, retn, im_1,  nop,
    /* 78 */ in_a_c, out_c_a, adc_hl_sp, ld_sp_xword, neg, reti, im_2,  nop,
    /* 80 */ nop,    nop,     nop,       nop,         nop, nop,  nop,   nop,
    /* 88 */ nop,    nop,     nop,       nop,         nop, nop,  nop,   nop,
    /* 90 */ nop,    nop,     nop,       nop,         nop, nop,  nop,   nop,
    /* 98 */ nop,    nop,     nop,       nop,         nop, nop,  nop,   nop,
    /* A0 */ ldi,    cpi,     ini,       outi,        nop, nop,  nop,   nop,
    /* A8 */ ldd,    cpd,     ind,       outd,        nop, nop,  nop,   nop,
    /* B0 */ ldir,   cpir,    inir,      otir,        nop, nop,  nop,   nop,
    /* B8 */ lddr,   cpdr,    indr,      otdr,        nop, nop,  nop,   nop,
    /* C0 */ nop,    nop,     nop,       nop,         nop, nop,  nop,   nop,
    /* C8 */ nop,    nop,     nop,       nop,         nop, nop,  nop,   nop,
    /* D0 */ nop,    nop,     nop,       nop,         nop, nop,  nop,   nop,
    /* D8 */ nop,    nop,     nop,       nop,         nop, nop,  nop,   nop,
    /* E0 */ nop,    nop,     nop,       nop,         nop, nop,  nop,   nop,
    /* E8 */ nop,    nop,     nop,       nop,         nop, nop,  nop,   nop,
    /* F0 */ nop,    nop,     nop,       nop,         nop, nop,  nop,   nop,
    /* F8 */ nop,    nop,     nop,       nop,         nop, nop,  patch, nop,
};
// clang-format on

// ED: the second byte picks the instruction, charged from cycles_ed.
HANDLER(ed) { dispatch<C, opcode_ed<C>>(c, fetch_ed); }

}  // namespace z80core
