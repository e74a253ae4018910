// page_main.cpp: the unprefixed opcodes, opcode_main.
//
// Loads, the stack and exchanges, 8- and 16-bit arithmetic, the accumulator rotates, DAA and
// the flag instructions, jumps, calls, returns and restarts, IN A,(n) and OUT (n),A, and the
// CPU control of EI, DI and HALT. The prefixes CB, DD, ED and FD lead into the other pages.
#include <utility>

#include "core/pages.h"

using namespace z80core;

// --- 8-bit load group ----------------------------------------------------------------------
// The self-loads (ld_b_b, ...) do nothing.

static void ld_b_b() {}
// A pair is one word W over two bytes: B.h is the high register and B.l the low one, so writing B
// here also changes BC.W. A is AF.B.h and the flags are AF.B.l. These loads leave the flags alone.
static void ld_b_c() { R.BC.B.h = R.BC.B.l; }
static void ld_b_d() { R.BC.B.h = R.DE.B.h; }
static void ld_b_e() { R.BC.B.h = R.DE.B.l; }
static void ld_b_h() { R.BC.B.h = R.HL.B.h; }
static void ld_b_l() { R.BC.B.h = R.HL.B.l; }
static void ld_b_a() { R.BC.B.h = R.AF.B.h; }
static void ld_c_b() { R.BC.B.l = R.BC.B.h; }
static void ld_c_c() {}
static void ld_c_d() { R.BC.B.l = R.DE.B.h; }
static void ld_c_e() { R.BC.B.l = R.DE.B.l; }
static void ld_c_h() { R.BC.B.l = R.HL.B.h; }
static void ld_c_l() { R.BC.B.l = R.HL.B.l; }
static void ld_c_a() { R.BC.B.l = R.AF.B.h; }
static void ld_d_b() { R.DE.B.h = R.BC.B.h; }
static void ld_d_c() { R.DE.B.h = R.BC.B.l; }
static void ld_d_d() {}
static void ld_d_e() { R.DE.B.h = R.DE.B.l; }
static void ld_d_h() { R.DE.B.h = R.HL.B.h; }
static void ld_d_l() { R.DE.B.h = R.HL.B.l; }
static void ld_d_a() { R.DE.B.h = R.AF.B.h; }
static void ld_e_b() { R.DE.B.l = R.BC.B.h; }
static void ld_e_c() { R.DE.B.l = R.BC.B.l; }
static void ld_e_d() { R.DE.B.l = R.DE.B.h; }
static void ld_e_e() {}
static void ld_e_h() { R.DE.B.l = R.HL.B.h; }
static void ld_e_l() { R.DE.B.l = R.HL.B.l; }
static void ld_e_a() { R.DE.B.l = R.AF.B.h; }
static void ld_h_b() { R.HL.B.h = R.BC.B.h; }
static void ld_h_c() { R.HL.B.h = R.BC.B.l; }
static void ld_h_d() { R.HL.B.h = R.DE.B.h; }
static void ld_h_e() { R.HL.B.h = R.DE.B.l; }
static void ld_h_h() {}
static void ld_h_l() { R.HL.B.h = R.HL.B.l; }
static void ld_h_a() { R.HL.B.h = R.AF.B.h; }
static void ld_l_b() { R.HL.B.l = R.BC.B.h; }
static void ld_l_c() { R.HL.B.l = R.BC.B.l; }
static void ld_l_d() { R.HL.B.l = R.DE.B.h; }
static void ld_l_e() { R.HL.B.l = R.DE.B.l; }
static void ld_l_h() { R.HL.B.l = R.HL.B.h; }
static void ld_l_l() {}
static void ld_l_a() { R.HL.B.l = R.AF.B.h; }
static void ld_a_b() { R.AF.B.h = R.BC.B.h; }
static void ld_a_c() { R.AF.B.h = R.BC.B.l; }
static void ld_a_d() { R.AF.B.h = R.DE.B.h; }
static void ld_a_e() { R.AF.B.h = R.DE.B.l; }
static void ld_a_h() { R.AF.B.h = R.HL.B.h; }
static void ld_a_l() { R.AF.B.h = R.HL.B.l; }
static void ld_a_a() {}

static void ld_b_byte() { R.BC.B.h = fetch(); }
static void ld_c_byte() { R.BC.B.l = fetch(); }
static void ld_d_byte() { R.DE.B.h = fetch(); }
static void ld_e_byte() { R.DE.B.l = fetch(); }
static void ld_h_byte() { R.HL.B.h = fetch(); }
static void ld_l_byte() { R.HL.B.l = fetch(); }
static void ld_a_byte() { R.AF.B.h = fetch(); }

static void ld_b_xhl() { R.BC.B.h = read8(R.HL.W); }
static void ld_c_xhl() { R.BC.B.l = read8(R.HL.W); }
static void ld_d_xhl() { R.DE.B.h = read8(R.HL.W); }
static void ld_e_xhl() { R.DE.B.l = read8(R.HL.W); }
// The address is read from the full HL before H is replaced, so loading half of the pointer works;
// HL may point elsewhere afterwards.
static void ld_h_xhl() { R.HL.B.h = read8(R.HL.W); }
static void ld_l_xhl() { R.HL.B.l = read8(R.HL.W); }
static void ld_a_xhl() { R.AF.B.h = read8(R.HL.W); }

static void ld_xhl_b() { write8(R.HL.W, R.BC.B.h); }
static void ld_xhl_c() { write8(R.HL.W, R.BC.B.l); }
static void ld_xhl_d() { write8(R.HL.W, R.DE.B.h); }
static void ld_xhl_e() { write8(R.HL.W, R.DE.B.l); }
// Stores half of the address itself: with HL at 0x1234, 0x12 goes to 0x1234.
static void ld_xhl_h() { write8(R.HL.W, R.HL.B.h); }
static void ld_xhl_l() { write8(R.HL.W, R.HL.B.l); }
static void ld_xhl_a() { write8(R.HL.W, R.AF.B.h); }
static void ld_xhl_byte() {
  uint8_t n = fetch();
  write8(R.HL.W, n);
}

static void ld_a_xbc() { R.AF.B.h = read8(R.BC.W); }
static void ld_a_xde() { R.AF.B.h = read8(R.DE.W); }
static void ld_xbc_a() { write8(R.BC.W, R.AF.B.h); }
static void ld_xde_a() { write8(R.DE.W, R.AF.B.h); }
static void ld_a_xbyte() { R.AF.B.h = read8(fetch16()); }
static void ld_xbyte_a() {
  // Both address bytes are fetched before the write, so a store over its own operand still goes to
  // the address it was given.
  uint16_t nn = fetch16();
  write8(nn, R.AF.B.h);
}

// --- 16-bit load group ---------------------------------------------------------------------

static void ld_bc_word() { R.BC.W = fetch16(); }
static void ld_de_word() { R.DE.W = fetch16(); }
static void ld_hl_word() { R.HL.W = fetch16(); }
static void ld_sp_word() { R.SP.W = fetch16(); }
static void ld_sp_hl() { R.SP.W = R.HL.W; }

namespace z80core {
// Two memory steps: fetch16 gives the address from the instruction stream, read16 the word stored
// there. This load and its store twin aren't static, so another page's table can name them too.
void ld_hl_xword() { R.HL.W = read16(fetch16()); }
void ld_xword_hl() {
  uint16_t nn = fetch16();
  write16(nn, R.HL.W);
}
}  // namespace z80core

static void push_bc() { push(R.BC.W); }
static void push_de() { push(R.DE.W); }
static void push_hl() { push(R.HL.W); }
static void push_af() { push(R.AF.W); }
static void pop_bc() { R.BC.W = pop(); }
static void pop_de() { R.DE.W = pop(); }
static void pop_hl() { R.HL.W = pop(); }
// Takes all eight flag bits from the stack as they are, bits 5 and 3 included.
static void pop_af() { R.AF.W = pop(); }

// --- exchange group ------------------------------------------------------------------------

static void ex_de_hl() { std::swap(R.DE, R.HL); }
static void ex_af_af() { std::swap(R.AF, R.AltAF); }
static void exx() {
  std::swap(R.BC, R.AltBC);
  std::swap(R.DE, R.AltDE);
  std::swap(R.HL, R.AltHL);
}
static void ex_xsp_hl() {
  // The old stack word is held in v because the write replaces it. SP doesn't move: HL of 0x1234
  // and a stack word of 0x5678 just trade places.
  uint16_t v = read16(R.SP.W);
  write16(R.SP.W, R.HL.W);
  R.HL.W = v;
}

// --- 8-bit arithmetic group ----------------------------------------------------------------

Z80_EACH_REGISTER(Z80_ALU_FAMILY)
Z80_ALU_FAMILY(xhl, read8(R.HL.W))
Z80_ALU_FAMILY(byte, fetch())

static void inc_b() { R.BC.B.h = inc8(R.BC.B.h); }
static void inc_c() { R.BC.B.l = inc8(R.BC.B.l); }
static void inc_d() { R.DE.B.h = inc8(R.DE.B.h); }
static void inc_e() { R.DE.B.l = inc8(R.DE.B.l); }
static void inc_h() { R.HL.B.h = inc8(R.HL.B.h); }
static void inc_l() { R.HL.B.l = inc8(R.HL.B.l); }
static void inc_a() { R.AF.B.h = inc8(R.AF.B.h); }
static void inc_xhl() { write8(R.HL.W, inc8(read8(R.HL.W))); }
static void dec_b() { R.BC.B.h = dec8(R.BC.B.h); }
static void dec_c() { R.BC.B.l = dec8(R.BC.B.l); }
static void dec_d() { R.DE.B.h = dec8(R.DE.B.h); }
static void dec_e() { R.DE.B.l = dec8(R.DE.B.l); }
static void dec_h() { R.HL.B.h = dec8(R.HL.B.h); }
static void dec_l() { R.HL.B.l = dec8(R.HL.B.l); }
static void dec_a() { R.AF.B.h = dec8(R.AF.B.h); }
static void dec_xhl() { write8(R.HL.W, dec8(read8(R.HL.W))); }

// --- general-purpose arithmetic and CPU control group --------------------------------------

static void daa() {
  unsigned f = R.AF.B.l;
  // The index has 11 bits: A in 0-7, carry moved to bit 8, H (0x10) to bit 9 and N (0x02) to bit
  // 10. A of 0x9A with no flags looks up entry 0x09A; A of 0x12 with H set looks up 0x212. Each
  // entry holds the new A and F together, so one assignment replaces both.
  R.AF.W = DAATable[R.AF.B.h | (f & C_FLAG) << 8 | (f & H_FLAG) << 5 | (f & N_FLAG) << 9];
}
static void cpl() {
  R.AF.B.h ^= 0xFF;
  R.AF.B.l |= H_FLAG | N_FLAG;
}

// SCF and CCF keep S, Z, bits 5 and 3, and P/V; CCF moves the old carry into H.
constexpr uint8_t kKeptBySCF = S_FLAG | Z_FLAG | Y_FLAG | X_FLAG | V_FLAG;
static void scf() { R.AF.B.l = uint8_t((R.AF.B.l & kKeptBySCF) | C_FLAG); }
static void ccf() {
  unsigned c = R.AF.B.l & C_FLAG;
  // c is 0 or 1. With carry set, c << 4 puts 0x10 into H and c ^ C_FLAG clears carry; with carry
  // clear, H becomes 0 and carry 1. N is outside the mask and so is cleared.
  R.AF.B.l = uint8_t((R.AF.B.l & kKeptBySCF) | c << 4 | (c ^ C_FLAG));
}

namespace z80core {
void nop() { count_zero_cost(); }
}  // namespace z80core

// HALT stays on itself and ends the period, so the host is called once per HALT until an
// interrupt moves PC past it.
static void halt() {
  // PC is already past the opcode; one step back makes the next fetch find the same HALT.
  --R.PC.W;
  R.Halted = 1;
  // Only cycles still left are dropped. A count at or below zero is kept, so an overrun isn't
  // lost.
  if (Z80_ICount > 0) Z80_ICount = 0;
}
static void di() { R.IFF1 = R.IFF2 = 0; }

// EI: the instruction after it runs at once, inside the EI, so no interrupt is accepted
// between the two.
static void ei() {
  // With interrupts already enabled there's nothing to delay, so the next instruction is left to
  // the normal flow. This also keeps a row of EIs from nesting deeper: the second one finds IFF1
  // set and returns.
  if (R.IFF1) {
    R.IFF2 = 1;
    return;
  }
  R.IFF1 = R.IFF2 = 1;
  // Both flip-flops are set before the nested dispatch, so a DI that follows takes effect and
  // leaves them at 0. Setting them afterwards would undo it.
  dispatch(opcode_main, cycles_main);
}

// --- 16-bit arithmetic group ---------------------------------------------------------------

static void add_hl_bc() { add16(R.HL, R.BC.W); }
static void add_hl_de() { add16(R.HL, R.DE.W); }
// Adding HL to itself shifts it left by one: 0x8001 becomes 0x0002 and the top bit goes to carry.
static void add_hl_hl() { add16(R.HL, R.HL.W); }
static void add_hl_sp() { add16(R.HL, R.SP.W); }
// The 16-bit steps wrap, 0xFFFF to 0x0000, and touch no flags, so a program can't learn from a
// flag that BC has reached zero.
static void inc_bc() { ++R.BC.W; }
static void inc_de() { ++R.DE.W; }
static void inc_hl() { ++R.HL.W; }
static void inc_sp() { ++R.SP.W; }
static void dec_bc() { --R.BC.W; }
static void dec_de() { --R.DE.W; }
static void dec_hl() { --R.HL.W; }
static void dec_sp() { --R.SP.W; }

// --- rotate group (accumulator) ------------------------------------------------------------
// S, Z and P/V are kept; H, N and bits 5 and 3 are cleared.

constexpr uint8_t kKeptByRotateA = S_FLAG | Z_FLAG | V_FLAG;
static void rlca() {
  unsigned a = R.AF.B.h;
  // a is wider than a byte, so bit 7 survives the shift until the cast cuts it off. 0x81 gives
  // 0x03, with the old bit 7 both in bit 0 and in carry.
  R.AF.B.h = uint8_t(a << 1 | a >> 7);
  R.AF.B.l = uint8_t((R.AF.B.l & kKeptByRotateA) | a >> 7);
}
static void rrca() {
  unsigned a = R.AF.B.h;
  R.AF.B.h = uint8_t(a >> 1 | a << 7);
  R.AF.B.l = uint8_t((R.AF.B.l & kKeptByRotateA) | (a & C_FLAG));
}
static void rla() {
  unsigned a = R.AF.B.h;
  // The old carry enters at bit 0, so F has to be read here before the next line replaces it. A of
  // 0x80 with carry set gives 0x01 and carry 1.
  R.AF.B.h = uint8_t(a << 1 | (R.AF.B.l & C_FLAG));
  R.AF.B.l = uint8_t((R.AF.B.l & kKeptByRotateA) | a >> 7);
}
static void rra() {
  unsigned a = R.AF.B.h;
  // The rotate runs through nine bits: old carry goes to bit 7, old bit 0 to carry. A of 0x01 with
  // carry clear gives 0x00 and carry 1.
  R.AF.B.h = uint8_t(a >> 1 | (R.AF.B.l & C_FLAG) << 7);
  R.AF.B.l = uint8_t((R.AF.B.l & kKeptByRotateA) | (a & C_FLAG));
}

// --- jump group ----------------------------------------------------------------------------
// A taken JR or DJNZ costs 5 more than the table's entry; JP cc costs 10 either way.

static bool if_nz() { return !(R.AF.B.l & Z_FLAG); }
static bool if_z() { return R.AF.B.l & Z_FLAG; }
static bool if_nc() { return !(R.AF.B.l & C_FLAG); }
static bool if_c() { return R.AF.B.l & C_FLAG; }
// PO and PE test the same bit that arithmetic uses for overflow, so after an 8-bit addition PE
// means that the signed result overflowed.
static bool if_po() { return !(R.AF.B.l & V_FLAG); }
static bool if_pe() { return R.AF.B.l & V_FLAG; }
static bool if_p() { return !(R.AF.B.l & S_FLAG); }
static bool if_m() { return R.AF.B.l & S_FLAG; }

static void jp() { R.PC.W = fetch16(); }
// A jump not taken still has to pass the two address bytes, or they would run as opcodes.
static void jump_if(bool taken) {
  if (taken)
    jp();
  else
    R.PC.W += 2;
}
static void jp_nz() { jump_if(if_nz()); }
static void jp_z() { jump_if(if_z()); }
static void jp_nc() { jump_if(if_nc()); }
static void jp_c() { jump_if(if_c()); }
static void jp_po() { jump_if(if_po()); }
static void jp_pe() { jump_if(if_pe()); }
static void jp_p() { jump_if(if_p()); }
static void jp_m() { jump_if(if_m()); }
// The target is HL itself; no memory is read, despite the usual (HL) notation.
static void jp_hl() { R.PC.W = R.HL.W; }

// The displacement counts from the address after it.
static void jr() {
  // The cast makes the byte signed, -128 to 127. JR with FE at 0x1000 has PC at 0x1002 after the
  // fetch, adds -2 and jumps to itself.
  int8_t e = int8_t(fetch());
  R.PC.W = uint16_t(R.PC.W + e);
  Z80_ICount -= 5;
}
static void jr_if(bool taken) {
  if (taken)
    jr();
  else
    ++R.PC.W;
}
static void jr_nz() { jr_if(if_nz()); }
static void jr_z() { jr_if(if_z()); }
static void jr_nc() { jr_if(if_nc()); }
static void jr_c() { jr_if(if_c()); }
// B is decremented before the test and no flag changes. B of 0 wraps to 0xFF and counts as not
// finished, so a loop started with 0 runs 256 times.
static void djnz() { jr_if(--R.BC.B.h != 0); }

// --- call and return group -----------------------------------------------------------------
// A call that is made costs 7 more than the table's entry, a return that is made 6 more.

static void call() {
  // The target is fetched before the push, so the saved PC is the address after the call: CALL at
  // 0x1000 pushes 0x1003.
  uint16_t nn = fetch16();
  push(R.PC.W);
  R.PC.W = nn;
  Z80_ICount -= 7;
}
static void call_if(bool taken) {
  if (taken)
    call();
  else
    R.PC.W += 2;
}
static void call_nz() { call_if(if_nz()); }
static void call_z() { call_if(if_z()); }
static void call_nc() { call_if(if_nc()); }
static void call_c() { call_if(if_c()); }
static void call_po() { call_if(if_po()); }
static void call_pe() { call_if(if_pe()); }
static void call_p() { call_if(if_p()); }
static void call_m() { call_if(if_m()); }

static void ret() {
  R.PC.W = pop();
  // The plain RET goes through here too, just as plain JR and CALL pay their extra in their own
  // handlers, so the cycle table's entries for them have to leave the extra out.
  Z80_ICount -= 6;
}
// There is nothing to skip when the condition fails, since a return has no operand bytes.
static void ret_if(bool taken) {
  if (taken) ret();
}
static void ret_nz() { ret_if(if_nz()); }
static void ret_z() { ret_if(if_z()); }
static void ret_nc() { ret_if(if_nc()); }
static void ret_c() { ret_if(if_c()); }
static void ret_po() { ret_if(if_po()); }
static void ret_pe() { ret_if(if_pe()); }
static void ret_p() { ret_if(if_p()); }
static void ret_m() { ret_if(if_m()); }

// A one-byte call to a fixed address. PC is already past the opcode, so it is the return address
// as it stands. No extra is charged here, unlike in call.
static void rst(uint16_t p) {
  push(R.PC.W);
  R.PC.W = p;
}
static void rst_00() { rst(0x00); }
static void rst_08() { rst(0x08); }
static void rst_10() { rst(0x10); }
static void rst_18() { rst(0x18); }
static void rst_20() { rst(0x20); }
static void rst_28() { rst(0x28); }
static void rst_30() { rst(0x30); }
static void rst_38() { rst(0x38); }

// --- input and output group ----------------------------------------------------------------
// The port is the immediate byte alone; A never reaches the host as an address half.

static void in_a_byte() { R.AF.B.h = uint8_t(Z80_In(fetch())); }
static void out_byte_a() {
  // The port byte is fetched first, so PC is past the instruction before the host is called.
  uint8_t n = fetch();
  Z80_Out(n, R.AF.B.h);
}

// --- the page ------------------------------------------------------------------------------

namespace z80core {

// clang-format off
constexpr OpcodeTable opcode_main = {
    /* 00 */ nop,      ld_bc_word, ld_xbc_a,    inc_bc,     inc_b,    dec_b,   ld_b_byte,   rlca,
    /* 08 */ ex_af_af, add_hl_bc,  ld_a_xbc,    dec_bc,     inc_c,    dec_c,   ld_c_byte,   rrca,
    /* 10 */ djnz,     ld_de_word, ld_xde_a,    inc_de,     inc_d,    dec_d,   ld_d_byte,   rla,
    /* 18 */ jr,       add_hl_de,  ld_a_xde,    dec_de,     inc_e,    dec_e,   ld_e_byte,   rra,
    /* 20 */ jr_nz,    ld_hl_word, ld_xword_hl, inc_hl,     inc_h,    dec_h,   ld_h_byte,   daa,
    /* 28 */ jr_z,     add_hl_hl,  ld_hl_xword, dec_hl,     inc_l,    dec_l,   ld_l_byte,   cpl,
    /* 30 */ jr_nc,    ld_sp_word, ld_xbyte_a,  inc_sp,     inc_xhl,  dec_xhl, ld_xhl_byte, scf,
    /* 38 */ jr_c,     add_hl_sp,  ld_a_xbyte,  dec_sp,     inc_a,    dec_a,   ld_a_byte,   ccf,
    /* 40 */ ld_b_b,   ld_b_c,     ld_b_d,      ld_b_e,     ld_b_h,   ld_b_l,  ld_b_xhl,    ld_b_a,
    /* 48 */ ld_c_b,   ld_c_c,     ld_c_d,      ld_c_e,     ld_c_h,   ld_c_l,  ld_c_xhl,    ld_c_a,
    /* 50 */ ld_d_b,   ld_d_c,     ld_d_d,      ld_d_e,     ld_d_h,   ld_d_l,  ld_d_xhl,    ld_d_a,
    /* 58 */ ld_e_b,   ld_e_c,     ld_e_d,      ld_e_e,     ld_e_h,   ld_e_l,  ld_e_xhl,    ld_e_a,
    /* 60 */ ld_h_b,   ld_h_c,     ld_h_d,      ld_h_e,     ld_h_h,   ld_h_l,  ld_h_xhl,    ld_h_a,
    /* 68 */ ld_l_b,   ld_l_c,     ld_l_d,      ld_l_e,     ld_l_h,   ld_l_l,  ld_l_xhl,    ld_l_a,
    /* 70 */ ld_xhl_b, ld_xhl_c,   ld_xhl_d,    ld_xhl_e,   ld_xhl_h, ld_xhl_l, halt,       ld_xhl_a,
    /* 78 */ ld_a_b,   ld_a_c,     ld_a_d,      ld_a_e,     ld_a_h,   ld_a_l,  ld_a_xhl,    ld_a_a,
    /* 80 */ add_a_b,  add_a_c,    add_a_d,     add_a_e,    add_a_h,  add_a_l, add_a_xhl,   add_a_a,
    /* 88 */ adc_a_b,  adc_a_c,    adc_a_d,     adc_a_e,    adc_a_h,  adc_a_l, adc_a_xhl,   adc_a_a,
    /* 90 */ sub_b,    sub_c,      sub_d,       sub_e,      sub_h,    sub_l,   sub_xhl,     sub_a,
    /* 98 */ sbc_a_b,  sbc_a_c,    sbc_a_d,     sbc_a_e,    sbc_a_h,  sbc_a_l, sbc_a_xhl,   sbc_a_a,
    /* A0 */ and_b,    and_c,      and_d,       and_e,      and_h,    and_l,   and_xhl,     and_a,
    /* A8 */ xor_b,    xor_c,      xor_d,       xor_e,      xor_h,    xor_l,   xor_xhl,     xor_a,
    /* B0 */ or_b,     or_c,       or_d,        or_e,       or_h,     or_l,    or_xhl,      or_a,
    /* B8 */ cp_b,     cp_c,       cp_d,        cp_e,       cp_h,     cp_l,    cp_xhl,      cp_a,
    /* C0 */ ret_nz,   pop_bc,     jp_nz,       jp,         call_nz,  push_bc, add_a_byte,  rst_00,
    /* C8 */ ret_z,    ret,        jp_z,        cb,         call_z,   call,    adc_a_byte,  rst_08,
    /* D0 */ ret_nc,   pop_de,     jp_nc,       out_byte_a, call_nc,  push_de, sub_byte,    rst_10,
    /* D8 */ ret_c,    exx,        jp_c,        in_a_byte,  call_c,   dd,      sbc_a_byte,  rst_18,
    /* E0 */ ret_po,   pop_hl,     jp_po,       ex_xsp_hl,  call_po,  push_hl, and_byte,    rst_20,
    /* E8 */ ret_pe,   jp_hl,      jp_pe,       ex_de_hl,   call_pe,  ed,      xor_byte,    rst_28,
    /* F0 */ ret_p,    pop_af,     jp_p,        di,         call_p,   push_af, or_byte,     rst_30,
    /* F8 */ ret_m,    ld_sp_hl,   jp_m,        ei,         call_m,   fd,      cp_byte,     rst_38,
};
// clang-format on

}  // namespace z80core
