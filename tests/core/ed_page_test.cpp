// ed_page_test.cpp: the ED page.
#include <bit>

#include "core/pages.h"
#include "tests/core/core_test.h"

using namespace core_test;

namespace {

using EdPage = CoreTest;

// Exercises the instructions behind the ED prefix one pass of the core at a time. A table covers
// chosen operands, flags and timings; loops then walk the register families, the mirrored slots
// and the undefined ones, and the last tests follow the host hooks and the repeating block
// instructions to their end. The table builds its state through run_cases, while the other tests
// set R and memory themselves, step, and compare with values worked out in the test. In this
// core's timing a block step that repeats costs 5 T-states and the last one costs 0, which the
// expected totals rely on.
TEST_F(EdPage, InstructionTable) {
  // clang-format off
  run_cases({
      // I and R
      {"LD A,I reports IFF2 in P/V",
       {0xED, 0x57}, {{I, 0}, {IFF2, 1}, {F, 0x01}}, {{A, 0}, {F, 0x45}}, 9, 2},
      {"LD A,I keeps only C", {0xED, 0x57}, {{I, 0x80}, {F, 0xFE}}, {{A, 0x80}, {F, 0x80}}, 9, 2},
      {"LD I,A", {0xED, 0x47}, {{A, 0x12}}, {{I, 0x12}}, 9, 2},
      {"LD R,A 80 then LD A,R",
       {0xED, 0x4F, 0xED, 0x5F}, {{A, 0x80}},
       {{A, 0x82}, {F, 0x80}, {REFRESH, 0x82}, {RLOADED, 0x80}}, 18, 0, {}, {}, {}, 2},
      {"LD R,A 7F then LD A,R",
       {0xED, 0x4F, 0xED, 0x5F}, {{A, 0x7F}},
       {{A, 0x01}, {F, 0x00}, {REFRESH, 0x81}, {RLOADED, 0x7F}}, 18, 0, {}, {}, {}, 2},
      {"LD A,R counts fetches in the low 7 bits",
       {0xED, 0x5F}, {{REFRESH, 0x17F}, {RLOADED, 0x80}}, {{A, 0x81}, {F, 0x80}, {REFRESH, 0x181}},
       9, 0},
      // arithmetic
      {"NEG 80", {0xED, 0x44}, {{A, 0x80}}, {{A, 0x80}, {F, 0x87}}, 8, 2},
      {"NEG 0", {0xED, 0x44}, {{A, 0}}, {{A, 0}, {F, 0x42}}, 8, 2},
      {"SBC HL,DE overflows",
       {0xED, 0x52}, {{HL, 0x8000}, {DE, 1}, {F, 0}}, {{HL, 0x7FFF}, {F, 0x16}}, 15, 2},
      {"SBC HL,HL with carry",
       {0xED, 0x62}, {{HL, 0x1234}, {F, 0x01}}, {{HL, 0xFFFF}, {F, 0x93}}, 15, 2},
      {"ADC HL,BC wraps to zero",
       {0xED, 0x4A}, {{HL, 0xFFFF}, {BC, 0}, {F, 0x01}}, {{HL, 0}, {F, 0x51}}, 15, 2},
      {"ADC HL,SP overflows into the sign",
       {0xED, 0x7A}, {{HL, 0x7FFF}, {SP, 1}, {F, 0}}, {{HL, 0x8000}, {F, 0x94}}, 15, 2},
      {"RLD",
       {0xED, 0x6F}, {{A, 0x12}, {HL, 0x2000}, {F, 0}}, {{A, 0x13}, {F, 0x00}}, 18, 2,
       {{0x2000, 0x34}}, {{0x2000, 0x42}}},
      {"RRD",
       {0xED, 0x67}, {{A, 0x12}, {HL, 0x2000}, {F, 0x01}}, {{A, 0x14}, {F, 0x05}}, 18, 2,
       {{0x2000, 0x34}}, {{0x2000, 0x23}}},
      // I/O through C alone
      {"IN B,(C)",
       {0xED, 0x40}, {{BC, 0x1242}, {F, 0x01}}, {{B, port_value(0x42)}, {F, 0x85}}, 12, 2},
      {"IN (C) changes only F", {0xED, 0x70}, {{BC, 0x1242}, {F, 0}}, {{F, 0x84}}, 12, 2},
      {"OUT (C),C", {0xED, 0x49}, {{BC, 0x1242}}, {}, 12, 2, {}, {}, {{0x42, 0x42}}},
      {"OUT (C),0", {0xED, 0x71}, {{BC, 0x1242}, {A, 0x55}}, {}, 12, 2, {}, {}, {{0x42, 0x00}}},
      // 16-bit loads
      {"LD (nn),BC",
       {0xED, 0x43, 0xFF, 0xFF}, {{BC, 0x1234}}, {}, 20, 2, {}, {{0xFFFF, 0x34}, {0x0000, 0x12}}},
      {"LD SP,(nn)",
       {0xED, 0x7B, 0x00, 0x30}, {}, {{SP, 0x1234}}, 20, 2, {{0x3000, 0x34}, {0x3001, 0x12}}},
      {"ED 63 is LD (nn),HL at 20",
       {0xED, 0x63, 0x00, 0x30}, {{HL, 0xBEEF}}, {}, 20, 2, {}, {{0x3000, 0xEF}, {0x3001, 0xBE}}},
      {"ED 6B is LD HL,(nn) at 20",
       {0xED, 0x6B, 0x00, 0x30}, {}, {{HL, 0x1234}}, 20, 2, {{0x3000, 0x34}, {0x3001, 0x12}}},
      // interrupt control
      {"IM 1", {0xED, 0x56}, {}, {{IM, 1}}, 8, 2},
      {"IM 2", {0xED, 0x5E}, {}, {{IM, 2}}, 8, 2},
      {"IM 0", {0xED, 0x46}, {{IM, 2}}, {{IM, 0}}, 8, 2},
      {"RETN copies IFF2 into IFF1",
       {0xED, 0x45}, {{IFF2, 1}, {SP, 0x3000}}, {{IFF1, 1}, {PC, 0x1234}, {SP, 0x3002}}, 14, 2,
       {{0x3000, 0x34}, {0x3001, 0x12}}},
      {"RETI leaves the flip-flops",
       {0xED, 0x4D}, {{IFF2, 1}, {SP, 0x3000}}, {{PC, 0x1234}, {SP, 0x3002}}, 14, 2,
       {{0x3000, 0x34}, {0x3001, 0x12}}},
      // block transfer and search
      {"LDI",
       {0xED, 0xA0}, {{HL, 0x2000}, {DE, 0x3000}, {BC, 2}, {F, 0xFF}},
       {{HL, 0x2001}, {DE, 0x3001}, {BC, 1}, {F, 0xED}}, 16, 2, {{0x2000, 0x55}}, {{0x3000, 0x55}}},
      {"LDD to BC 0 clears P/V",
       {0xED, 0xA8}, {{HL, 0x2000}, {DE, 0x3000}, {BC, 1}, {F, 0x16}},
       {{HL, 0x1FFF}, {DE, 0x2FFF}, {BC, 0}, {F, 0x00}}, 16, 2, {{0x2000, 0x55}}, {{0x3000, 0x55}}},
      {"LDIR last step costs nothing",
       {0xED, 0xB0}, {{HL, 0x2000}, {DE, 0x3000}, {BC, 1}, {F, 0}},
       {{HL, 0x2001}, {DE, 0x3001}, {BC, 0}}, 0, 2, {{0x2000, 0x55}}, {{0x3000, 0x55}}},
      {"LDIR step that repeats",
       {0xED, 0xB0}, {{HL, 0x2000}, {DE, 0x3000}, {BC, 2}, {F, 0}},
       {{HL, 0x2001}, {DE, 0x3001}, {BC, 1}, {F, 0x04}, {PC, kCodeAt}}, 5, 2, {{0x2000, 0x55}},
       {{0x3000, 0x55}}},
      {"LDDR step that repeats",
       {0xED, 0xB8}, {{HL, 0x2000}, {DE, 0x3000}, {BC, 2}, {F, 0}},
       {{HL, 0x1FFF}, {DE, 0x2FFF}, {BC, 1}, {F, 0x04}, {PC, kCodeAt}}, 5, 2, {{0x2000, 0x55}},
       {{0x3000, 0x55}}},
      {"CPI match",
       {0xED, 0xA1}, {{A, 0x42}, {HL, 0x2000}, {BC, 1}, {F, 0x01}},
       {{HL, 0x2001}, {BC, 0}, {F, 0x43}}, 16, 2, {{0x2000, 0x42}}},
      {"CPD borrow from bit 4",
       {0xED, 0xA9}, {{A, 0x10}, {HL, 0x2000}, {BC, 2}, {F, 0}}, {{HL, 0x1FFF}, {BC, 1}, {F, 0x16}},
       16, 2, {{0x2000, 0x01}}},
      {"CPIR repeats without a match",
       {0xED, 0xB1}, {{A, 0x42}, {HL, 0x2000}, {BC, 5}, {F, 0}},
       {{HL, 0x2001}, {BC, 4}, {F, 0x06}, {PC, kCodeAt}}, 5, 2, {{0x2000, 0x41}}},
      {"CPDR stops at a match",
       {0xED, 0xB9}, {{A, 0x42}, {HL, 0x2000}, {BC, 5}, {F, 0}}, {{HL, 0x1FFF}, {BC, 4}, {F, 0x46}},
       0, 2, {{0x2000, 0x42}}},
      // block I/O: F is N, plus Z when B reaches 0
      {"INI with B 1",
       {0xED, 0xA2}, {{BC, 0x0142}, {HL, 0x2000}, {F, 0xFF}},
       {{BC, 0x0042}, {HL, 0x2001}, {F, 0x42}}, 16, 2, {}, {{0x2000, port_value(0x42)}}},
      {"IND with B 2",
       {0xED, 0xAA}, {{BC, 0x0242}, {HL, 0x2000}, {F, 0xFF}},
       {{BC, 0x0142}, {HL, 0x1FFF}, {F, 0x02}}, 16, 2, {}, {{0x2000, port_value(0x42)}}},
      {"OUTI",
       {0xED, 0xA3}, {{BC, 0x0242}, {HL, 0x2000}, {F, 0x01}},
       {{BC, 0x0142}, {HL, 0x2001}, {F, 0x02}}, 16, 2, {{0x2000, 0x99}}, {}, {{0x42, 0x99}}},
      {"OUTD to B 0",
       {0xED, 0xAB}, {{BC, 0x0142}, {HL, 0x2000}, {F, 0x01}},
       {{BC, 0x0042}, {HL, 0x1FFF}, {F, 0x42}}, 16, 2, {{0x2000, 0x99}}, {}, {{0x42, 0x99}}},
      {"OTDR last step",
       {0xED, 0xBB}, {{BC, 0x0142}, {HL, 0x2000}}, {{BC, 0x0042}, {HL, 0x1FFF}, {F, 0x42}}, 0, 2,
       {{0x2000, 0x99}}, {}, {{0x42, 0x99}}},
      {"OTIR step that repeats",
       {0xED, 0xB3}, {{BC, 0x0242}, {HL, 0x2000}},
       {{BC, 0x0142}, {HL, 0x2001}, {F, 0x02}, {PC, kCodeAt}}, 5, 2, {{0x2000, 0x99}}, {},
       {{0x42, 0x99}}},
      {"INDR last step",
       {0xED, 0xBA}, {{BC, 0x0142}, {HL, 0x2000}}, {{BC, 0x0042}, {HL, 0x1FFF}, {F, 0x42}}, 0, 2,
       {}, {{0x2000, port_value(0x42)}}},
      // no-ops
      {"ED 00 consumes two bytes", {0xED, 0x00}, {}, {}, 0, 2},
      {"ED 77 consumes two bytes", {0xED, 0x77}, {}, {}, 0, 2},
  });
  // clang-format on
}

// --- the register families of rows 40-7F ---------------------------------------------------

constexpr Reg kRegister[8] = {B, C, D, E, H, L, F, A};  // slot 6: IN (C) and OUT (C),0
// Indexed by bits 4 and 5 of the opcode, so adding 16 * p to a base opcode selects pair p.
constexpr Reg kPair[4] = {BC, DE, HL, SP};

// k is bits 3 to 5 of the opcode: 40 + 8k is the IN of a row and 41 + 8k its OUT.
TEST_F(EdPage, PortFamiliesUseCAndTheirRegister) {
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(testing::Message() << "row " << std::hex << 0x40 + 8 * k);
    Z80_RegisterSet before = sample_state();
    // B keeps 11 from the sample state, so a core that put all of BC on the port would ask for
    // 113C, which Z80_In reports as out of range.
    before.BC.B.l = 0x3C;
    // Every flag starts set, which shows both that carry survives the IN and that the bits it must
    // clear are really cleared.
    before.AF.B.l = 0xFF;
    memory.fill(0);
    R = before;
    place({0xED, uint8_t(0x40 + 8 * k)});
    EXPECT_EQ(step(), 12);
    // 3C XOR A5 is 99: bit 7 is set and four bits are ones, so parity is even. With the carry
    // kept, F comes to 80 + 04 + 01 = 85. Z has no term below because 99 is not zero.
    uint8_t v = port_value(0x3C);
    Z80_RegisterSet expected = before;
    expected.PC.W = kCodeAt + 2;
    expected.Refresh += 2;
    // Slot 6 sets the flags and drops the value. In slot 1 the value replaces C, the register that
    // named the port.
    if (k != 6) put(expected, kRegister[k], v);
    expected.AF.B.l = uint8_t(C_FLAG | (v & S_FLAG) | (std::popcount(v) % 2 == 0 ? V_FLAG : 0));
    EXPECT_EQ(differences(expected, R), "");

    // The IN may have overwritten the port number (slot 1 leaves 99 in C), so the OUT starts again
    // from the saved record.
    R = before;
    place({0xED, uint8_t(0x41 + 8 * k)});
    accesses.clear();
    EXPECT_EQ(step(), 12);
    std::vector<Access> out = accesses_of('o');
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].address, 0x3C);
    // In slot 1 the port and the value are both C, so 3C is sent to port 3C.
    EXPECT_EQ(out[0].value, k == 6 ? 0 : int(get(before, kRegister[k])));
  }
}

// ADC HL,rr and SBC HL,rr against the data sheet's definitions, on a spread of words through
// BC, then through every pair.
uint8_t adc_sbc_flags(bool subtract, unsigned hl, unsigned v, unsigned c) {
  // Overflow is judged on the signed readings of the operands, carry and half carry on the
  // unsigned ones.
  int shl = int16_t(hl), sv = int16_t(v);
  // Not cut to 16 bits, so an ADC above FFFF still shows its carry. A borrow makes it negative,
  // and the masks below still pick the right bits: 0 - 1 gives -1, whose low word is FFFF.
  int r = subtract ? int(hl) - int(v) - int(c) : int(hl + v + c);
  int sr = subtract ? shl - sv - int(c) : shl + sv + int(c);
  uint8_t f = subtract ? N_FLAG : 0;
  if (r & 0x8000) f |= S_FLAG;
  if ((r & 0xFFFF) == 0) f |= Z_FLAG;
  // Half carry is the carry or borrow across bit 11: 0FFF + 1 exceeds FFF, and in 1000 - 1 the low
  // 12 bits, 0, are less than 1.
  if (subtract ? (hl & 0xFFF) < (v & 0xFFF) + c : (hl & 0xFFF) + (v & 0xFFF) + c > 0xFFF)
    f |= H_FLAG;
  // 7FFF + 1 is 32768 and 8000 - 1 is -32769; both leave the signed range and set P/V.
  if (sr < -32768 || sr > 32767) f |= V_FLAG;
  // v + c is compared at full width. For FFFF - FFFF - 1 it is 10000, so the borrow is seen; cut
  // to 16 bits it would be 0 and the borrow would be missed.
  if (subtract ? hl < v + c : r > 0xFFFF) f |= C_FLAG;
  return f;
}

TEST_F(EdPage, SixteenBitAdcAndSbc) {
  // Values on both sides of the bit 11 and bit 15 boundaries, plus 1234 and EDCC, which add up to
  // 10000 and so give a zero result with carry.
  const unsigned words[] = {0x0000, 0x0001, 0x0FFF, 0x1000, 0x7FFF, 0x8000, 0xFFFF, 0x1234, 0xEDCC};
  for (int subtract = 0; subtract < 2; ++subtract) {
    for (unsigned hl : words) {
      for (unsigned v : words) {
        for (unsigned c = 0; c < 2; ++c) {
          SCOPED_TRACE(testing::Message()
                       << (subtract ? "SBC " : "ADC ") << hl << ", " << v << " carry " << c);
          R = sample_state();
          R.HL.W = uint16_t(hl);
          R.BC.W = uint16_t(v);
          // The reference flags leave Y and X at zero, so setting them here makes the comparison
          // prove that the core clears them.
          R.AF.B.l = uint8_t(c | Y_FLAG | X_FLAG);
          place({0xED, uint8_t(subtract ? 0x42 : 0x4A)});
          EXPECT_EQ(step(), 15);
          // Unsigned subtraction wraps, and the mask brings it back to a word: 0 - 1 becomes FFFF.
          unsigned want = (subtract ? hl - v - c : hl + v + c) & 0xFFFF;
          EXPECT_EQ(R.HL.W, want);
          EXPECT_EQ(R.AF.B.l, adc_sbc_flags(subtract, hl, v, c));
        }
      }
    }
  }
  for (int p = 0; p < 4; ++p) {
    for (int subtract = 0; subtract < 2; ++subtract) {
      SCOPED_TRACE(testing::Message() << "pair " << p << (subtract ? " SBC" : " ADC"));
      Z80_RegisterSet before = sample_state();
      // Carry goes in set, so each pair is also checked for using it.
      before.AF.B.l = C_FLAG;
      R = before;
      place({0xED, uint8_t((subtract ? 0x42 : 0x4A) + 16 * p)});
      step();
      // Both operands come from the saved record because HL is the destination and, for pair 2,
      // the source too: 2000 + 2000 + 1 is 4001, and SBC HL,HL with carry is FFFF.
      unsigned hl = before.HL.W, v = get(before, kPair[p]);
      Z80_RegisterSet expected = before;
      expected.HL.W = uint16_t(subtract ? hl - v - 1 : hl + v + 1);
      expected.AF.B.l = adc_sbc_flags(subtract, hl, v, 1);
      expected.PC.W = kCodeAt + 2;
      expected.Refresh += 2;
      EXPECT_EQ(differences(expected, R), "");
    }
  }
}

TEST_F(EdPage, WordLoadsUseTheirPair) {
  for (int p = 0; p < 4; ++p) {
    SCOPED_TRACE(testing::Message() << "pair " << p);
    Z80_RegisterSet before = sample_state();
    // Clears what the previous pair left at 3000, so a store that did nothing cannot pass on old
    // bytes.
    memory.fill(0);
    R = before;
    place({0xED, uint8_t(0x43 + 16 * p), 0x00, 0x30});
    EXPECT_EQ(step(), 20);
    // The low byte comes first: for HL = 2000, address 3000 holds 00 and 3001 holds 20.
    EXPECT_EQ(memory[0x3000] | memory[0x3001] << 8, int(get(before, kPair[p])));
    // Replaces the stored word with ABCD, a value no pair holds in the sample state, so a load
    // that does nothing is noticed.
    load(0x3000, {0xCD, 0xAB});
    R = before;
    place({0xED, uint8_t(0x4B + 16 * p), 0x00, 0x30});
    EXPECT_EQ(step(), 20);
    Z80_RegisterSet expected = before;
    put(expected, kPair[p], 0xABCD);
    expected.PC.W = kCodeAt + 4;
    // The prefix and the opcode count as refresh; the two address bytes do not, although PC moves
    // by four.
    expected.Refresh += 2;
    EXPECT_EQ(differences(expected, R), "");
  }
}

// NEG, RETN, RETI and IM answer in all their slots.
TEST_F(EdPage, MirrorsActLikeTheDocumentedSlot) {
  for (int row = 0; row < 8; ++row) {
    SCOPED_TRACE(testing::Message() << "row " << std::hex << 0x40 + 8 * row);
    memory.fill(0);
    // The prefix stays in place for the whole row; the three parts below change just the second
    // byte and set PC back.
    memory[kCodeAt] = 0xED;
    memory[kCodeAt + 1] = uint8_t(0x44 + 8 * row);
    R.PC.W = kCodeAt;
    R.AF.W = 0x0100;
    EXPECT_EQ(step(), 8);
    // 0 - 1 gives FF with sign, half carry, N and carry set: 80 + 10 + 02 + 01 = 93.
    EXPECT_EQ(R.AF.W, 0xFF93);

    memory[kCodeAt + 1] = uint8_t(0x45 + 8 * row);
    memory[0x3000] = 0x34;
    memory[0x3001] = 0x12;
    R.PC.W = kCodeAt;
    R.SP.W = 0x3000;
    // The flip-flops start out different, so a copy from IFF2 to IFF1 can be seen.
    R.IFF1 = 0;
    R.IFF2 = 1;
    // The counters run on across the rows, so each row checks how far they moved.
    int retn = retn_calls, reti = reti_calls;
    EXPECT_EQ(step(), 14);
    EXPECT_EQ(R.PC.W, 0x1234);
    // Odd rows hold 4D, 5D, 6D and 7D, the RETI slots; even rows hold 45, 55, 65 and 75, the RETN
    // slots.
    bool is_reti = row & 1;
    EXPECT_EQ(R.IFF1, is_reti ? 0u : 1u);
    EXPECT_EQ(retn_calls - retn, is_reti ? 0 : 1);
    EXPECT_EQ(reti_calls - reti, is_reti ? 1 : 0);

    memory[kCodeAt + 1] = uint8_t(0x46 + 8 * row);
    R.PC.W = kCodeAt;
    // 7 is not one of the expected modes, so even a row that expects 0 proves that IM was written.
    R.IM = 7;
    step();
    // Opcodes 46 and 4E select mode 0, 56 mode 1 and 5E mode 2; the rows from 66 on repeat this.
    constexpr unsigned kModes[8] = {0, 0, 1, 2, 0, 0, 1, 2};
    EXPECT_EQ(R.IM, kModes[row]);
  }
}

// RETN tells the host after IFF1 is restored and before the pop; RETI before the pop. The
// host sees PC still after the ED xx and SP still on the return address.
TEST_F(EdPage, ReturnsNotifyTheHostBeforePopping) {
  load(0x3000, {0x34, 0x12});
  place({0xED, 0x45});
  R.SP.W = 0x3000;
  R.IFF1 = 0;
  R.IFF2 = 1;
  step();
  EXPECT_EQ(retn_calls, 1);
  EXPECT_EQ(reti_calls, 0);
  // The hook already sees IFF2's value in IFF1, which places the restore before the call.
  EXPECT_EQ(at_return_hook.IFF1, 1u);
  EXPECT_EQ(at_return_hook.PC.W, kCodeAt + 2);
  EXPECT_EQ(at_return_hook.SP.W, 0x3000);
  EXPECT_EQ(R.PC.W, 0x1234);

  place({0xED, 0x4D});
  // The RETN above moved SP to 3002, so it goes back to the same return address.
  R.SP.W = 0x3000;
  step();
  EXPECT_EQ(reti_calls, 1);
  EXPECT_EQ(at_return_hook.PC.W, kCodeAt + 2);
  EXPECT_EQ(at_return_hook.SP.W, 0x3000);
  EXPECT_EQ(R.PC.W, 0x1234);
}

// Every slot that holds no instruction consumes its two bytes and nothing else.
TEST_F(EdPage, UndefinedSlotsAreTwoByteNoOps) {
  // Rows 40 to 7F count as defined except 77 and 7F; in A0 to BF the first four columns do, so A3
  // is in and A4 is out. With FE that makes 79 opcodes, and the loop tests the other 177.
  auto defined = [](int op) {
    if (op >= 0x40 && op < 0x80) return op != 0x77 && op != 0x7F;
    return (op >= 0xA0 && op < 0xC0 && (op & 7) < 4) || op == 0xFE;
  };
  for (int op = 0; op < 256; ++op) {
    if (defined(op)) continue;
    SCOPED_TRACE(testing::Message() << "ED " << std::hex << op);
    Z80_RegisterSet before = sample_state();
    memory.fill(0);
    memory[kCodeAt] = 0xED;
    memory[kCodeAt + 1] = uint8_t(op);
    R = before;
    accesses.clear();
    EXPECT_EQ(step(), 0);
    before.PC.W = kCodeAt + 2;
    before.Refresh += 2;
    EXPECT_EQ(differences(before, R), "");
    // The two accesses are the fetches of the prefix and the opcode; a data or port access would
    // add to them.
    EXPECT_EQ(accesses.size(), 2u);
  }
}

TEST_F(EdPage, PatchHandsTheRecordToTheHost) {
  place({0xED, 0xFE});
  EXPECT_EQ(step(), 0);
  EXPECT_EQ(patch_calls, 1);
  // Comparing addresses shows that the host gets the live record and not a copy, so what it
  // changes there reaches the core.
  EXPECT_EQ(patch_record, &R);
  EXPECT_EQ(R.PC.W, kCodeAt + 2);
}

// --- repeating block instructions over several steps ---------------------------------------

// Runs steps until PC leaves the instruction at kCodeAt; returns the T-states and the count.
std::pair<int, int> run_block() {
  // A step that repeats puts PC back on the instruction, so PC leaving kCodeAt marks the end. The
  // body must run once before the test because PC starts there. The limit lies above the longest
  // run used here, 65536 steps, and stops a loop that would not end.
  int t = 0, steps = 0;
  do {
    t += step();
    ++steps;
  } while (R.PC.W == kCodeAt && steps < 200000);
  return {t, steps};
}

TEST_F(EdPage, LdirCopiesThreeBytesForTenTStates) {
  place({0xED, 0xB0});
  memory[0x2000] = 1, memory[0x2001] = 2, memory[0x2002] = 3;
  R.HL.W = 0x2000;
  R.DE.W = 0x3000;
  R.BC.W = 3;
  auto [t, steps] = run_block();
  EXPECT_EQ(t, 5 + 5 + 0);
  EXPECT_EQ(steps, 3);
  // Each of the three passes fetches ED B0 again, two counts a time, starting from the 0 set in
  // SetUp.
  EXPECT_EQ(R.Refresh, 6u);
  EXPECT_EQ(memory[0x3000] << 16 | memory[0x3001] << 8 | memory[0x3002], 0x010203);
  EXPECT_EQ(R.HL.W, 0x2003);
  EXPECT_EQ(R.DE.W, 0x3003);
  EXPECT_EQ(R.BC.W, 0);
  EXPECT_EQ(R.AF.B.l & V_FLAG, 0);
}

// BC = 0 counts down through FFFF: 65536 bytes, every address once.
TEST_F(EdPage, LdirWithBcZeroCopiesSixtyFourKilobytes) {
  place({0xED, 0xB0});
  R.HL.W = R.DE.W = 0x8000;  // each byte onto itself, so the code survives
  R.BC.W = 0;
  auto [t, steps] = run_block();
  EXPECT_EQ(steps, 65536);
  // BC is decremented before it is tested, so 0 becomes FFFF and the instruction goes on: 65535
  // steps repeat at 5 each and the last adds nothing.
  EXPECT_EQ(t, 65535 * 5);
  EXPECT_EQ(accesses_of('w').size(), 65536u);
  // 65536 increments bring the 16-bit pointer back to where it began.
  EXPECT_EQ(R.HL.W, 0x8000);
  EXPECT_EQ(R.BC.W, 0);
}

TEST_F(EdPage, CpirStopsAtTheMatch) {
  place({0xED, 0xB1});
  // The second 42 shows a search that runs on past the first match: HL would then end at 2003.
  memory[0x2000] = 0x10, memory[0x2001] = 0x42, memory[0x2002] = 0x42;
  R.AF.W = 0x4200;
  R.HL.W = 0x2000;
  R.BC.W = 5;
  auto [t, steps] = run_block();
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(t, 5);
  EXPECT_EQ(R.HL.W, 0x2002);
  EXPECT_EQ(R.BC.W, 3);
  // P/V is set because BC is still 3. Half carry stays clear since 42 - 42 needs no borrow, and
  // carry keeps the 0 it had.
  EXPECT_EQ(R.AF.B.l, Z_FLAG | N_FLAG | V_FLAG);
}

TEST_F(EdPage, InirWithBZeroRunsTwoHundredFiftySixSteps) {
  place({0xED, 0xB2});
  R.BC.W = 0x0042;
  R.HL.W = 0x2000;
  auto [t, steps] = run_block();
  // B alone is the counter here: 0 wraps to FF on the first step, which makes 256 steps.
  EXPECT_EQ(steps, 256);
  EXPECT_EQ(t, 255 * 5);
  EXPECT_EQ(R.HL.W, 0x2100);
  EXPECT_EQ(R.AF.B.l, Z_FLAG | N_FLAG);
  // B changes on every step, so a constant port shows that C alone selects it.
  for (const Access& a : accesses_of('i')) ASSERT_EQ(a.address, 0x42);
}

}  // namespace
