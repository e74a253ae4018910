// page_index.h: the DD and FD pages (IX and IY forms) and the DD CB and FD CB pages.
//
// Owns opcode_dd, opcode_fd, opcode_dd_cb and opcode_fd_cb. Each index form computes what its
// main-page twin computes, with IX (IXH, IXL, the byte at IX+d) in place of HL (H, L, the byte
// at HL); the FD page is the DD page with IY for IX. A prefix in front of a byte without an
// index form is ignored: no_op steps back onto that byte, which then runs unprefixed.
//
//   DD CB d op: dd_cb reads op first (at PC+1), the handler reads d and steps over it, and
//   dd_cb then steps over op; nothing but op and d is fetched.
#pragma once

#include "core/pages.h"

namespace z80core {

// Dispatch reaches this handler with PC already past the byte after the prefix, so stepping back
// by one leaves that byte to be executed on its own. With DD at 0x1000 and 41 at 0x1001, PC is
// 0x1002 on entry and 0x1001 on exit, and 41 then runs as plain LD B,C. The same path settles a
// row of prefixes: in DD FD 21 the FD slot of opcode_dd is no_op, so the DD is dropped and the FD
// selects IY.
HANDLER(no_op) {
  // The main page's nop and no_op_xx make this call too, whereas self-loads such as ld_ixh_ixh
  // have empty bodies and don't, although none of them moves data.
  count_zero_cost(c);
  // The cast keeps PC within 16 bits. A prefix at 0xFFFE has its second byte at 0xFFFF, so PC is
  // 0x0000 on entry and the step back must wrap to 0xFFFF. A prefix at 0xFFFF enters with PC at
  // 0x0001 and goes back to 0x0000.
  c.pc = uint16_t(c.pc - 1);
}
// Fills the DD CB and FD CB slots that have no operation. It moves PC forward, not back: both
// prefixes, d and op belong to one four-byte instruction, so nothing is handed back to the main
// page. For DD CB 05 00 at 0x1000, PC is 0x1002 on entry, 0x1003 on exit, and 0x1004 once
// indexed_cb has stepped over op. With no_op in such a slot, PC would end at 0x1002 and the
// displacement would run as an opcode.
HANDLER(no_op_xx) {
  count_zero_cost(c);
  // This step stands in for the displacement fetch that the working handlers make through
  // index_address. The handlers of the two CB pages have to leave PC on op, or the final step in
  // indexed_cb lands in the wrong place. The displacement's value isn't needed, so the byte is
  // skipped without being read.
  c.pc = uint16_t(c.pc + 1);
}

// LD (IX+d),r: the register is read after the displacement has been fetched.
template <class C, class Register>
Z80_INLINE void store_indexed(C& c, const Z80_Word& x, const Register& r) {
  // index_address takes the displacement from the instruction stream and so moves PC; it may run
  // once per instruction. A second call would take the following byte as another displacement. The
  // address is held in a local because C++ leaves open the order in which call arguments are
  // evaluated, and the fetch has to come before the register is read. With IX at 0x2000 and d of
  // 05, the address is 0x2005.
  uint16_t at = c.index_address(x);
  // r is still a reference at this point, so its value is picked up only now. Register is a
  // template parameter because the callers pass c.a as well as byte halves such as c.BC.B.h, and
  // those needn't have the same type.
  c.write8(at, r);
}

// Every handler of one index page; xx names the register (ix, iy), XX is its word in R.
#define INDEX_PAGE(xx, XX)                                           \
                                                                     \
  /* 8-bit load group */                                             \
  HANDLER(ld_b_##xx##h) { c.BC.B.h = c.XX.B.h; }                     \
  HANDLER(ld_b_##xx##l) { c.BC.B.h = c.XX.B.l; }                     \
  HANDLER(ld_c_##xx##h) { c.BC.B.l = c.XX.B.h; }                     \
  HANDLER(ld_c_##xx##l) { c.BC.B.l = c.XX.B.l; }                     \
  HANDLER(ld_d_##xx##h) { c.DE.B.h = c.XX.B.h; }                     \
  HANDLER(ld_d_##xx##l) { c.DE.B.h = c.XX.B.l; }                     \
  HANDLER(ld_e_##xx##h) { c.DE.B.l = c.XX.B.h; }                     \
  HANDLER(ld_e_##xx##l) { c.DE.B.l = c.XX.B.l; }                     \
  HANDLER(ld_a_##xx##h) { c.a = c.XX.B.h; }                          \
  HANDLER(ld_a_##xx##l) { c.a = c.XX.B.l; }                          \
  HANDLER(ld_##xx##h_b) { c.XX.B.h = c.BC.B.h; }                     \
  HANDLER(ld_##xx##h_c) { c.XX.B.h = c.BC.B.l; }                     \
  HANDLER(ld_##xx##h_d) { c.XX.B.h = c.DE.B.h; }                     \
  HANDLER(ld_##xx##h_e) { c.XX.B.h = c.DE.B.l; }                     \
  HANDLER(ld_##xx##h_##xx##h) {}                                     \
  HANDLER(ld_##xx##h_##xx##l) { c.XX.B.h = c.XX.B.l; }               \
  HANDLER(ld_##xx##h_a) { c.XX.B.h = c.a; }                          \
  HANDLER(ld_##xx##l_b) { c.XX.B.l = c.BC.B.h; }                     \
  HANDLER(ld_##xx##l_c) { c.XX.B.l = c.BC.B.l; }                     \
  HANDLER(ld_##xx##l_d) { c.XX.B.l = c.DE.B.h; }                     \
  HANDLER(ld_##xx##l_e) { c.XX.B.l = c.DE.B.l; }                     \
  HANDLER(ld_##xx##l_##xx##h) { c.XX.B.l = c.XX.B.h; }               \
  HANDLER(ld_##xx##l_##xx##l) {}                                     \
  HANDLER(ld_##xx##l_a) { c.XX.B.l = c.a; }                          \
  HANDLER(ld_##xx##h_byte) { c.XX.B.h = c.fetch(); }                 \
  HANDLER(ld_##xx##l_byte) { c.XX.B.l = c.fetch(); }                 \
  /* H and L next to (IX+d) are the registers H and L. */            \
  HANDLER(ld_b_x##xx) { c.BC.B.h = c.read8(c.index_address(c.XX)); } \
  HANDLER(ld_c_x##xx) { c.BC.B.l = c.read8(c.index_address(c.XX)); } \
  HANDLER(ld_d_x##xx) { c.DE.B.h = c.read8(c.index_address(c.XX)); } \
  HANDLER(ld_e_x##xx) { c.DE.B.l = c.read8(c.index_address(c.XX)); } \
  HANDLER(ld_h_x##xx) { c.HL.B.h = c.read8(c.index_address(c.XX)); } \
  HANDLER(ld_l_x##xx) { c.HL.B.l = c.read8(c.index_address(c.XX)); } \
  HANDLER(ld_a_x##xx) { c.a = c.read8(c.index_address(c.XX)); }      \
  HANDLER(ld_x##xx##_b) { store_indexed(c, c.XX, c.BC.B.h); }        \
  HANDLER(ld_x##xx##_c) { store_indexed(c, c.XX, c.BC.B.l); }        \
  HANDLER(ld_x##xx##_d) { store_indexed(c, c.XX, c.DE.B.h); }        \
  HANDLER(ld_x##xx##_e) { store_indexed(c, c.XX, c.DE.B.l); }        \
  HANDLER(ld_x##xx##_h) { store_indexed(c, c.XX, c.HL.B.h); }        \
  HANDLER(ld_x##xx##_l) { store_indexed(c, c.XX, c.HL.B.l); }        \
  HANDLER(ld_x##xx##_a) { store_indexed(c, c.XX, c.a); }             \
  /* The displacement comes before the immediate byte. */            \
  HANDLER(ld_x##xx##_byte) {                                         \
    uint16_t at = c.index_address(c.XX);                             \
    uint8_t n = c.fetch();                                           \
    c.write8(at, n);                                                 \
  }                                                                  \
                                                                     \
  /* 16-bit load group */                                            \
  HANDLER(ld_##xx##_word) { c.XX.W = c.fetch16(); }                  \
  HANDLER(ld_##xx##_xword) { c.XX.W = c.read16(c.fetch16()); }       \
  HANDLER(ld_xword_##xx) {                                           \
    uint16_t nn = c.fetch16();                                       \
    c.write16(nn, c.XX.W);                                           \
  }                                                                  \
  HANDLER(ld_sp_##xx) { c.sp = c.XX.W; }                             \
  HANDLER(push_##xx) { c.push(c.XX.W); }                             \
  HANDLER(pop_##xx) { c.XX.W = c.pop(); }                            \
                                                                     \
  /* exchange group */                                               \
  HANDLER(ex_xsp_##xx) {                                             \
    uint16_t v = c.read16(c.sp);                                     \
    c.write16(c.sp, c.XX.W);                                         \
    c.XX.W = v;                                                      \
  }                                                                  \
                                                                     \
  /* 8-bit arithmetic group */                                       \
  Z80_ALU_FAMILY(xx##h, c.XX.B.h)                                    \
  Z80_ALU_FAMILY(xx##l, c.XX.B.l)                                    \
  Z80_ALU_FAMILY(x##xx, c.read8(c.index_address(c.XX)))              \
  HANDLER(inc_##xx##h) { c.XX.B.h = inc8(c, c.XX.B.h); }             \
  HANDLER(inc_##xx##l) { c.XX.B.l = inc8(c, c.XX.B.l); }             \
  HANDLER(dec_##xx##h) { c.XX.B.h = dec8(c, c.XX.B.h); }             \
  HANDLER(dec_##xx##l) { c.XX.B.l = dec8(c, c.XX.B.l); }             \
  HANDLER(inc_x##xx) {                                               \
    uint16_t at = c.index_address(c.XX);                             \
    c.write8(at, inc8(c, c.read8(at)));                              \
  }                                                                  \
  HANDLER(dec_x##xx) {                                               \
    uint16_t at = c.index_address(c.XX);                             \
    c.write8(at, dec8(c, c.read8(at)));                              \
  }                                                                  \
                                                                     \
  /* 16-bit arithmetic group */                                      \
  HANDLER(add_##xx##_bc) { add16(c, c.XX, c.BC.W); }                 \
  HANDLER(add_##xx##_de) { add16(c, c.XX, c.DE.W); }                 \
  HANDLER(add_##xx##_##xx) { add16(c, c.XX, c.XX.W); }               \
  HANDLER(add_##xx##_sp) { add16(c, c.XX, c.sp); }                   \
  HANDLER(inc_##xx) { ++c.XX.W; }                                    \
  HANDLER(dec_##xx) { --c.XX.W; }                                    \
                                                                     \
  /* jump group */                                                   \
  HANDLER(jp_##xx) { c.pc = c.XX.W; }                                \
                                                                     \
  /* rotate and shift, bit set, reset and test groups on (IX+d) */   \
  Z80_CB_MEMORY_FAMILY(x##xx, c.index_address(c.XX))

// Creates the handlers that the DD and DD CB pages name, so it has to come before the tables.
// Pasting turns ld_x##xx##_b into ld_xix_b, while c.XX becomes c.IX; an x before the register name
// marks the memory operand. The operand given to Z80_ALU_FAMILY for that form contains
// index_address, so a handler must evaluate it just once or PC runs past the instruction. inc_xix
// and dec_xix keep the address in a local for the same reason: they read and write one location
// but fetch one displacement.
INDEX_PAGE(ix, IX)
INDEX_PAGE(iy, IY)

HANDLER(dd_cb);
// dd_cb and fd_cb are declared ahead of the tables because the two sides depend on each other:
// slot CB of opcode_dd and opcode_fd names them, while their bodies need opcode_dd_cb and
// opcode_fd_cb, which are defined further down. Slot CB is how control passes from an index page
// to its CB page.
HANDLER(fd_cb);

// --- the pages -----------------------------------------------------------------------------

// clang-format off
template <class C>
constexpr OpcodeTable<C> opcode_dd = {
    /* 00 */ no_op,    no_op,      no_op,       no_op,     no_op,      no_op,      no_op,       no_op,
    /* 08 */ no_op,    add_ix_bc,  no_op,       no_op,     no_op,      no_op,      no_op,       no_op,
    /* 10 */ no_op,    no_op,      no_op,       no_op,     no_op,      no_op,      no_op,       no_op,
    /* 18 */ no_op,    add_ix_de,  no_op,       no_op,     no_op,      no_op,      no_op,       no_op,
    /* 20 */ no_op,    ld_ix_word, ld_xword_ix, inc_ix,    inc_ixh,    dec_ixh,    ld_ixh_byte, no_op,
    /* 28 */ no_op,    add_ix_ix,  ld_ix_xword, dec_ix,    inc_ixl,    dec_ixl,    ld_ixl_byte, no_op,
    /* 30 */ no_op,    no_op,      no_op,       no_op,     inc_xix,    dec_xix,    ld_xix_byte, no_op,
    /* 38 */ no_op,    add_ix_sp,  no_op,       no_op,     no_op,      no_op,      no_op,       no_op,
    /* 40 */ no_op,    no_op,      no_op,       no_op,     ld_b_ixh,   ld_b_ixl,   ld_b_xix,    no_op,
    /* 48 */ no_op,    no_op,      no_op,       no_op,     ld_c_ixh,   ld_c_ixl,   ld_c_xix,    no_op,
    /* 50 */ no_op,    no_op,      no_op,       no_op,     ld_d_ixh,   ld_d_ixl,   ld_d_xix,    no_op,
    /* 58 */ no_op,    no_op,      no_op,       no_op,     ld_e_ixh,   ld_e_ixl,   ld_e_xix,    no_op,
    /* 60 */ ld_ixh_b, ld_ixh_c,   ld_ixh_d,    ld_ixh_e,  ld_ixh_ixh, ld_ixh_ixl, ld_h_xix,    ld_ixh_a,
    /* 68 */ ld_ixl_b, ld_ixl_c,   ld_ixl_d,    ld_ixl_e,  ld_ixl_ixh, ld_ixl_ixl, ld_l_xix,    ld_ixl_a,
    /* 70 */ ld_xix_b, ld_xix_c,   ld_xix_d,    ld_xix_e,  ld_xix_h,   ld_xix_l,   no_op,       ld_xix_a,
    /* 78 */ no_op,    no_op,      no_op,       no_op,     ld_a_ixh,   ld_a_ixl,   ld_a_xix,    no_op,
    /* 80 */ no_op,    no_op,      no_op,       no_op,     add_a_ixh,  add_a_ixl,  add_a_xix,   no_op,
    /* 88 */ no_op,    no_op,      no_op,       no_op,     adc_a_ixh,  adc_a_ixl,  adc_a_xix,   no_op,
    /* 90 */ no_op,    no_op,      no_op,       no_op,     sub_ixh,    sub_ixl,    sub_xix,     no_op,
    /* 98 */ no_op,    no_op,      no_op,       no_op,     sbc_a_ixh,  sbc_a_ixl,  sbc_a_xix,   no_op,
    /* A0 */ no_op,    no_op,      no_op,       no_op,     and_ixh,    and_ixl,    and_xix,     no_op,
    /* A8 */ no_op,    no_op,      no_op,       no_op,     xor_ixh,    xor_ixl,    xor_xix,     no_op,
    /* B0 */ no_op,    no_op,      no_op,       no_op,     or_ixh,     or_ixl,     or_xix,      no_op,
    /* B8 */ no_op,    no_op,      no_op,       no_op,     cp_ixh,     cp_ixl,     cp_xix,      no_op,
    /* C0 */ no_op,    no_op,      no_op,       no_op,     no_op,      no_op,      no_op,       no_op,
    /* C8 */ no_op,    no_op,      no_op,       dd_cb,     no_op,      no_op,      no_op,       no_op,
    /* D0 */ no_op,    no_op,      no_op,       no_op,     no_op,      no_op,      no_op,       no_op,
    /* D8 */ no_op,    no_op,      no_op,       no_op,     no_op,      no_op,      no_op,       no_op,
    /* E0 */ no_op,    pop_ix,     no_op,       ex_xsp_ix, no_op,      push_ix,    no_op,       no_op,
    /* E8 */ no_op,    jp_ix,      no_op,       no_op,     no_op,      no_op,      no_op,       no_op,
    /* F0 */ no_op,    no_op,      no_op,       no_op,     no_op,      no_op,      no_op,       no_op,
    /* F8 */ no_op,    ld_sp_ix,   no_op,       no_op,     no_op,      no_op,      no_op,       no_op,
};

// The position of an entry is the opcode, row plus column: 21 is row 20, column 1, ld_iy_word, so
// FD 21 34 12 loads IY with 0x1234. An entry added or dropped would shift those that follow it.
// Some opcodes that do involve HL still hold no_op: EB and D9 go on exchanging HL itself, and 76
// stays HALT. DD, ED and FD are no_op as well, which lets a later prefix replace this one. The
// table is a template so that its handlers match the context type C.
template <class C>
constexpr OpcodeTable<C> opcode_fd = {
    /* 00 */ no_op,    no_op,      no_op,       no_op,     no_op,      no_op,      no_op,       no_op,
    /* 08 */ no_op,    add_iy_bc,  no_op,       no_op,     no_op,      no_op,      no_op,       no_op,
    /* 10 */ no_op,    no_op,      no_op,       no_op,     no_op,      no_op,      no_op,       no_op,
    /* 18 */ no_op,    add_iy_de,  no_op,       no_op,     no_op,      no_op,      no_op,       no_op,
    /* 20 */ no_op,    ld_iy_word, ld_xword_iy, inc_iy,    inc_iyh,    dec_iyh,    ld_iyh_byte, no_op,
    /* 28 */ no_op,    add_iy_iy,  ld_iy_xword, dec_iy,    inc_iyl,    dec_iyl,    ld_iyl_byte, no_op,
    /* 30 */ no_op,    no_op,      no_op,       no_op,     inc_xiy,    dec_xiy,    ld_xiy_byte, no_op,
    /* 38 */ no_op,    add_iy_sp,  no_op,       no_op,     no_op,      no_op,      no_op,       no_op,
    /* 40 */ no_op,    no_op,      no_op,       no_op,     ld_b_iyh,   ld_b_iyl,   ld_b_xiy,    no_op,
    /* 48 */ no_op,    no_op,      no_op,       no_op,     ld_c_iyh,   ld_c_iyl,   ld_c_xiy,    no_op,
    /* 50 */ no_op,    no_op,      no_op,       no_op,     ld_d_iyh,   ld_d_iyl,   ld_d_xiy,    no_op,
    /* 58 */ no_op,    no_op,      no_op,       no_op,     ld_e_iyh,   ld_e_iyl,   ld_e_xiy,    no_op,
    /* 60 */ ld_iyh_b, ld_iyh_c,   ld_iyh_d,    ld_iyh_e,  ld_iyh_iyh, ld_iyh_iyl, ld_h_xiy,    ld_iyh_a,
    /* 68 */ ld_iyl_b, ld_iyl_c,   ld_iyl_d,    ld_iyl_e,  ld_iyl_iyh, ld_iyl_iyl, ld_l_xiy,    ld_iyl_a,
    /* 70 */ ld_xiy_b, ld_xiy_c,   ld_xiy_d,    ld_xiy_e,  ld_xiy_h,   ld_xiy_l,   no_op,       ld_xiy_a,
    /* 78 */ no_op,    no_op,      no_op,       no_op,     ld_a_iyh,   ld_a_iyl,   ld_a_xiy,    no_op,
    /* 80 */ no_op,    no_op,      no_op,       no_op,     add_a_iyh,  add_a_iyl,  add_a_xiy,   no_op,
    /* 88 */ no_op,    no_op,      no_op,       no_op,     adc_a_iyh,  adc_a_iyl,  adc_a_xiy,   no_op,
    /* 90 */ no_op,    no_op,      no_op,       no_op,     sub_iyh,    sub_iyl,    sub_xiy,     no_op,
    /* 98 */ no_op,    no_op,      no_op,       no_op,     sbc_a_iyh,  sbc_a_iyl,  sbc_a_xiy,   no_op,
    /* A0 */ no_op,    no_op,      no_op,       no_op,     and_iyh,    and_iyl,    and_xiy,     no_op,
    /* A8 */ no_op,    no_op,      no_op,       no_op,     xor_iyh,    xor_iyl,    xor_xiy,     no_op,
    /* B0 */ no_op,    no_op,      no_op,       no_op,     or_iyh,     or_iyl,     or_xiy,      no_op,
    /* B8 */ no_op,    no_op,      no_op,       no_op,     cp_iyh,     cp_iyl,     cp_xiy,      no_op,
    /* C0 */ no_op,    no_op,      no_op,       no_op,     no_op,      no_op,      no_op,       no_op,
    /* C8 */ no_op,    no_op,      no_op,       fd_cb,     no_op,      no_op,      no_op,       no_op,
    /* D0 */ no_op,    no_op,      no_op,       no_op,     no_op,      no_op,      no_op,       no_op,
    /* D8 */ no_op,    no_op,      no_op,       no_op,     no_op,      no_op,      no_op,       no_op,
    /* E0 */ no_op,    pop_iy,     no_op,       ex_xsp_iy, no_op,      push_iy,    no_op,       no_op,
    /* E8 */ no_op,    jp_iy,      no_op,       no_op,     no_op,      no_op,      no_op,       no_op,
    /* F0 */ no_op,    no_op,      no_op,       no_op,     no_op,      no_op,      no_op,       no_op,
    /* F8 */ no_op,    ld_sp_iy,   no_op,       no_op,     no_op,      no_op,      no_op,       no_op,
};

// Every slot of 40-7F tests its bit in memory; the register-copy forms do nothing.
template <class C>
constexpr OpcodeTable<C> opcode_dd_cb = {
    /* 00 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  rlc_xix,   no_op_xx,
    /* 08 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  rrc_xix,   no_op_xx,
    /* 10 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  rl_xix,    no_op_xx,
    /* 18 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  rr_xix,    no_op_xx,
    /* 20 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  sla_xix,   no_op_xx,
    /* 28 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  sra_xix,   no_op_xx,
    /* 30 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  sll_xix,   no_op_xx,
    /* 38 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  srl_xix,   no_op_xx,
    /* 40 */ bit_0_xix, bit_0_xix, bit_0_xix, bit_0_xix, bit_0_xix, bit_0_xix, bit_0_xix, bit_0_xix,
    /* 48 */ bit_1_xix, bit_1_xix, bit_1_xix, bit_1_xix, bit_1_xix, bit_1_xix, bit_1_xix, bit_1_xix,
    /* 50 */ bit_2_xix, bit_2_xix, bit_2_xix, bit_2_xix, bit_2_xix, bit_2_xix, bit_2_xix, bit_2_xix,
    /* 58 */ bit_3_xix, bit_3_xix, bit_3_xix, bit_3_xix, bit_3_xix, bit_3_xix, bit_3_xix, bit_3_xix,
    /* 60 */ bit_4_xix, bit_4_xix, bit_4_xix, bit_4_xix, bit_4_xix, bit_4_xix, bit_4_xix, bit_4_xix,
    /* 68 */ bit_5_xix, bit_5_xix, bit_5_xix, bit_5_xix, bit_5_xix, bit_5_xix, bit_5_xix, bit_5_xix,
    /* 70 */ bit_6_xix, bit_6_xix, bit_6_xix, bit_6_xix, bit_6_xix, bit_6_xix, bit_6_xix, bit_6_xix,
    /* 78 */ bit_7_xix, bit_7_xix, bit_7_xix, bit_7_xix, bit_7_xix, bit_7_xix, bit_7_xix, bit_7_xix,
    /* 80 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  res_0_xix, no_op_xx,
    /* 88 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  res_1_xix, no_op_xx,
    /* 90 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  res_2_xix, no_op_xx,
    /* 98 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  res_3_xix, no_op_xx,
    /* A0 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  res_4_xix, no_op_xx,
    /* A8 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  res_5_xix, no_op_xx,
    /* B0 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  res_6_xix, no_op_xx,
    /* B8 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  res_7_xix, no_op_xx,
    /* C0 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  set_0_xix, no_op_xx,
    /* C8 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  set_1_xix, no_op_xx,
    /* D0 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  set_2_xix, no_op_xx,
    /* D8 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  set_3_xix, no_op_xx,
    /* E0 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  set_4_xix, no_op_xx,
    /* E8 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  set_5_xix, no_op_xx,
    /* F0 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  set_6_xix, no_op_xx,
    /* F8 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  set_7_xix, no_op_xx,
};

// The low three bits of op choose the column and, from 40 up, bits 3 to 5 number the bit: DE is 11
// 011 110, so it is set_3_xiy. Outside 40-7F only column 6 works on memory, and the other seven
// hold no_op_xx. In 40-7F the eight columns of a row are the same handler, since a bit test has no
// result to store in a register: 58 and 5E both run bit_3_xiy. Whatever is chosen has to consume
// the displacement, so an empty slot takes no_op_xx and not no_op.
template <class C>
constexpr OpcodeTable<C> opcode_fd_cb = {
    /* 00 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  rlc_xiy,   no_op_xx,
    /* 08 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  rrc_xiy,   no_op_xx,
    /* 10 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  rl_xiy,    no_op_xx,
    /* 18 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  rr_xiy,    no_op_xx,
    /* 20 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  sla_xiy,   no_op_xx,
    /* 28 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  sra_xiy,   no_op_xx,
    /* 30 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  sll_xiy,   no_op_xx,
    /* 38 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  srl_xiy,   no_op_xx,
    /* 40 */ bit_0_xiy, bit_0_xiy, bit_0_xiy, bit_0_xiy, bit_0_xiy, bit_0_xiy, bit_0_xiy, bit_0_xiy,
    /* 48 */ bit_1_xiy, bit_1_xiy, bit_1_xiy, bit_1_xiy, bit_1_xiy, bit_1_xiy, bit_1_xiy, bit_1_xiy,
    /* 50 */ bit_2_xiy, bit_2_xiy, bit_2_xiy, bit_2_xiy, bit_2_xiy, bit_2_xiy, bit_2_xiy, bit_2_xiy,
    /* 58 */ bit_3_xiy, bit_3_xiy, bit_3_xiy, bit_3_xiy, bit_3_xiy, bit_3_xiy, bit_3_xiy, bit_3_xiy,
    /* 60 */ bit_4_xiy, bit_4_xiy, bit_4_xiy, bit_4_xiy, bit_4_xiy, bit_4_xiy, bit_4_xiy, bit_4_xiy,
    /* 68 */ bit_5_xiy, bit_5_xiy, bit_5_xiy, bit_5_xiy, bit_5_xiy, bit_5_xiy, bit_5_xiy, bit_5_xiy,
    /* 70 */ bit_6_xiy, bit_6_xiy, bit_6_xiy, bit_6_xiy, bit_6_xiy, bit_6_xiy, bit_6_xiy, bit_6_xiy,
    /* 78 */ bit_7_xiy, bit_7_xiy, bit_7_xiy, bit_7_xiy, bit_7_xiy, bit_7_xiy, bit_7_xiy, bit_7_xiy,
    /* 80 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  res_0_xiy, no_op_xx,
    /* 88 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  res_1_xiy, no_op_xx,
    /* 90 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  res_2_xiy, no_op_xx,
    /* 98 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  res_3_xiy, no_op_xx,
    /* A0 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  res_4_xiy, no_op_xx,
    /* A8 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  res_5_xiy, no_op_xx,
    /* B0 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  res_6_xiy, no_op_xx,
    /* B8 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  res_7_xiy, no_op_xx,
    /* C0 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  set_0_xiy, no_op_xx,
    /* C8 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  set_1_xiy, no_op_xx,
    /* D0 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  set_2_xiy, no_op_xx,
    /* D8 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  set_3_xiy, no_op_xx,
    /* E0 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  set_4_xiy, no_op_xx,
    /* E8 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  set_5_xiy, no_op_xx,
    /* F0 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  set_6_xiy, no_op_xx,
    /* F8 */ no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  no_op_xx,  set_7_xiy, no_op_xx,
};
// clang-format on

// DD, FD: the byte after the prefix picks the index form, charged from cycles_xx.
HANDLER(dd) { dispatch<C, opcode_dd<C>>(c, fetch_xx); }
// The main page holds dd and fd in slots DD and FD, and this second dispatch reads the next byte
// and runs its handler before the prefix's own handler returns. dd and fd differ just in the
// table; they share fetch_xx and so the same cycle counts. For a slot with no_op, control comes
// back with PC on the ignored byte, and the prefix has then been completed as an instruction by
// itself.
HANDLER(fd) { dispatch<C, opcode_fd<C>>(c, fetch_xx); }

// DD CB d op: the fourth byte is read (without a refresh) before the handler reads d.
template <class C, const OpcodeTable<C>& page>
Z80_INLINE void indexed_cb(C& c) {
  // PC is on d here, with both prefixes behind it. op is looked at through read8 and PC stays put,
  // because the handler chosen by op expects to find d at PC. The cast wraps the address: with d
  // at 0xFFFF, op is taken from 0x0000, where the plain sum would be 0x10000.
  uint8_t op = c.read8(uint16_t(c.pc + 1));
  // The cost depends on op alone, so it can be charged before the handler runs, and one table
  // serves both the IX and the IY page. The slots with no_op_xx are charged from it in the same
  // way.
  c.spend(cycles_xx_cb[op]);
  // The handler moves PC from d to op, either through index_address or through no_op_xx. The page
  // is a template argument, so dd_cb and fd_cb each get an indexed_cb bound to their own table.
  execute<C, page>(c, op);
  // Steps over op, which was read but not yet passed. Without this, DD CB 05 C6 would set bit 0 at
  // IX+5 and then run C6 again as ADD A,n, with the next instruction's first byte as n. The step
  // has to follow the handler: made earlier, it would have index_address take op as the
  // displacement.
  c.pc = uint16_t(c.pc + 1);
}
// Entered from slot CB of opcode_dd once DD and CB have been fetched. For DD CB 05 46 at 0x1000
// with IX at 0x2000, op is read from 0x1003, bit_0_xix fetches 05 from 0x1002 and tests bit 0 of
// the byte at 0x2005, and PC ends at 0x1004.
HANDLER(dd_cb) { indexed_cb<C, opcode_dd_cb<C>>(c); }
// The IY twin shares the steps and differs just in its table, whose handlers take their address
// from IY. A change to how d and op are read therefore goes into indexed_cb and reaches both.
HANDLER(fd_cb) { indexed_cb<C, opcode_fd_cb<C>>(c); }

}  // namespace z80core
