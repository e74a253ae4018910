// page_main.h: the unprefixed opcodes, opcode_main.
//
// Loads, the stack and exchanges, 8- and 16-bit arithmetic, the accumulator rotates, DAA and
// the flag instructions, jumps, calls, returns and restarts, IN A,(n) and OUT (n),A, and the
// CPU control of EI, DI and HALT. The prefixes CB, DD, ED and FD lead into the other pages.
#pragma once

#include "core/pages.h"

namespace z80core {

// --- 8-bit load group ----------------------------------------------------------------------
// The self-loads (ld_b_b, ...) do nothing.

HANDLER(ld_b_b) {}
// B is the high half of BC and C the low half, so a byte load also changes the pair that the
// 16-bit handlers use. The handlers of this group leave F alone.
HANDLER(ld_b_c) { c.BC.B.h = c.BC.B.l; }
HANDLER(ld_b_d) { c.BC.B.h = c.DE.B.h; }
HANDLER(ld_b_e) { c.BC.B.h = c.DE.B.l; }
HANDLER(ld_b_h) { c.BC.B.h = c.HL.B.h; }
HANDLER(ld_b_l) { c.BC.B.h = c.HL.B.l; }
HANDLER(ld_b_a) { c.BC.B.h = c.a; }
HANDLER(ld_c_b) { c.BC.B.l = c.BC.B.h; }
HANDLER(ld_c_c) {}
HANDLER(ld_c_d) { c.BC.B.l = c.DE.B.h; }
HANDLER(ld_c_e) { c.BC.B.l = c.DE.B.l; }
HANDLER(ld_c_h) { c.BC.B.l = c.HL.B.h; }
HANDLER(ld_c_l) { c.BC.B.l = c.HL.B.l; }
HANDLER(ld_c_a) { c.BC.B.l = c.a; }
HANDLER(ld_d_b) { c.DE.B.h = c.BC.B.h; }
HANDLER(ld_d_c) { c.DE.B.h = c.BC.B.l; }
HANDLER(ld_d_d) {}
HANDLER(ld_d_e) { c.DE.B.h = c.DE.B.l; }
HANDLER(ld_d_h) { c.DE.B.h = c.HL.B.h; }
HANDLER(ld_d_l) { c.DE.B.h = c.HL.B.l; }
HANDLER(ld_d_a) { c.DE.B.h = c.a; }
HANDLER(ld_e_b) { c.DE.B.l = c.BC.B.h; }
HANDLER(ld_e_c) { c.DE.B.l = c.BC.B.l; }
HANDLER(ld_e_d) { c.DE.B.l = c.DE.B.h; }
HANDLER(ld_e_e) {}
HANDLER(ld_e_h) { c.DE.B.l = c.HL.B.h; }
HANDLER(ld_e_l) { c.DE.B.l = c.HL.B.l; }
HANDLER(ld_e_a) { c.DE.B.l = c.a; }
HANDLER(ld_h_b) { c.HL.B.h = c.BC.B.h; }
HANDLER(ld_h_c) { c.HL.B.h = c.BC.B.l; }
HANDLER(ld_h_d) { c.HL.B.h = c.DE.B.h; }
HANDLER(ld_h_e) { c.HL.B.h = c.DE.B.l; }
HANDLER(ld_h_h) {}
HANDLER(ld_h_l) { c.HL.B.h = c.HL.B.l; }
HANDLER(ld_h_a) { c.HL.B.h = c.a; }
HANDLER(ld_l_b) { c.HL.B.l = c.BC.B.h; }
HANDLER(ld_l_c) { c.HL.B.l = c.BC.B.l; }
HANDLER(ld_l_d) { c.HL.B.l = c.DE.B.h; }
HANDLER(ld_l_e) { c.HL.B.l = c.DE.B.l; }
HANDLER(ld_l_h) { c.HL.B.l = c.HL.B.h; }
HANDLER(ld_l_l) {}
HANDLER(ld_l_a) { c.HL.B.l = c.a; }
HANDLER(ld_a_b) { c.a = c.BC.B.h; }
HANDLER(ld_a_c) { c.a = c.BC.B.l; }
HANDLER(ld_a_d) { c.a = c.DE.B.h; }
HANDLER(ld_a_e) { c.a = c.DE.B.l; }
HANDLER(ld_a_h) { c.a = c.HL.B.h; }
HANDLER(ld_a_l) { c.a = c.HL.B.l; }
HANDLER(ld_a_a) {}

// The operand is the byte after the opcode. fetch() also steps past it, so PC is at the next
// instruction when the handler ends.
HANDLER(ld_b_byte) { c.BC.B.h = c.fetch(); }
HANDLER(ld_c_byte) { c.BC.B.l = c.fetch(); }
HANDLER(ld_d_byte) { c.DE.B.h = c.fetch(); }
HANDLER(ld_e_byte) { c.DE.B.l = c.fetch(); }
HANDLER(ld_h_byte) { c.HL.B.h = c.fetch(); }
HANDLER(ld_l_byte) { c.HL.B.l = c.fetch(); }
HANDLER(ld_a_byte) { c.a = c.fetch(); }

HANDLER(ld_b_xhl) { c.BC.B.h = c.read8(c.HL.W); }
HANDLER(ld_c_xhl) { c.BC.B.l = c.read8(c.HL.W); }
HANDLER(ld_d_xhl) { c.DE.B.h = c.read8(c.HL.W); }
HANDLER(ld_e_xhl) { c.DE.B.l = c.read8(c.HL.W); }
// The address is passed by value before H is overwritten, so loading half of the pair that points
// at the byte is well defined: with HL = 1234h and 56h stored there, HL becomes 5634h.
HANDLER(ld_h_xhl) { c.HL.B.h = c.read8(c.HL.W); }
HANDLER(ld_l_xhl) { c.HL.B.l = c.read8(c.HL.W); }
HANDLER(ld_a_xhl) { c.a = c.read8(c.HL.W); }

// The row of stores has no LD (HL),(HL): its slot, 76h, holds halt in opcode_main.
HANDLER(ld_xhl_b) { c.write8(c.HL.W, c.BC.B.h); }
HANDLER(ld_xhl_c) { c.write8(c.HL.W, c.BC.B.l); }
HANDLER(ld_xhl_d) { c.write8(c.HL.W, c.DE.B.h); }
HANDLER(ld_xhl_e) { c.write8(c.HL.W, c.DE.B.l); }
HANDLER(ld_xhl_h) { c.write8(c.HL.W, c.HL.B.h); }
HANDLER(ld_xhl_l) { c.write8(c.HL.W, c.HL.B.l); }
HANDLER(ld_xhl_a) { c.write8(c.HL.W, c.a); }
HANDLER(ld_xhl_byte) {
  // The fetch has a statement of its own because C++ does not fix the order in which arguments are
  // evaluated. The operand is read first, and HL is taken after any host callback the fetch made.
  uint8_t n = c.fetch();
  c.write8(c.HL.W, n);
}

HANDLER(ld_a_xbc) { c.a = c.read8(c.BC.W); }
HANDLER(ld_a_xde) { c.a = c.read8(c.DE.W); }
HANDLER(ld_xbc_a) { c.write8(c.BC.W, c.a); }
HANDLER(ld_xde_a) { c.write8(c.DE.W, c.a); }
// The operand holds an address, low byte first: the bytes 34h 12h after the opcode load A from
// 1234h.
HANDLER(ld_a_xbyte) { c.a = c.read8(c.fetch16()); }
HANDLER(ld_xbyte_a) {
  // Fetched before the call so that A is read afterwards: a read callback may change the record,
  // and sync_in() then reloads A from it.
  uint16_t nn = c.fetch16();
  c.write8(nn, c.a);
}

// --- 16-bit load group ---------------------------------------------------------------------

HANDLER(ld_bc_word) { c.BC.W = c.fetch16(); }
HANDLER(ld_de_word) { c.DE.W = c.fetch16(); }
HANDLER(ld_hl_word) { c.HL.W = c.fetch16(); }
HANDLER(ld_sp_word) { c.sp = c.fetch16(); }
HANDLER(ld_sp_hl) { c.sp = c.HL.W; }

// L comes from nn and H from nn + 1. The second address wraps, so with nn = FFFFh the high byte is
// read at 0000h.
HANDLER(ld_hl_xword) { c.HL.W = c.read16(c.fetch16()); }
HANDLER(ld_xword_hl) {
  uint16_t nn = c.fetch16();
  c.write16(nn, c.HL.W);
}

// SP drops by two before the write and so points at the low byte last pushed. With SP = 8000h and
// BC = 1234h, 34h goes to 7FFEh, 12h to 7FFFh, and SP ends at 7FFEh.
HANDLER(push_bc) { c.push(c.BC.W); }
HANDLER(push_de) { c.push(c.DE.W); }
HANDLER(push_hl) { c.push(c.HL.W); }
// A and F live in the Cpu while handlers run, and R.AF is brought up to date just around callbacks
// and at the end of a run. The pair must therefore be built with af(), not read from R.
HANDLER(push_af) { c.push(c.af()); }
HANDLER(pop_bc) { c.BC.W = c.pop(); }
HANDLER(pop_de) { c.DE.W = c.pop(); }
HANDLER(pop_hl) { c.HL.W = c.pop(); }
// All eight bits of F are replaced by the popped low byte, including bits 5 and 3, which the ALU
// helpers leave at 0.
HANDLER(pop_af) { c.set_af(c.pop()); }

// --- exchange group ------------------------------------------------------------------------

HANDLER(ex_de_hl) { exchange(c.DE, c.HL); }
// exchange() cannot serve here, since the active A and F are separate fields and not a pair word.
// The alternate pair is saved first, because the next line overwrites it.
HANDLER(ex_af_af) {
  unsigned other = R.AltAF.W;
  R.AltAF.W = uint16_t(c.af());
  c.set_af(other);
}
// A and F take no part: they have their own exchange in ex_af_af, so a switch of the whole
// register set needs both instructions.
HANDLER(exx) {
  exchange(c.BC, R.AltBC);
  exchange(c.DE, R.AltDE);
  exchange(c.HL, R.AltHL);
}
// HL changes last, because write16 still needs its old value. SP stays where it is. With HL =
// 1234h and the bytes 78h 56h at SP, HL becomes 5678h and the stack holds 34h 12h.
HANDLER(ex_xsp_hl) {
  uint16_t v = c.read16(c.sp);
  c.write16(c.sp, c.HL.W);
  c.HL.W = v;
}

// --- 8-bit arithmetic group ----------------------------------------------------------------

Z80_EACH_REGISTER(Z80_ALU_FAMILY)
Z80_ALU_FAMILY(xhl, c.read8(c.HL.W))
Z80_ALU_FAMILY(byte, c.fetch())

HANDLER(inc_b) { c.BC.B.h = inc8(c, c.BC.B.h); }
HANDLER(inc_c) { c.BC.B.l = inc8(c, c.BC.B.l); }
HANDLER(inc_d) { c.DE.B.h = inc8(c, c.DE.B.h); }
HANDLER(inc_e) { c.DE.B.l = inc8(c, c.DE.B.l); }
HANDLER(inc_h) { c.HL.B.h = inc8(c, c.HL.B.h); }
HANDLER(inc_l) { c.HL.B.l = inc8(c, c.HL.B.l); }
HANDLER(inc_a) { c.a = inc8(c, c.a); }
// A single read and a single write at the same address. inc8 sets F before the write, so a write
// callback already sees the new flags in the record.
HANDLER(inc_xhl) { c.write8(c.HL.W, inc8(c, c.read8(c.HL.W))); }
HANDLER(dec_b) { c.BC.B.h = dec8(c, c.BC.B.h); }
HANDLER(dec_c) { c.BC.B.l = dec8(c, c.BC.B.l); }
HANDLER(dec_d) { c.DE.B.h = dec8(c, c.DE.B.h); }
HANDLER(dec_e) { c.DE.B.l = dec8(c, c.DE.B.l); }
HANDLER(dec_h) { c.HL.B.h = dec8(c, c.HL.B.h); }
HANDLER(dec_l) { c.HL.B.l = dec8(c, c.HL.B.l); }
HANDLER(dec_a) { c.a = dec8(c, c.a); }
HANDLER(dec_xhl) { c.write8(c.HL.W, dec8(c, c.read8(c.HL.W))); }

// --- general-purpose arithmetic and CPU control group --------------------------------------

HANDLER(daa) {
  // The table index is A in bits 0 to 7, C in bit 8, H in bit 9 and N in bit 10. After 15h + 27h,
  // A is 3Ch with the three flags clear, so entry 03Ch is used; with H set it would be 23Ch. An
  // entry holds the new A in its high byte and the complete F in its low byte.
  unsigned f = c.f;
  c.set_af(DAATable[c.a | (f & C_FLAG) << 8 | (f & H_FLAG) << 5 | (f & N_FLAG) << 9]);
}
// Flags are only added, so S, Z, P/V, C and bits 5 and 3 keep their values: A = 5Ah becomes A5h
// without S changing.
HANDLER(cpl) {
  c.a ^= 0xFF;
  c.f |= H_FLAG | N_FLAG;
}

// SCF and CCF keep S, Z, bits 5 and 3, and P/V; CCF moves the old carry into H.
constexpr uint8_t kKeptBySCF = S_FLAG | Z_FLAG | Y_FLAG | X_FLAG | V_FLAG;
// H and N are missing from the mask, which is how they get cleared.
HANDLER(scf) { c.f = uint8_t((c.f & kKeptBySCF) | C_FLAG); }
HANDLER(ccf) {
  // C is bit 0 and H is bit 4, hence the shift by 4 below. An old carry of 1 gives H = 1 and C =
  // 0; an old carry of 0 gives H = 0 and C = 1. N is cleared by the mask.
  unsigned carry = c.f & C_FLAG;
  c.f = uint8_t((c.f & kKeptBySCF) | carry << 4 | (carry ^ C_FLAG));
}

HANDLER(nop) { count_zero_cost(c); }

// HALT stays on itself and ends the period, so the host is called once per HALT until an
// interrupt moves PC past it.
HANDLER(halt) {
  // The opcode fetch has already moved PC past HALT, so one step back points at it again. The cast
  // matters at the top of memory: after a HALT at FFFFh PC is 10000h, and this makes it FFFFh.
  c.pc = uint16_t(c.pc - 1);
  R.Halted = 1;
  // A positive budget is cut to zero. One already overspent is left negative, so that end_period()
  // carries the debt into the next period.
  c.give_up_budget();
}
HANDLER(di) { R.IFF1 = R.IFF2 = 0; }

// EI: the instruction after it runs before the period may end, so no interrupt is accepted
// between the two (the run loop goes on while ei_window is set).
HANDLER(ei) {
  // With interrupts already enabled no window is opened, so a row of EI instructions does not keep
  // putting off the end of the period. IFF2 is still set, so both flip-flops are 1 on either path.
  if (R.IFF1) {
    R.IFF2 = 1;
    return;
  }
  R.IFF1 = R.IFF2 = 1;
  // store() copies this into the period, so the window survives a run that returns right after the
  // EI.
  c.ei_window = true;
}

// --- 16-bit arithmetic group ---------------------------------------------------------------

HANDLER(add_hl_bc) { add16(c, c.HL, c.BC.W); }
HANDLER(add_hl_de) { add16(c, c.HL, c.DE.W); }
// HL is passed by value as the addend, so writing the sum to HL cannot disturb it. This doubles
// HL: 8000h gives 0000h with C set, and Z keeps its old value.
HANDLER(add_hl_hl) { add16(c, c.HL, c.HL.W); }
HANDLER(add_hl_sp) { add16(c, c.HL, c.sp); }
// The 16-bit steps change no flags and wrap within the word, FFFFh to 0000h, so a loop counting in
// a pair has to test for zero by other means.
HANDLER(inc_bc) { ++c.BC.W; }
HANDLER(inc_de) { ++c.DE.W; }
HANDLER(inc_hl) { ++c.HL.W; }
HANDLER(inc_sp) { ++c.sp; }
HANDLER(dec_bc) { --c.BC.W; }
HANDLER(dec_de) { --c.DE.W; }
HANDLER(dec_hl) { --c.HL.W; }
HANDLER(dec_sp) { --c.sp; }

// --- rotate group (accumulator) ------------------------------------------------------------
// S, Z and P/V are kept; H, N and bits 5 and 3 are cleared.

constexpr uint8_t kKeptByRotateA = S_FLAG | Z_FLAG | V_FLAG;
HANDLER(rlca) {
  unsigned a = c.a;
  // The copy in a is wider than a byte, so the cast drops what was shifted above bit 7. For 81h
  // the shifts give 102h and 1, so A becomes 03h, and the same top bit goes to C.
  c.a = uint8_t(a << 1 | a >> 7);
  c.f = uint8_t((c.f & kKeptByRotateA) | a >> 7);
}
HANDLER(rrca) {
  unsigned a = c.a;
  // Bit 0 goes both to bit 7 and to C: 01h becomes 80h with C set.
  c.a = uint8_t(a >> 1 | a << 7);
  c.f = uint8_t((c.f & kKeptByRotateA) | (a & C_FLAG));
}
HANDLER(rla) {
  unsigned a = c.a;
  // A has to be computed before F, since the old carry enters at bit 0 and the next line replaces
  // it. A = 80h with C clear gives A = 00h and C set, with Z unchanged.
  c.a = uint8_t(a << 1 | (c.f & C_FLAG));
  c.f = uint8_t((c.f & kKeptByRotateA) | a >> 7);
}
HANDLER(rra) {
  unsigned a = c.a;
  // The old carry enters at bit 7, so again A comes before F: 01h with C set gives 80h, and C
  // stays set from the bit shifted out.
  c.a = uint8_t(a >> 1 | (c.f & C_FLAG) << 7);
  c.f = uint8_t((c.f & kKeptByRotateA) | (a & C_FLAG));
}

// --- jump group ----------------------------------------------------------------------------
// A taken JR or DJNZ costs 5 more than the table's entry; JP cc costs 10 either way.

// clang-format off
template <class C> Z80_INLINE bool if_nz(C& c) { return !(c.f & Z_FLAG); }
template <class C> Z80_INLINE bool if_z(C& c) { return c.f & Z_FLAG; }
template <class C> Z80_INLINE bool if_nc(C& c) { return !(c.f & C_FLAG); }
template <class C> Z80_INLINE bool if_c(C& c) { return c.f & C_FLAG; }
// P/V carries parity after AND, OR and XOR but overflow after additions, subtractions and
// compares, so what PO and PE mean depends on the last instruction that set it.
template <class C> Z80_INLINE bool if_po(C& c) { return !(c.f & V_FLAG); }
template <class C> Z80_INLINE bool if_pe(C& c) { return c.f & V_FLAG; }
template <class C> Z80_INLINE bool if_p(C& c) { return !(c.f & S_FLAG); }
template <class C> Z80_INLINE bool if_m(C& c) { return c.f & S_FLAG; }
// clang-format on

HANDLER(jp) { c.pc = c.fetch16(); }
// PC points at the operand on entry. An untaken jump steps over those two bytes without reading
// them, so the host sees no memory access for them.
template <class C>
Z80_INLINE void jump_if(C& c, bool taken) {
  if (taken)
    jp(c);
  else
    c.skip(2);
}
HANDLER(jp_nz) { jump_if(c, if_nz(c)); }
HANDLER(jp_z) { jump_if(c, if_z(c)); }
HANDLER(jp_nc) { jump_if(c, if_nc(c)); }
HANDLER(jp_c) { jump_if(c, if_c(c)); }
HANDLER(jp_po) { jump_if(c, if_po(c)); }
HANDLER(jp_pe) { jump_if(c, if_pe(c)); }
HANDLER(jp_p) { jump_if(c, if_p(c)); }
HANDLER(jp_m) { jump_if(c, if_m(c)); }
// PC takes the value of HL itself; no memory is read at that address.
HANDLER(jp_hl) { c.pc = c.HL.W; }

// The displacement counts from the address after it.
HANDLER(jr) {
  // The fetch must finish before PC is used below, because it moves PC. For JR at 8000h with
  // operand FEh, PC is 8002h after the fetch and e is -2, so the jump returns to 8000h. The sum
  // wraps at 16 bits.
  int8_t e = int8_t(c.fetch());
  c.pc = uint16_t(c.pc + e);
  c.spend(5);
}
template <class C>
Z80_INLINE void jr_if(C& c, bool taken) {
  if (taken)
    jr(c);
  else
    c.skip(1);
}
HANDLER(jr_nz) { jr_if(c, if_nz(c)); }
HANDLER(jr_z) { jr_if(c, if_z(c)); }
HANDLER(jr_nc) { jr_if(c, if_nc(c)); }
HANDLER(jr_c) { jr_if(c, if_c(c)); }
// B is decremented whether or not the jump is taken, and F is untouched. B = 1 falls through,
// while B = 0 wraps to FFh and jumps, so a loop entered with 0 runs 256 times.
HANDLER(djnz) { jr_if(c, --c.BC.B.h != 0); }

// --- call and return group -----------------------------------------------------------------
// A call that is made costs 7 more than the table's entry, a return that is made 6 more.

HANDLER(call) {
  // The target is fetched first, which leaves PC at the return address for the push: a CALL at
  // 8000h pushes 8003h. For a CALL at FFFDh PC is 10000h here, and the byte writes mask it to
  // 0000h.
  uint16_t nn = c.fetch16();
  c.push(c.pc);
  c.pc = nn;
  c.spend(7);
}
// A call not made leaves SP and the stack alone and skips the address bytes unread; the extra cost
// is charged inside call().
template <class C>
Z80_INLINE void call_if(C& c, bool taken) {
  if (taken)
    call(c);
  else
    c.skip(2);
}
HANDLER(call_nz) { call_if(c, if_nz(c)); }
HANDLER(call_z) { call_if(c, if_z(c)); }
HANDLER(call_nc) { call_if(c, if_nc(c)); }
HANDLER(call_c) { call_if(c, if_c(c)); }
HANDLER(call_po) { call_if(c, if_po(c)); }
HANDLER(call_pe) { call_if(c, if_pe(c)); }
HANDLER(call_p) { call_if(c, if_p(c)); }
HANDLER(call_m) { call_if(c, if_m(c)); }

HANDLER(ret) {
  c.pc = c.pop();
  c.spend(6);
}
// There is no operand to step over, but skip(0) is still needed: in the decoded run it records
// that the return was not made.
template <class C>
Z80_INLINE void ret_if(C& c, bool taken) {
  if (taken)
    ret(c);
  else
    c.skip(0);
}
HANDLER(ret_nz) { ret_if(c, if_nz(c)); }
HANDLER(ret_z) { ret_if(c, if_z(c)); }
HANDLER(ret_nc) { ret_if(c, if_nc(c)); }
HANDLER(ret_c) { ret_if(c, if_c(c)); }
HANDLER(ret_po) { ret_if(c, if_po(c)); }
HANDLER(ret_pe) { ret_if(c, if_pe(c)); }
HANDLER(ret_p) { ret_if(c, if_p(c)); }
HANDLER(ret_m) { ret_if(c, if_m(c)); }

// A one-byte call to a fixed address: PC is already past the opcode, so it is pushed as it stands.
// Unlike call(), nothing is added with spend(), so the table's entry is the full cost.
template <class C>
Z80_INLINE void rst(C& c, uint16_t p) {
  c.push(c.pc);
  c.pc = p;
}
HANDLER(rst_00) { rst(c, 0x00); }
HANDLER(rst_08) { rst(c, 0x08); }
HANDLER(rst_10) { rst(c, 0x10); }
HANDLER(rst_18) { rst(c, 0x18); }
HANDLER(rst_20) { rst(c, 0x20); }
HANDLER(rst_28) { rst(c, 0x28); }
HANDLER(rst_30) { rst(c, 0x30); }
HANDLER(rst_38) { rst(c, 0x38); }

// --- input and output group ----------------------------------------------------------------
// The port is the immediate byte alone; A never reaches the host as an address half.

HANDLER(in_a_byte) { c.a = uint8_t(c.in(c.fetch())); }
// The port byte is fetched before A is read, as in ld_xbyte_a. Neither this nor in_a_byte changes
// F.
HANDLER(out_byte_a) {
  uint8_t n = c.fetch();
  c.out(n, c.a);
}

// --- the page ------------------------------------------------------------------------------

// clang-format off
template <class C>
constexpr OpcodeTable<C> opcode_main = {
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
