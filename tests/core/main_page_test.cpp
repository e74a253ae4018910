// main_page_test.cpp: the unprefixed opcodes.
#include <bit>

#include "core/pages.h"
#include "tests/core/core_test.h"

using namespace core_test;

namespace {

using MainPage = CoreTest;

// Flag results and costs as the data sheet gives them, one instruction per row.
TEST_F(MainPage, InstructionTable) {
  // clang-format off
  run_cases({
      // 8-bit arithmetic
      {"ADD A,B 7F+01 overflows into the sign",
       {0x80}, {{A, 0x7F}, {B, 0x01}}, {{A, 0x80}, {F, 0x94}}, 4, 1},
      {"ADC A,B FF+00+carry wraps to zero",
       {0x88}, {{A, 0xFF}, {B, 0}, {F, 0x01}}, {{A, 0}, {F, 0x51}}, 4, 1},
      {"SUB B 80-01 overflows", {0x90}, {{A, 0x80}, {B, 0x01}}, {{A, 0x7F}, {F, 0x16}}, 4, 1},
      {"CP B 10-20 leaves A", {0xB8}, {{A, 0x10}, {B, 0x20}}, {{F, 0x83}}, 4, 1},
      {"SBC A,B 00-00-carry borrows",
       {0x98}, {{A, 0}, {B, 0}, {F, 0x01}}, {{A, 0xFF}, {F, 0x93}}, 4, 1},
      {"AND A sets H and parity", {0xA7}, {{A, 0x81}, {F, 0xFF}}, {{F, 0x94}}, 4, 1},
      {"XOR A clears A", {0xAF}, {{A, 0x5A}, {F, 0xFF}}, {{A, 0}, {F, 0x44}}, 4, 1},
      {"SUB A clears A", {0x97}, {{A, 0x5A}, {F, 0xFF}}, {{A, 0}, {F, 0x42}}, 4, 1},
      {"OR (HL)",
       {0xB6}, {{A, 0x01}, {HL, 0x2000}, {F, 0xFF}}, {{A, 0x81}, {F, 0x84}}, 7, 1,
       {{0x2000, 0x80}}},
      {"CP n equal sets Z", {0xFE, 0x42}, {{A, 0x42}}, {{F, 0x42}}, 7, 1},
      {"INC A FF keeps the carry", {0x3C}, {{A, 0xFF}, {F, 0x01}}, {{A, 0}, {F, 0x51}}, 4, 1},
      {"DEC A 01 to zero", {0x3D}, {{A, 0x01}, {F, 0}}, {{A, 0}, {F, 0x42}}, 4, 1},
      {"INC (HL) 7F reads once, writes once",
       {0x34}, {{HL, 0x2000}, {F, 0x01}}, {{F, 0x95}}, 11, 1, {{0x2000, 0x7F}}, {{0x2000, 0x80}}},
      {"DEC (HL) 80 overflows",
       {0x35}, {{HL, 0x2000}}, {{F, 0x16}}, 11, 1, {{0x2000, 0x80}}, {{0x2000, 0x7F}}},
      // accumulator and flags
      {"RLCA 80 keeps S, Z, P/V", {0x07}, {{A, 0x80}, {F, 0xFF}}, {{A, 0x01}, {F, 0xC5}}, 4, 1},
      {"RRCA 01", {0x0F}, {{A, 0x01}, {F, 0}}, {{A, 0x80}, {F, 0x01}}, 4, 1},
      {"RLA shifts the carry in", {0x17}, {{A, 0x80}, {F, 0x01}}, {{A, 0x01}, {F, 0x01}}, 4, 1},
      {"RRA shifts the carry in", {0x1F}, {{A, 0x02}, {F, 0x01}}, {{A, 0x81}, {F, 0x00}}, 4, 1},
      {"SCF keeps bits 5 and 3", {0x37}, {{F, 0x3A}}, {{F, 0x29}}, 4, 1},
      {"CCF moves the carry into H", {0x3F}, {{F, 0x01}}, {{F, 0x10}}, 4, 1},
      {"CPL sets H and N only", {0x2F}, {{A, 0x5A}, {F, 0xC5}}, {{A, 0xA5}, {F, 0xD7}}, 4, 1},
      {"DAA 9A", {0x27}, {{A, 0x9A}, {F, 0}}, {{A, 0x00}, {F, 0x55}}, 4, 1},
      {"DAA 00 after a subtraction with C and H",
       {0x27}, {{A, 0x00}, {F, 0x13}}, {{A, 0x9A}, {F, 0x9F}}, 4, 1},
      // 16-bit arithmetic
      {"ADD HL,DE carries from bit 11, keeps S Z P/V",
       {0x19}, {{HL, 0x0FFF}, {DE, 1}, {F, 0xFF}}, {{HL, 0x1000}, {F, 0xD4}}, 11, 1},
      {"ADD HL,HL carries out of bit 15, Z untouched",
       {0x29}, {{HL, 0x8000}, {F, 0}}, {{HL, 0}, {F, 0x01}}, 11, 1},
      {"INC BC wraps, no flags", {0x03}, {{BC, 0xFFFF}, {F, 0}}, {{BC, 0}}, 6, 1},
      {"DEC SP wraps", {0x3B}, {{SP, 0}}, {{SP, 0xFFFF}}, 6, 1},
      // loads
      {"LD (HL),n", {0x36, 0x5A}, {{HL, 0x2000}}, {}, 10, 1, {}, {{0x2000, 0x5A}}},
      {"LD A,(nn)", {0x3A, 0x00, 0x20}, {}, {{A, 0x99}}, 13, 1, {{0x2000, 0x99}}},
      {"LD (nn),A", {0x32, 0x00, 0x20}, {{A, 0x42}}, {}, 13, 1, {}, {{0x2000, 0x42}}},
      {"LD A,(BC)", {0x0A}, {{BC, 0x2000}, {DE, 0x3000}}, {{A, 0x77}}, 7, 1, {{0x2000, 0x77}}},
      {"LD A,(DE)", {0x1A}, {{DE, 0x2000}, {BC, 0x3000}}, {{A, 0x77}}, 7, 1, {{0x2000, 0x77}}},
      {"LD (BC),A",
       {0x02}, {{BC, 0x2000}, {DE, 0x3000}, {A, 0x66}}, {}, 7, 1, {}, {{0x2000, 0x66}}},
      {"LD (DE),A",
       {0x12}, {{DE, 0x2000}, {BC, 0x3000}, {A, 0x66}}, {}, 7, 1, {}, {{0x2000, 0x66}}},
      {"LD HL,(nn) low byte first",
       {0x2A, 0x00, 0x20}, {}, {{HL, 0x1234}}, 16, 1, {{0x2000, 0x34}, {0x2001, 0x12}}},
      {"LD (nn),HL at FFFF wraps the high byte",
       {0x22, 0xFF, 0xFF}, {{HL, 0x1234}}, {}, 16, 1, {}, {{0xFFFF, 0x34}, {0x0000, 0x12}}},
      {"LD SP,HL", {0xF9}, {{HL, 0x1234}}, {{SP, 0x1234}}, 6, 1},
      // stack and exchanges
      {"PUSH BC with SP 0001 wraps",
       {0xC5}, {{BC, 0x1234}, {SP, 0x0001}}, {{SP, 0xFFFF}}, 11, 1, {},
       {{0xFFFF, 0x34}, {0x0000, 0x12}}},
      {"POP AF loads bits 5 and 3",
       {0xF1}, {{SP, 0x3000}}, {{AF, 0x12FF}, {SP, 0x3002}}, 10, 1,
       {{0x3000, 0xFF}, {0x3001, 0x12}}},
      {"PUSH AF stores all of F",
       {0xF5}, {{AF, 0x12FF}, {SP, 0x3000}}, {{SP, 0x2FFE}}, 11, 1, {},
       {{0x2FFE, 0xFF}, {0x2FFF, 0x12}}},
      {"EX (SP),HL",
       {0xE3}, {{HL, 0x1234}, {SP, 0x3000}}, {{HL, 0x5678}}, 19, 1,
       {{0x3000, 0x78}, {0x3001, 0x56}}, {{0x3000, 0x34}, {0x3001, 0x12}}},
      {"EX DE,HL", {0xEB}, {{DE, 0x1111}, {HL, 0x2222}}, {{DE, 0x2222}, {HL, 0x1111}}, 4, 1},
      {"EX AF,AF'", {0x08}, {{AF, 0x1234}, {AF_, 0x5678}}, {{AF, 0x5678}, {AF_, 0x1234}}, 4, 1},
      {"EXX",
       {0xD9}, {{BC, 1}, {DE, 2}, {HL, 3}, {BC_, 4}, {DE_, 5}, {HL_, 6}},
       {{BC, 4}, {DE, 5}, {HL, 6}, {BC_, 1}, {DE_, 2}, {HL_, 3}}, 4, 1},
      // jumps, calls, returns
      {"JP nn", {0xC3, 0x34, 0x12}, {}, {{PC, 0x1234}}, 10, 1},
      {"JP (HL)", {0xE9}, {{HL, 0x4321}}, {{PC, 0x4321}}, 4, 1},
      {"JR to itself", {0x18, 0xFE}, {}, {{PC, kCodeAt}}, 12, 1},
      {"JR NZ not taken", {0x20, 0x05}, {{F, Z_FLAG}}, {}, 7, 1},
      {"JR NZ taken backward", {0x20, 0x80}, {}, {{PC, 0x0082}}, 12, 1},
      {"JR forward wraps past FFFF", {0x18, 0x10}, {{PC, 0xFFFE}}, {{PC, 0x0010}}, 12, 1},
      {"DJNZ with B 1 falls through", {0x10, 0xFE}, {{B, 1}}, {{B, 0}}, 8, 1},
      {"DJNZ with B 2 jumps", {0x10, 0xFE}, {{B, 2}}, {{B, 1}, {PC, kCodeAt}}, 13, 1},
      {"CALL pushes the return address",
       {0xCD, 0x34, 0x12}, {{SP, 0x3000}}, {{PC, 0x1234}, {SP, 0x2FFE}}, 17, 1, {},
       {{0x2FFE, 0x03}, {0x2FFF, 0x01}}},
      {"CALL NZ not made", {0xC4, 0x34, 0x12}, {{F, Z_FLAG}}, {}, 10, 1},
      {"RET",
       {0xC9}, {{SP, 0x3000}}, {{PC, 0x1234}, {SP, 0x3002}}, 10, 1,
       {{0x3000, 0x34}, {0x3001, 0x12}}},
      {"RET Z not made", {0xC8}, {{F, 0}}, {}, 5, 1},
      {"RET Z made",
       {0xC8}, {{F, Z_FLAG}, {SP, 0x3000}}, {{PC, 0x1234}, {SP, 0x3002}}, 11, 1,
       {{0x3000, 0x34}, {0x3001, 0x12}}},
      {"RST 38",
       {0xFF}, {{SP, 0x3000}}, {{PC, 0x0038}, {SP, 0x2FFE}}, 11, 1, {},
       {{0x2FFE, 0x01}, {0x2FFF, 0x01}}},
      // input and output: the port is n alone
      {"IN A,(n)", {0xDB, 0x42}, {{A, 0x12}}, {{A, port_value(0x42)}}, 11, 1},
      {"OUT (n),A", {0xD3, 0x42}, {{A, 0x12}}, {}, 11, 1, {}, {}, {{0x42, 0x12}}},
      // CPU control
      {"HALT stays on itself", {0x76}, {}, {{PC, kCodeAt}, {HALTED, 1}}, 4, 1},
      {"DI", {0xF3}, {{IFF1, 1}, {IFF2, 1}}, {{IFF1, 0}, {IFF2, 0}}, 4, 1},
      {"NOP", {0x00}, {}, {}, 4, 1},
  });
  // clang-format on
}

// Operand slots of the main page in opcode order: B, C, D, E, H, L, (HL), A.
constexpr Reg kOperand[8] = {B, C, D, E, H, L, HL, A};

// Every LD r,s, LD r,(HL), LD (HL),r and LD r,n copies the right byte and touches nothing else.
TEST_F(MainPage, EightBitLoadsCopyTheirOperand) {
  // The range 0x40 to 0x7F encodes both operands in the opcode itself, so one loop covers the
  // register loads and both (HL) directions.
  for (int op = 0x40; op < 0x80; ++op) {
    // Slot 6 on both sides would read as LD (HL),(HL), but 0x76 is HALT, which has its own row in
    // the table above.
    if (op == 0x76) continue;
    // Bits 5 to 3 pick the destination slot and bits 2 to 0 the source. For example 0x4E is 01 001
    // 110, which gives dst 1 (C) and src 6, the byte at (HL).
    int dst = (op >> 3) & 7, src = op & 7;
    SCOPED_TRACE(testing::Message() << "opcode " << std::hex << op);
    Z80_RegisterSet before = sample_state();
    memory.fill(0);
    memory[kCodeAt] = uint8_t(op);
    // The data byte is written after the opcode, so the HL of the sample state must not point at
    // kCodeAt, or it would overwrite the instruction under test.
    memory[before.HL.W] = 0xA7;
    R = before;
    step();
    // Slot 6 of kOperand names the whole pair HL, not the byte it points to, so the memory operand
    // needs its own branch. The source is taken from the state before the step, because LD H,(HL)
    // and the like change the registers.
    uint8_t v = src == 6 ? 0xA7 : uint8_t(get(before, kOperand[src]));
    Z80_RegisterSet expected = before;
    expected.PC.W = kCodeAt + 1;
    // An unprefixed instruction makes one opcode fetch, and each such fetch advances the refresh
    // counter by one.
    expected.Refresh += 1;
    if (dst != 6) put(expected, kOperand[dst], v);
    // The whole register set is compared, so a load that also disturbs a flag or a neighbouring
    // register fails here, not just one that copies the wrong byte.
    EXPECT_EQ(differences(expected, R), "");
    // For LD (HL),H and LD (HL),L the stored byte is half of the address itself, and v still holds
    // it from the old state.
    if (dst == 6) { EXPECT_EQ(memory[before.HL.W], v); }
  }
  for (int dst = 0; dst < 8; ++dst) {
    SCOPED_TRACE(testing::Message() << "LD r,n slot " << dst);
    memory.fill(0);
    // The destination slot sits in bits 5 to 3 here too: slot 0 gives 0x06 (LD B,n), slot 6 gives
    // 0x36 (LD (HL),n) and slot 7 gives 0x3E (LD A,n).
    memory[kCodeAt] = uint8_t(0x06 + 8 * dst);
    memory[kCodeAt + 1] = 0x5C;
    Z80_RegisterSet before = sample_state();
    R = before;
    // The opcode fetch takes 4 T-states and reading n takes 3. The form with (HL) adds 3 more for
    // the memory write.
    EXPECT_EQ(step(), dst == 6 ? 10 : 7);
    Z80_RegisterSet expected = before;
    expected.PC.W = kCodeAt + 2;
    expected.Refresh += 1;
    if (dst == 6) {
      EXPECT_EQ(memory[before.HL.W], 0x5C);
    } else {
      put(expected, kOperand[dst], 0x5C);
    }
    EXPECT_EQ(differences(expected, R), "");
  }
}

// --- the ALU, against the data sheet's definitions -----------------------------------------

struct AluResult {
  // The accumulator and the flag byte after the operation. For CP, a is the unchanged input, since
  // the difference is thrown away.
  uint8_t a, f;
};

// Builds S, Z and P/V from a result that may lie outside 0 to 255. Only the low byte counts, so a
// sum of 256 sets Z. Bits 5 and 3 stay clear, and the callers add H, N and C themselves.
uint8_t szp(int result, bool parity_flag, bool overflow) {
  uint8_t r = uint8_t(result);
  uint8_t f = r & 0x80;
  if (r == 0) f |= Z_FLAG;
  // P/V has two meanings: for logic operations it is set when the number of one bits is even, as
  // with 0x81, and for arithmetic it is the signed overflow passed in. The overflow argument is
  // ignored when parity is asked for.
  if (parity_flag ? std::popcount(r) % 2 == 0 : overflow) f |= V_FLAG;
  return f;
}

// op in opcode order: ADD, ADC, SUB, SBC, AND, XOR, OR, CP.
AluResult alu_reference(int op, uint8_t a, uint8_t v, bool carry) {
  int c = carry ? 1 : 0;
  // The same bytes are kept in a signed reading as well, because carry follows from the unsigned
  // values and overflow from the signed ones. 0x80 is 128 in one and -128 in the other.
  int sa = int8_t(a), sv = int8_t(v);
  switch (op) {
    case 0:
    case 1: {
      int cin = op == 1 ? c : 0;
      // The sums are formed in int, so nothing is lost before the range tests. For 7F+01 both r
      // and sr are 128: above 127 means overflow, yet not above 255, so no carry. With H from the
      // low digits F becomes 0x94, as in the table.
      int r = a + v + cin, sr = sa + sv + cin;
      uint8_t f = szp(r, false, sr < -128 || sr > 127);
      // The incoming carry takes part in the half carry: 0x0F + 0x00 with carry adds up to 16 in
      // the low digit and sets H.
      if ((a & 15) + (v & 15) + cin > 15) f |= H_FLAG;
      if (r > 255) f |= C_FLAG;
      return {uint8_t(r), f};
    }
    case 2:
    case 3:
    case 7: {
      // Only SBC takes the old carry as a borrow. SUB and CP share this branch with a borrow of
      // zero.
      int bin = op == 3 ? c : 0;
      // For 80-01 r is 127 but sr is -129, so P/V is set without a borrow. N and the low digit
      // borrow complete F to 0x16.
      int r = a - v - bin, sr = sa - sv - bin;
      uint8_t f = szp(r, false, sr < -128 || sr > 127) | N_FLAG;
      if ((a & 15) < (v & 15) + bin) f |= H_FLAG;
      // The right side is an int and cannot wrap: FF-FF with borrow compares 255 with 256 and sets
      // C, whereas an 8-bit sum would give 0 and miss it.
      if (a < v + bin) f |= C_FLAG;
      // CP computes the same flags as SUB but hands back the old A. For 10-20 that leaves A at
      // 0x10 with F 0x83.
      return {op == 7 ? a : uint8_t(r), f};
    }
    // AND sets H whatever the operands are, while XOR and OR leave it clear. Each of the three
    // clears N and C, since szp does not set them.
    case 4: return {uint8_t(a & v), uint8_t(szp(a & v, true, false) | H_FLAG)};
    case 5: return {uint8_t(a ^ v), szp(a ^ v, true, false)};
    default: return {uint8_t(a | v), szp(a | v, true, false)};
  }
}

// All eight operations on every A, every operand byte and both carries, through ALU r with
// r = B; bits 5 and 3 of the old F must not leak.
TEST_F(MainPage, AluMatchesTheDefinitionsExhaustively) {
  for (int op = 0; op < 8; ++op) {
    for (int carry = 0; carry < 2; ++carry) {
      // The count starts anew for each operation and carry. After five mismatches both inner loops
      // end, so a broken operation does not print up to 65536 messages and the others are still
      // checked.
      int failures = 0;
      for (int a = 0; a < 256 && failures < 5; ++a) {
        for (int v = 0; v < 256 && failures < 5; ++v) {
          memory[kCodeAt] = uint8_t(0x80 + 8 * op);
          // The previous step moved PC past the opcode, so it has to be rewound for every case.
          R.PC.W = kCodeAt;
          R.AF.B.h = uint8_t(a);
          // Bits 5 and 3 go in set, and the reference flags have them clear, so any of the two
          // that survives the operation makes the comparison fail.
          R.AF.B.l = uint8_t(carry | Y_FLAG | X_FLAG);
          R.BC.B.h = uint8_t(v);
          step();
          AluResult want = alu_reference(op, uint8_t(a), uint8_t(v), carry);
          if (R.AF.B.h != want.a || R.AF.B.l != want.f) {
            ++failures;
            ADD_FAILURE() << "op " << op << " A " << a << " v " << v << " carry " << carry
                          << ": got A " << int(R.AF.B.h) << " F " << int(R.AF.B.l)
                          << ", expected A " << int(want.a) << " F " << int(want.f);
          }
        }
      }
    }
  }
}

// Every operand form of every operation reaches its operand: registers, (HL) and n here;
// the index forms are checked against these in the prefix tests.
TEST_F(MainPage, AluReachesEveryOperand) {
  for (int op = 0; op < 8; ++op) {
    // Slots 0 to 7 are the operand field of the opcode, and slot 8 is an extra number for the form
    // with an immediate byte.
    for (int src = 0; src < 9; ++src) {
      SCOPED_TRACE(testing::Message() << "op " << op << " operand slot " << src);
      Z80_RegisterSet before = sample_state();
      // A is 0x3C and F is 0x01. With the carry set, ADC and SBC give results different from ADD
      // and SUB, so a mix-up between them shows.
      before.AF.W = 0x3C01;
      memory.fill(0);
      memory[before.HL.W] = 0x5A;
      if (src == 8) {
        // The immediate forms lie 8 apart in the same order as the register forms, from 0xC6 (ADD
        // A,n) to 0xFE (CP n).
        memory[kCodeAt] = uint8_t(0xC6 + 8 * op);
        memory[kCodeAt + 1] = 0x96;
      } else {
        memory[kCodeAt] = uint8_t(0x80 + 8 * op + src);
      }
      R = before;
      int t = step();
      // Three distinct sources are told apart: 0x96 after the opcode, 0x5A at (HL), and a register
      // from the old state. Slot 7 yields A itself, 0x3C, so SUB A must give zero.
      uint8_t v = src == 8 ? 0x96 : src == 6 ? 0x5A : uint8_t(get(before, kOperand[src]));
      AluResult want = alu_reference(op, 0x3C, v, true);
      Z80_RegisterSet expected = before;
      expected.AF.B.h = want.a;
      expected.AF.B.l = want.f;
      expected.PC.W = uint16_t(kCodeAt + (src == 8 ? 2 : 1));
      // The immediate byte is an ordinary memory read, not an opcode fetch, so the counter
      // advances by one for slot 8 as well.
      expected.Refresh += 1;
      EXPECT_EQ(differences(expected, R), "");
      // Slots 6 and 8 read one more byte than the opcode, which costs 3 T-states. Slot 7 is A and
      // stays at 4.
      EXPECT_EQ(t, src >= 6 && src != 7 ? 7 : 4);
    }
  }
}

// INC and DEC on every byte value through A, then on every operand slot.
TEST_F(MainPage, IncrementAndDecrementEveryForm) {
  for (int dec = 0; dec < 2; ++dec) {
    for (int v = 0; v < 256; ++v) {
      for (int carry = 0; carry < 2; ++carry) {
        memory[kCodeAt] = dec ? 0x3D : 0x3C;
        R.PC.W = kCodeAt;
        R.AF.B.h = uint8_t(v);
        R.AF.B.l = uint8_t(carry | Y_FLAG | X_FLAG);
        step();
        uint8_t r = uint8_t(dec ? v - 1 : v + 1);
        // INC and DEC leave C as it was, so the carry put in is expected back, while bits 5 and 3
        // must be cleared.
        uint8_t f = uint8_t(carry | (r & 0x80) | (r == 0 ? Z_FLAG : 0));
        // H marks a step across the low digit: 0x0F to 0x10 going up, 0x10 to 0x0F going down.
        if (dec ? (v & 15) == 0 : (v & 15) == 15) f |= H_FLAG;
        // Overflow happens at one value in each direction, where the sign flips: 0x7F to 0x80 for
        // INC and 0x80 to 0x7F for DEC.
        if (v == (dec ? 0x80 : 0x7F)) f |= V_FLAG;
        if (dec) f |= N_FLAG;
        // ASSERT leaves the test at the first wrong value, so the pass over the operand slots
        // below does not run in that case.
        ASSERT_EQ(R.AF.B.h, r) << "dec " << dec << " v " << v;
        ASSERT_EQ(R.AF.B.l, f) << "dec " << dec << " v " << v;
      }
    }
  }
  for (int dec = 0; dec < 2; ++dec) {
    for (int slot = 0; slot < 8; ++slot) {
      SCOPED_TRACE(testing::Message() << "dec " << dec << " slot " << slot);
      Z80_RegisterSet before = sample_state();
      memory.fill(0);
      memory[before.HL.W] = 0x40;
      // The slot is in bits 5 to 3 and bit 0 chooses DEC. Slot 6 with dec 1 gives 0x35, DEC (HL).
      memory[kCodeAt] = uint8_t(0x04 + 8 * slot + dec);
      R = before;
      // The (HL) form reads the byte and writes it back, hence 11 T-states instead of 4.
      EXPECT_EQ(step(), slot == 6 ? 11 : 4);
      Z80_RegisterSet expected = before;
      expected.PC.W = kCodeAt + 1;
      expected.Refresh += 1;
      uint8_t v = slot == 6 ? 0x40 : uint8_t(get(before, kOperand[slot]));
      uint8_t r = uint8_t(dec ? v - 1 : v + 1);
      if (slot == 6) {
        EXPECT_EQ(memory[before.HL.W], r);
      } else {
        put(expected, kOperand[slot], r);
      }
      expected.AF.B.l = R.AF.B.l;  // the flag formula is checked above
      EXPECT_EQ(differences(expected, R), "");
    }
  }
}

// The 16-bit families: LD rr,nn, INC rr, DEC rr, ADD HL,rr, PUSH and POP for each pair.
TEST_F(MainPage, SixteenBitFamiliesUseTheirPair) {
  constexpr Reg kPair[4] = {BC, DE, HL, SP};
  // The fourth pair code means SP in the load and arithmetic opcodes, but AF in PUSH and POP, so
  // the two groups need separate lists.
  constexpr Reg kStackPair[4] = {BC, DE, HL, AF};
  for (int p = 0; p < 4; ++p) {
    struct Form {
      // The pair number sits in bits 5 and 4, which puts the members of a family 16 apart: LD
      // rr,nn is 0x01, 0x11, 0x21 and 0x31.
      uint8_t op;
      int tstates;
    } forms[] = {{uint8_t(0x01 + 16 * p), 10}, {uint8_t(0x03 + 16 * p), 6},
                 {uint8_t(0x0B + 16 * p), 6},  {uint8_t(0x09 + 16 * p), 11},
                 {uint8_t(0xC5 + 16 * p), 11}, {uint8_t(0xC1 + 16 * p), 10}};
    for (const Form& form : forms) {
      SCOPED_TRACE(testing::Message() << "opcode " << std::hex << int(form.op));
      Z80_RegisterSet before = sample_state();
      // ADD HL,rr keeps S, Z and P/V. Starting from a zero F means that H and C are the only flags
      // the expected value has to contain.
      before.AF.B.l = 0;
      memory.fill(0);
      memory[kCodeAt] = form.op;
      // Each form gets the same memory: 0x1234 follows the opcode for LD and 0xABCD lies on the
      // stack for POP, both low byte first. The other forms must leave these alone.
      memory[kCodeAt + 1] = 0x34;
      memory[kCodeAt + 2] = 0x12;
      memory[before.SP.W] = 0xCD;
      memory[before.SP.W + 1] = 0xAB;
      R = before;
      EXPECT_EQ(step(), form.tstates);
      Z80_RegisterSet expected = before;
      expected.PC.W = kCodeAt + 1;
      expected.Refresh += 1;
      Reg pair = kPair[p];
      unsigned v = get(before, pair);
      // The mask drops bits 5 and 4, the pair number, so that one case serves four opcodes: 0xF5
      // and 0xC5 both become 0xC5, PUSH.
      switch (form.op & 0xCF) {
        // Only LD rr,nn is longer than one byte, so it replaces the PC set above.
        case 0x01: put(expected, pair, 0x1234), expected.PC.W = kCodeAt + 3; break;
        case 0x03: put(expected, pair, (v + 1) & 0xFFFF); break;
        case 0x0B: put(expected, pair, (v - 1) & 0xFFFF); break;
        case 0x09: {
          // The sum is kept wider than 16 bits, so a carry out of bit 15 is still visible as a
          // value above 0xFFFF. For ADD HL,HL v is the old HL, and the sum is its double.
          unsigned sum = before.HL.W + v;
          expected.HL.W = uint16_t(sum);
          expected.AF.B.l = uint8_t((sum > 0xFFFF ? C_FLAG : 0) |
                                    (((before.HL.W & 0xFFF) + (v & 0xFFF)) > 0xFFF ? H_FLAG : 0));
          break;
        }
        case 0xC5:
          // SP is lowered first because the pushed word is then read at the new SP, with the low
          // byte at the lower address.
          expected.SP.W -= 2;
          EXPECT_EQ(memory[expected.SP.W] | memory[expected.SP.W + 1] << 8,
                    int(get(before, kStackPair[p])));
          break;
        case 0xC1:
          expected.SP.W += 2;
          // For POP AF this replaces all of F with 0xCD, including bits 5 and 3, which the
          // arithmetic instructions above clear.
          put(expected, kStackPair[p], 0xABCD);
          break;
      }
      EXPECT_EQ(differences(expected, R), "");
    }
  }
}

// Every condition of JP cc, JR cc, CALL cc and RET cc, with its flag set and clear: taken or
// not, and what each costs; one not taken leaves its operand unread.
TEST_F(MainPage, ConditionalBranchesTakeTheirFlag) {
  // The index into this table is the condition number in bits 5 to 3 of the opcode, so the order
  // of the rows matters.
  struct Condition {
    const char* name;
    uint8_t flag;
    bool when_set;
  } conditions[8] = {{"NZ", Z_FLAG, false}, {"Z", Z_FLAG, true},   {"NC", C_FLAG, false},
                     {"C", C_FLAG, true},   {"PO", V_FLAG, false}, {"PE", V_FLAG, true},
                     {"P", S_FLAG, false},  {"M", S_FLAG, true}};
  for (int cc = 0; cc < 8; ++cc) {
    for (int set = 0; set < 2; ++set) {
      bool taken = bool(set) == conditions[cc].when_set;
      // All other flags hold the opposite state, so a test of the wrong flag shows.
      uint8_t f = set ? conditions[cc].flag : uint8_t(0xFF & ~conditions[cc].flag);
      // Each row gives the cost and the resulting PC for both outcomes. JP costs the same either
      // way, while the others are cheaper when not taken.
      struct Form {
        const char* name;
        uint8_t op;
        int taken_t, not_taken_t;
        uint16_t taken_pc, not_taken_pc;
      } forms[] = {
          {"JP", uint8_t(0xC2 + 8 * cc), 10, 10, 0x1234, kCodeAt + 3},
          {"CALL", uint8_t(0xC4 + 8 * cc), 17, 10, 0x1234, kCodeAt + 3},
          {"RET", uint8_t(0xC0 + 8 * cc), 11, 5, 0x5678, kCodeAt + 1},
          {"JR", uint8_t(0x20 + 8 * cc), 12, 7, kCodeAt + 2 + 0x34, kCodeAt + 2},
      };
      for (const Form& form : forms) {
        // For cc 4 and up the JR formula would leave the family: 0x20 + 32 is 0x40, which is LD
        // B,B.
        if (form.name[1] == 'R' && cc >= 4) continue;  // JR has four conditions
        SCOPED_TRACE(testing::Message() << form.name << " " << conditions[cc].name
                                        << (set ? " flag set" : " flag clear"));
        memory.fill(0);
        memory[kCodeAt] = form.op;
        // These bytes serve two readings: JP and CALL take the word 0x1234, and JR takes 0x34 as a
        // displacement from the address after its two bytes.
        memory[kCodeAt + 1] = 0x34;
        memory[kCodeAt + 2] = 0x12;
        // The stack holds 0x5678, unlike the 0x1234 in the operand, so a RET that jumped to the
        // wrong source would be noticed.
        memory[0x3000] = 0x78;
        memory[0x3001] = 0x56;
        R.PC.W = kCodeAt;
        R.SP.W = 0x3000;
        R.AF.B.l = f;
        // The log is emptied just before the step, so that the size checked below counts this
        // instruction alone.
        accesses.clear();
        EXPECT_EQ(step(), taken ? form.taken_t : form.not_taken_t);
        EXPECT_EQ(R.PC.W, taken ? form.taken_pc : form.not_taken_pc);
        if (!taken) {
          EXPECT_EQ(accesses.size(), 1u) << "a branch not taken reads only its opcode";
        }
        // Only CALL and RET touch the stack. The mask removes the condition bits, which excludes
        // every JP cc, and the second letter excludes JR.
        bool stack_moves = taken && (form.op & 0xC7) != 0xC2 && form.name[1] != 'R';
        int sp_change = !stack_moves ? 0 : form.name[0] == 'C' ? -2 : 2;
        EXPECT_EQ(R.SP.W, 0x3000 + sp_change);
      }
    }
  }
}

// The target is held in bits 5 to 3 of the opcode: 0xC7 goes to 0x00 and 0xFF to 0x38. The return
// address on the stack is one past the opcode, as the instruction is a single byte.
TEST_F(MainPage, RestartsPushAndJumpToTheirPage) {
  for (int p = 0; p < 8; ++p) {
    SCOPED_TRACE(testing::Message() << "RST " << std::hex << 8 * p);
    memory[kCodeAt] = uint8_t(0xC7 + 8 * p);
    R.PC.W = kCodeAt;
    R.SP.W = 0x3000;
    EXPECT_EQ(step(), 11);
    EXPECT_EQ(R.PC.W, 8 * p);
    EXPECT_EQ(R.SP.W, 0x2FFE);
    EXPECT_EQ(memory[0x2FFE] | memory[0x2FFF] << 8, kCodeAt + 1);
  }
}

// Decimal adjust after every BCD addition and subtraction of two digits: the BCD sum or
// difference, with C as the decimal carry or borrow.
TEST_F(MainPage, DaaGivesDecimalSumsAndDifferences) {
  // Packs a number from 0 to 99 into two decimal digits, so 47 becomes 0x47.
  auto bcd = [](int n) { return uint8_t((n / 10) << 4 | n % 10); };
  for (int x = 0; x < 100; ++x) {
    for (int y = 0; y < 100; ++y) {
      for (int subtract = 0; subtract < 2; ++subtract) {
        memory[kCodeAt] = subtract ? 0x90 : 0x80;  // SUB B / ADD A,B
        memory[kCodeAt + 1] = 0x27;                // DAA
        // PC is set once for the two steps. DAA must run directly after the ADD or SUB, since it
        // works from the A and the H, N and C flags that one leaves. For 19+28 the binary sum is
        // 0x41 with H set, and DAA turns it into 0x47.
        R.PC.W = kCodeAt;
        R.AF.B.h = bcd(x);
        R.BC.B.h = bcd(y);
        step();
        step();
        // Adding 100 keeps the difference from going negative before the remainder: 3-5 gives 98,
        // with C as the borrow.
        int want = subtract ? (x - y + 100) % 100 : (x + y) % 100;
        bool carry = subtract ? x < y : x + y > 99;
        ASSERT_EQ(R.AF.B.h, bcd(want)) << x << (subtract ? " - " : " + ") << y;
        ASSERT_EQ(bool(R.AF.B.l & C_FLAG), carry) << x << (subtract ? " - " : " + ") << y;
        // DAA has to leave N as the operation set it.
        ASSERT_EQ(bool(R.AF.B.l & N_FLAG), bool(subtract));
      }
    }
  }
}

// A DJNZ loop entered with B = 0 jumps 255 times and falls through on the 256th pass.
TEST_F(MainPage, DjnzFromZeroRunsTwoHundredFiftySixTimes) {
  memory[kCodeAt] = 0x10;
  // The displacement 0xFE is -2, which leads from the end of the instruction back to its own
  // opcode.
  memory[kCodeAt + 1] = 0xFE;
  R.PC.W = kCodeAt;
  // B is decremented before it is tested, so 0 first becomes 255 and the loop goes on until B
  // comes round to 0 again.
  R.BC.B.h = 0;
  int total = 0, passes = 0;
  // PC stays on the instruction as long as it jumps. The limit of 1000 passes ends the test if B
  // does not reach zero.
  do {
    total += step();
    ++passes;
  } while (R.PC.W == kCodeAt && passes < 1000);
  EXPECT_EQ(passes, 256);
  // A pass that jumps costs 13 T-states and the last one 8, which makes 3323.
  EXPECT_EQ(total, 255 * 13 + 8);
  EXPECT_EQ(R.BC.B.h, 0);
}

// The order of the two bytes of 16-bit memory accesses: low byte first, at the lower address.
TEST_F(MainPage, WordAccessesGoLowByteFirst) {
  memory[kCodeAt] = 0xE3;  // EX (SP),HL
  R.PC.W = kCodeAt;
  R.SP.W = 0x3000;
  R.HL.W = 0x1234;
  step();
  std::vector<Access> data;
  // The opcode fetch lies below 0x3000 and is filtered out, which leaves the stack accesses in the
  // order they were made.
  for (const Access& a : accesses)
    if (a.address >= 0x3000) data.push_back(a);
  // The size must be right before the entries are indexed, so this check stops the test instead of
  // letting it go on.
  ASSERT_EQ(data.size(), 4u);
  EXPECT_EQ(data[0].kind, 'r');
  EXPECT_EQ(data[0].address, 0x3000);
  EXPECT_EQ(data[1].address, 0x3001);
  EXPECT_EQ(data[2].kind, 'w');
  EXPECT_EQ(data[2].address, 0x3000);
  // The old L goes to the lower address and the old H to the next one.
  EXPECT_EQ(data[2].value, 0x34);
  EXPECT_EQ(data[3].address, 0x3001);
  EXPECT_EQ(data[3].value, 0x12);
}

}  // namespace
