// page_cb.h: the CB page, opcode_cb.
//
// Rotates and shifts (RLC, RRC, RL, RR, SLA, SRA, the undocumented SLL, SRL) in 00-3F, BIT in
// 40-7F, RES in 80-BF and SET in C0-FF, each on B, C, D, E, H, L, (HL) and A in that order.
#pragma once

#include "core/pages.h"

namespace z80core {

// --- rotate and shift, bit set, reset and test groups -------------------------------------

#define CB_REGISTER_OP(op, name, reg) \
  HANDLER(op##_##name) { reg = op(c, reg); }
#define CB_REGISTER_BIT(n, name, reg)                 \
  HANDLER(bit_##n##_##name) { bit<n>(c, reg); }       \
  HANDLER(res_##n##_##name) { reg = res<n>(c, reg); } \
  HANDLER(set_##n##_##name) { reg = set<n>(c, reg); }
#define CB_REGISTER_FAMILY(name, reg) Z80_CB_FAMILY(CB_REGISTER_OP, CB_REGISTER_BIT, name, reg)

Z80_EACH_REGISTER(CB_REGISTER_FAMILY)
Z80_CB_MEMORY_FAMILY(xhl, c.HL.W)

// --- the page ------------------------------------------------------------------------------

// clang-format off
template <class C>
constexpr OpcodeTable<C> opcode_cb = {
    /* 00 */ rlc_b,   rlc_c,   rlc_d,   rlc_e,   rlc_h,   rlc_l,   rlc_xhl,   rlc_a,
    /* 08 */ rrc_b,   rrc_c,   rrc_d,   rrc_e,   rrc_h,   rrc_l,   rrc_xhl,   rrc_a,
    /* 10 */ rl_b,    rl_c,    rl_d,    rl_e,    rl_h,    rl_l,    rl_xhl,    rl_a,
    /* 18 */ rr_b,    rr_c,    rr_d,    rr_e,    rr_h,    rr_l,    rr_xhl,    rr_a,
    /* 20 */ sla_b,   sla_c,   sla_d,   sla_e,   sla_h,   sla_l,   sla_xhl,   sla_a,
    /* 28 */ sra_b,   sra_c,   sra_d,   sra_e,   sra_h,   sra_l,   sra_xhl,   sra_a,
    /* 30 */ sll_b,   sll_c,   sll_d,   sll_e,   sll_h,   sll_l,   sll_xhl,   sll_a,
    /* 38 */ srl_b,   srl_c,   srl_d,   srl_e,   srl_h,   srl_l,   srl_xhl,   srl_a,
    /* 40 */ bit_0_b, bit_0_c, bit_0_d, bit_0_e, bit_0_h, bit_0_l, bit_0_xhl, bit_0_a,
    /* 48 */ bit_1_b, bit_1_c, bit_1_d, bit_1_e, bit_1_h, bit_1_l, bit_1_xhl, bit_1_a,
    /* 50 */ bit_2_b, bit_2_c, bit_2_d, bit_2_e, bit_2_h, bit_2_l, bit_2_xhl, bit_2_a,
    /* 58 */ bit_3_b, bit_3_c, bit_3_d, bit_3_e, bit_3_h, bit_3_l, bit_3_xhl, bit_3_a,
    /* 60 */ bit_4_b, bit_4_c, bit_4_d, bit_4_e, bit_4_h, bit_4_l, bit_4_xhl, bit_4_a,
    /* 68 */ bit_5_b, bit_5_c, bit_5_d, bit_5_e, bit_5_h, bit_5_l, bit_5_xhl, bit_5_a,
    /* 70 */ bit_6_b, bit_6_c, bit_6_d, bit_6_e, bit_6_h, bit_6_l, bit_6_xhl, bit_6_a,
    /* 78 */ bit_7_b, bit_7_c, bit_7_d, bit_7_e, bit_7_h, bit_7_l, bit_7_xhl, bit_7_a,
    /* 80 */ res_0_b, res_0_c, res_0_d, res_0_e, res_0_h, res_0_l, res_0_xhl, res_0_a,
    /* 88 */ res_1_b, res_1_c, res_1_d, res_1_e, res_1_h, res_1_l, res_1_xhl, res_1_a,
    /* 90 */ res_2_b, res_2_c, res_2_d, res_2_e, res_2_h, res_2_l, res_2_xhl, res_2_a,
    /* 98 */ res_3_b, res_3_c, res_3_d, res_3_e, res_3_h, res_3_l, res_3_xhl, res_3_a,
    /* A0 */ res_4_b, res_4_c, res_4_d, res_4_e, res_4_h, res_4_l, res_4_xhl, res_4_a,
    /* A8 */ res_5_b, res_5_c, res_5_d, res_5_e, res_5_h, res_5_l, res_5_xhl, res_5_a,
    /* B0 */ res_6_b, res_6_c, res_6_d, res_6_e, res_6_h, res_6_l, res_6_xhl, res_6_a,
    /* B8 */ res_7_b, res_7_c, res_7_d, res_7_e, res_7_h, res_7_l, res_7_xhl, res_7_a,
    /* C0 */ set_0_b, set_0_c, set_0_d, set_0_e, set_0_h, set_0_l, set_0_xhl, set_0_a,
    /* C8 */ set_1_b, set_1_c, set_1_d, set_1_e, set_1_h, set_1_l, set_1_xhl, set_1_a,
    /* D0 */ set_2_b, set_2_c, set_2_d, set_2_e, set_2_h, set_2_l, set_2_xhl, set_2_a,
    /* D8 */ set_3_b, set_3_c, set_3_d, set_3_e, set_3_h, set_3_l, set_3_xhl, set_3_a,
    /* E0 */ set_4_b, set_4_c, set_4_d, set_4_e, set_4_h, set_4_l, set_4_xhl, set_4_a,
    /* E8 */ set_5_b, set_5_c, set_5_d, set_5_e, set_5_h, set_5_l, set_5_xhl, set_5_a,
    /* F0 */ set_6_b, set_6_c, set_6_d, set_6_e, set_6_h, set_6_l, set_6_xhl, set_6_a,
    /* F8 */ set_7_b, set_7_c, set_7_d, set_7_e, set_7_h, set_7_l, set_7_xhl, set_7_a,
};
// clang-format on

// CB: the second byte picks the operation; its whole cost comes from cycles_cb.
HANDLER(cb) { dispatch<C, opcode_cb<C>>(c, fetch_cb); }

}  // namespace z80core
