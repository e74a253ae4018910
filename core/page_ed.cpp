// page_ed.cpp: the ED page, opcode_ed.
//
// Port I/O through C, ADC and SBC on HL, 16-bit loads at an immediate address, NEG, RETN and
// RETI with their host notices, the interrupt modes, the I and R registers, RLD and RRD, the
// block transfer, search and I/O instructions, and ED FE, which hands the registers to the
// host (Z80_Patch). Every other byte after ED is a two-byte no-op (the main page's nop).
//
//   repeating block instructions: one step per execution; to repeat, PC goes back onto the
//   ED and 5 T-states are charged, so a period can end, and an interrupt be taken, between
//   two steps.
#include "core/pages.h"

using namespace z80core;

// ED: the second byte picks the instruction, charged from cycles_ed.
void z80core::ed() { dispatch(opcode_ed, cycles_ed); }

// --- input and output group ----------------------------------------------------------------
// The port is C alone; B never reaches the host. IN sets S, Z and P/V from the byte read and
// keeps C.

static uint8_t in_c() {
  uint8_t v = uint8_t(Z80_In(R.BC.B.l));
  R.AF.B.l = uint8_t((R.AF.B.l & C_FLAG) | ZSPTable[v]);
  return v;
}
static void in_b_c() { R.BC.B.h = in_c(); }
static void in_c_c() { R.BC.B.l = in_c(); }
static void in_d_c() { R.DE.B.h = in_c(); }
static void in_e_c() { R.DE.B.l = in_c(); }
static void in_h_c() { R.HL.B.h = in_c(); }
static void in_l_c() { R.HL.B.l = in_c(); }
static void in_a_c() { R.AF.B.h = in_c(); }
static void in_0_c() { in_c(); }
static void out_c_b() { Z80_Out(R.BC.B.l, R.BC.B.h); }
static void out_c_c() { Z80_Out(R.BC.B.l, R.BC.B.l); }
static void out_c_d() { Z80_Out(R.BC.B.l, R.DE.B.h); }
static void out_c_e() { Z80_Out(R.BC.B.l, R.DE.B.l); }
static void out_c_h() { Z80_Out(R.BC.B.l, R.HL.B.h); }
static void out_c_l() { Z80_Out(R.BC.B.l, R.HL.B.l); }
static void out_c_a() { Z80_Out(R.BC.B.l, R.AF.B.h); }
static void out_c_0() { Z80_Out(R.BC.B.l, 0); }

// --- 16-bit arithmetic group ---------------------------------------------------------------
// S from bit 15, Z from the whole word, H from bit 11, overflow of the signed 16-bit sum.

static void adc16(unsigned v) {
  unsigned a = R.HL.W, r = a + v + (R.AF.B.l & C_FLAG);
  R.HL.W = uint16_t(r);
  R.AF.B.l = uint8_t((r >> 8 & S_FLAG) | (R.HL.W == 0 ? Z_FLAG : 0) | ((a ^ v ^ r) >> 8 & H_FLAG) |
                     (((a ^ r) & (v ^ r) & 0x8000) >> 13) | (r >> 16));
}
static void sbc16(unsigned v) {
  unsigned a = R.HL.W, r = a - v - (R.AF.B.l & C_FLAG);
  R.HL.W = uint16_t(r);
  R.AF.B.l = uint8_t((r >> 8 & S_FLAG) | (R.HL.W == 0 ? Z_FLAG : 0) | ((a ^ v ^ r) >> 8 & H_FLAG) |
                     (((a ^ v) & (a ^ r) & 0x8000) >> 13) | N_FLAG | (r >> 16 & C_FLAG));
}
static void adc_hl_bc() { adc16(R.BC.W); }
static void adc_hl_de() { adc16(R.DE.W); }
static void adc_hl_hl() { adc16(R.HL.W); }
static void adc_hl_sp() { adc16(R.SP.W); }
static void sbc_hl_bc() { sbc16(R.BC.W); }
static void sbc_hl_de() { sbc16(R.DE.W); }
static void sbc_hl_hl() { sbc16(R.HL.W); }
static void sbc_hl_sp() { sbc16(R.SP.W); }

// --- 16-bit load group ---------------------------------------------------------------------
// ED 63 and ED 6B are the main page's LD (nn),HL and LD HL,(nn).

static void ld_bc_xword() { R.BC.W = read16(fetch16()); }
static void ld_de_xword() { R.DE.W = read16(fetch16()); }
static void ld_sp_xword() { R.SP.W = read16(fetch16()); }
static void ld_xword_bc() {
  uint16_t nn = fetch16();
  write16(nn, R.BC.W);
}
static void ld_xword_de() {
  uint16_t nn = fetch16();
  write16(nn, R.DE.W);
}
static void ld_xword_sp() {
  uint16_t nn = fetch16();
  write16(nn, R.SP.W);
}

// --- general-purpose arithmetic and CPU control group --------------------------------------

// NEG is SUB from zero.
static void neg() {
  uint8_t v = R.AF.B.h;
  R.AF.B.h = 0;
  sub8(v);
}

static void im_0() { R.IM = 0; }
static void im_1() { R.IM = 1; }
static void im_2() { R.IM = 2; }

// LD A,R: the low seven bits count opcode fetches, bit 7 is the one last loaded by LD R,A.
// Both loads report IFF2 in P/V.
static void ld_a_ir(unsigned v) {
  R.AF.B.h = uint8_t(v);
  R.AF.B.l = uint8_t((R.AF.B.l & C_FLAG) | ZSTable[R.AF.B.h] | (R.IFF2 ? V_FLAG : 0));
}
static void ld_a_i() { ld_a_ir(R.I); }
static void ld_a_r() { ld_a_ir((R.Refresh & 0x7F) | (R.RefreshLoaded & 0x80)); }
static void ld_i_a() { R.I = R.AF.B.h; }
static void ld_r_a() { R.Refresh = R.RefreshLoaded = R.AF.B.h; }

// Hands the whole record to the host, which may change any register.
static void patch() {
  count_zero_cost();
  Z80_Patch(&R);
}

// --- call and return group -----------------------------------------------------------------

static void retn() {
  R.IFF1 = R.IFF2;
  Z80_Retn();
  R.PC.W = pop();
  Z80_ICount -= 6;
}
static void reti() {
  Z80_Reti();
  R.PC.W = pop();
  Z80_ICount -= 6;
}

// --- rotate digit group --------------------------------------------------------------------
// The four digits of A's low half and the byte at HL rotate as one; A's high digit stays.

static void rld() {
  unsigned m = read8(R.HL.W), a = R.AF.B.h;
  write8(R.HL.W, (m << 4 | (a & 0x0F)) & 0xFF);
  R.AF.B.h = uint8_t((a & 0xF0) | m >> 4);
  R.AF.B.l = uint8_t((R.AF.B.l & C_FLAG) | ZSPTable[R.AF.B.h]);
}
static void rrd() {
  unsigned m = read8(R.HL.W), a = R.AF.B.h;
  write8(R.HL.W, (a << 4 | m >> 4) & 0xFF);
  R.AF.B.h = uint8_t((a & 0xF0) | (m & 0x0F));
  R.AF.B.l = uint8_t((R.AF.B.l & C_FLAG) | ZSPTable[R.AF.B.h]);
}

// --- exchange, block transfer and search group ---------------------------------------------

static void repeat() {
  R.PC.W -= 2;
  Z80_ICount -= 5;
}

// Transfer: S, Z, bits 5 and 3 and C kept; H and N cleared; P/V while BC is not 0.
constexpr uint8_t kKeptByTransfer = S_FLAG | Z_FLAG | Y_FLAG | X_FLAG | C_FLAG;
template <int step>
static void transfer() {
  write8(R.DE.W, read8(R.HL.W));
  --R.BC.W;
  R.DE.W = uint16_t(R.DE.W + step);
  R.HL.W = uint16_t(R.HL.W + step);
  R.AF.B.l = uint8_t((R.AF.B.l & kKeptByTransfer) | (R.BC.W != 0 ? V_FLAG : 0));
}
static void ldi() { transfer<1>(); }
static void ldd() { transfer<-1>(); }
static void ldir() {
  transfer<1>();
  if (R.BC.W != 0) repeat();
}
static void lddr() {
  transfer<-1>();
  if (R.BC.W != 0) repeat();
}

// Search: A - (HL) sets S, Z and H (the borrow from bit 4); N set, C kept; P/V while BC is
// not 0. The repeating forms stop at a match.
template <int step>
static void search() {
  unsigned v = read8(R.HL.W), a = R.AF.B.h, r = (a - v) & 0xFF;
  --R.BC.W;
  R.HL.W = uint16_t(R.HL.W + step);
  R.AF.B.l = uint8_t((R.AF.B.l & C_FLAG) | N_FLAG | ZSTable[r] | half_carry(a, v, r) |
                     (R.BC.W != 0 ? V_FLAG : 0));
}
static void cpi() { search<1>(); }
static void cpd() { search<-1>(); }
static void cpir() {
  search<1>();
  if (R.BC.W != 0 && !(R.AF.B.l & Z_FLAG)) repeat();
}
static void cpdr() {
  search<-1>();
  if (R.BC.W != 0 && !(R.AF.B.l & Z_FLAG)) repeat();
}

// --- block input and output ----------------------------------------------------------------
// B counts down first; F becomes N alone, with Z once B reaches 0.

static void block_io_flags() { R.AF.B.l = R.BC.B.h != 0 ? N_FLAG : N_FLAG | Z_FLAG; }
template <int step>
static void input() {
  --R.BC.B.h;
  uint8_t v = uint8_t(Z80_In(R.BC.B.l));
  write8(R.HL.W, v);
  R.HL.W = uint16_t(R.HL.W + step);
  block_io_flags();
}
template <int step>
static void output() {
  --R.BC.B.h;
  uint8_t v = read8(R.HL.W);
  Z80_Out(R.BC.B.l, v);
  R.HL.W = uint16_t(R.HL.W + step);
  block_io_flags();
}
static void ini() { input<1>(); }
static void ind() { input<-1>(); }
static void outi() { output<1>(); }
static void outd() { output<-1>(); }
static void inir() {
  input<1>();
  if (R.BC.B.h != 0) repeat();
}
static void indr() {
  input<-1>();
  if (R.BC.B.h != 0) repeat();
}
static void otir() {
  output<1>();
  if (R.BC.B.h != 0) repeat();
}
static void otdr() {
  output<-1>();
  if (R.BC.B.h != 0) repeat();
}

// --- the page ------------------------------------------------------------------------------

namespace z80core {

// clang-format off
constexpr OpcodeTable opcode_ed = {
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

}  // namespace z80core
