// prefix_test.cpp: the CB page, the DD and FD index pages and the DD CB and FD CB pages.
#include <bit>
#include <cstring>

#include "core/pages.h"
#include "tests/core/core_test.h"

using namespace core_test;

namespace {

using Prefixes = CoreTest;

// A row gives the code bytes, the registers before, the registers expected after, T-states,
// refreshes and memory before and after. The rows for ignored prefixes end in 2 because the
// skipped prefix takes a step of its own. Expected F values are sums of flag bits: NEG of 01 gives
// FF with S, H, N and C, so 80 + 10 + 02 + 01 = 93.
TEST_F(Prefixes, InstructionTable) {
  // clang-format off
  run_cases({
      // CB page
      {"BIT 7,(HL) with bit 7 set keeps C",
       {0xCB, 0x7E}, {{HL, 0x2000}, {F, 0x01}}, {{F, 0x91}}, 12, 2, {{0x2000, 0x80}}},
      {"BIT 0,B clear", {0xCB, 0x40}, {{B, 0}, {F, 0}}, {{F, 0x50}}, 8, 2},
      {"SRA B keeps bit 7", {0xCB, 0x28}, {{B, 0x81}, {F, 0}}, {{B, 0xC0}, {F, 0x85}}, 8, 2},
      {"SRL B to zero", {0xCB, 0x38}, {{B, 0x01}, {F, 0}}, {{B, 0}, {F, 0x45}}, 8, 2},
      {"SLL B 01: parity of the value before the 1",
       {0xCB, 0x30}, {{B, 0x01}, {F, 0}}, {{B, 0x03}, {F, 0x00}}, 8, 2},
      {"SLL B 80: never zero", {0xCB, 0x30}, {{B, 0x80}, {F, 0}}, {{B, 0x01}, {F, 0x05}}, 8, 2},
      {"RL (HL) 80 without carry",
       {0xCB, 0x16}, {{HL, 0x2000}, {F, 0}}, {{F, 0x45}}, 15, 2, {{0x2000, 0x80}},
       {{0x2000, 0x00}}},
      {"RES 0,(HL) writes an unchanged byte",
       {0xCB, 0x86}, {{HL, 0x2000}}, {}, 15, 2, {{0x2000, 0xFE}}, {{0x2000, 0xFE}}},
      {"SET 7,A", {0xCB, 0xFF}, {{A, 0x01}, {F, 0xFF}}, {{A, 0x81}}, 8, 2},
      // prefix rules
      {"DD 00 runs a NOP", {0xDD, 0x00}, {}, {}, 4, 3, {}, {}, {}, 2},
      {"DD DD 21 ignores the first DD",
       {0xDD, 0xDD, 0x21, 0x34, 0x12}, {}, {{IX, 0x1234}}, 14, 4, {}, {}, {}, 2},
      {"DD FD 21 loads IY",
       {0xDD, 0xFD, 0x21, 0x34, 0x12}, {}, {{IY, 0x1234}}, 14, 4, {}, {}, {}, 2},
      {"DD ED 44 runs NEG",
       {0xDD, 0xED, 0x44}, {{A, 0x01}}, {{A, 0xFF}, {F, 0x93}}, 8, 4, {}, {}, {}, 2},
      {"DD 76 runs HALT after 19",
       {0xDD, 0x76}, {}, {{PC, kCodeAt + 1}, {HALTED, 1}}, 23, 3, {}, {}, {}, 2},
      {"DD CB d 00 does nothing in 0 T-states",
       {0xDD, 0xCB, 0x05, 0x00}, {{IX, 0x2000}}, {}, 0, 2, {{0x2005, 0x81}}},
      {"DD CB d 46 tests bit 0",
       {0xDD, 0xCB, 0x05, 0x46}, {{IX, 0x2000}, {F, 0}}, {{F, 0x50}}, 20, 2, {{0x2005, 0xFE}}},
      {"DD CB d 40 tests bit 0 too",
       {0xDD, 0xCB, 0x05, 0x40}, {{IX, 0x2000}, {F, 0}}, {{F, 0x10}}, 20, 2, {{0x2005, 0x01}}},
      {"FD CB d FE sets bit 7 at IY-1",
       {0xFD, 0xCB, 0xFF, 0xFE}, {{IY, 0x2001}}, {}, 23, 2, {{0x2000, 0x01}}, {{0x2000, 0x81}}},
      // index addressing
      {"LD (IX+80h),n with IX 0 writes at FF80",
       {0xDD, 0x36, 0x80, 0x5A}, {{IX, 0}}, {}, 19, 2, {}, {{0xFF80, 0x5A}}},
      {"LD (IX+1),n with IX FFFF writes at 0000",
       {0xDD, 0x36, 0x01, 0x5A}, {{IX, 0xFFFF}}, {}, 19, 2, {}, {{0x0000, 0x5A}}},
      {"LD H,(IX+5) loads register H at 9",
       {0xDD, 0x66, 0x05}, {{IX, 0x2000}, {HL, 0x1111}}, {{HL, 0x7711}}, 9, 2, {{0x2005, 0x77}}},
      {"LD IXH,5", {0xDD, 0x26, 0x05}, {{IX, 0x1111}}, {{IX, 0x0511}}, 9, 2},
      {"LD A,(IY-2)", {0xFD, 0x7E, 0xFE}, {{IY, 0x2002}}, {{A, 0x42}}, 19, 2, {{0x2000, 0x42}}},
      {"LD (IX+d),L stores register L",
       {0xDD, 0x75, 0x01}, {{IX, 0x2000}, {HL, 0x1234}}, {}, 19, 2, {}, {{0x2001, 0x34}}},
      {"ADD IY,IY", {0xFD, 0x29}, {{IY, 0x8800}, {F, 0}}, {{IY, 0x1000}, {F, 0x11}}, 15, 2},
      {"INC (IX+d)",
       {0xDD, 0x34, 0x02}, {{IX, 0x2000}, {F, 0}}, {{F, 0x50}}, 23, 2, {{0x2002, 0xFF}},
       {{0x2002, 0x00}}},
      {"EX (SP),IX",
       {0xDD, 0xE3}, {{IX, 0x1234}, {SP, 0x3000}}, {{IX, 0x5678}}, 23, 2,
       {{0x3000, 0x78}, {0x3001, 0x56}}, {{0x3000, 0x34}, {0x3001, 0x12}}},
      {"PUSH IX writes IXL first",
       {0xDD, 0xE5}, {{IX, 0x1234}, {SP, 0x3000}}, {{SP, 0x2FFE}}, 15, 2, {},
       {{0x2FFE, 0x34}, {0x2FFF, 0x12}}},
      {"POP IY",
       {0xFD, 0xE1}, {{SP, 0x3000}}, {{IY, 0x5678}, {SP, 0x3002}}, 14, 2,
       {{0x3000, 0x78}, {0x3001, 0x56}}},
      {"JP (IY)", {0xFD, 0xE9}, {{IY, 0x4321}}, {{PC, 0x4321}}, 8, 2},
      {"LD SP,IX", {0xDD, 0xF9}, {{IX, 0x4321}}, {{SP, 0x4321}}, 10, 2},
      {"LD (nn),IY",
       {0xFD, 0x22, 0x00, 0x30}, {{IY, 0x1234}}, {}, 20, 2, {}, {{0x3000, 0x34}, {0x3001, 0x12}}},
      {"CP IXL", {0xDD, 0xBD}, {{A, 0x10}, {IX, 0x0020}}, {{F, 0x83}}, 9, 2},
  });
  // clang-format on
}

// --- CB page, every opcode against the data sheet ------------------------------------------

constexpr Reg kOperand[8] = {B, C, D, E, H, L, HL, A};

// Even parity sets the flag, so 03 (two bits) and 00 (none) give V_FLAG and 01 gives 0. The mask
// keeps bits above the byte out of the count.
uint8_t parity_flag(unsigned v) { return std::popcount(v & 0xFF) % 2 == 0 ? V_FLAG : 0; }

// The result and F of CB op on v; ops 00-3F shift, 40-7F test, 80-FF reset and set.
uint8_t cb_reference(int op, uint8_t v, uint8_t f, uint8_t* f_out) {
  // Bits 3-5 of the opcode pick the shift in 00-3F and the bit number everywhere else: 7E >> 3 is
  // 0F, and & 7 leaves bit 7.
  int n = (op >> 3) & 7;
  bool c = f & C_FLAG;
  if (op >= 0x40 && op < 0x80) {
    // BIT keeps C, sets H and clears N. S can only come from bit 7, so op 7E on 80 with F 01 gives
    // 01 | 10 | 80 = 91, while a clear bit gives Z instead.
    bool set = v & (1 << n);
    *f_out = uint8_t((f & C_FLAG) | H_FLAG | (set ? 0 : Z_FLAG) | (set && n == 7 ? S_FLAG : 0));
    return v;
  }
  *f_out = f;
  // SET and RES leave F alone, which is why the incoming f is stored before these returns.
  if (op >= 0xC0) return uint8_t(v | 1 << n);
  if (op >= 0x80) return uint8_t(v & ~(1 << n));
  unsigned r = 0;
  bool out = false;
  // out is a bool, so v & 0x80 becomes 1 and can be put back in as bit 0, or shifted up to bit 7.
  // The comma makes sure out is set before r uses it. RLC of 81: out is 1, r is 102 | 1 = 103, and
  // the mask below leaves 03.
  switch (n) {
    case 0: out = v & 0x80, r = v << 1 | out; break;      // RLC
    case 1: out = v & 1, r = v >> 1 | out << 7; break;    // RRC
    // RL and RR shift in the carry from before the instruction (c), not the bit that has just left
    // the byte.
    case 2: out = v & 0x80, r = v << 1 | c; break;        // RL
    case 3: out = v & 1, r = v >> 1 | c << 7; break;      // RR
    case 4: out = v & 0x80, r = v << 1; break;            // SLA
    // The old bit 7 is put back, so the sign survives: 81 becomes 40 | 80 = C0 with carry out.
    case 5: out = v & 1, r = v >> 1 | (v & 0x80); break;  // SRA
    case 6: out = v & 0x80, r = v << 1 | 1; break;        // SLL
    case 7: out = v & 1, r = v >> 1; break;               // SRL
  }
  // Left shifts leave the lost bit in bit 8. It has to go before the zero test, or SLA of 80 would
  // give 100 and miss Z.
  r &= 0xFF;
  uint8_t sf = uint8_t((r & 0x80) | (r == 0 ? Z_FLAG : 0) | parity_flag(r) | out);
  // SLL takes its parity from the value before the 1 enters bit 0, and never sets Z. For 01 the
  // result is 03 but parity is counted on 02, which is odd, so F is 00. For 80 the result is 01,
  // parity is counted on 00, and F is 04 | 01 = 05.
  if (n == 6) sf = uint8_t((r & 0x80) | parity_flag(r & 0xFE) | out);
  *f_out = sf;
  return uint8_t(r);
}

// The values include the edges of the shifts: 80 shifted left and 01 shifted right both leave zero
// with a carry, and 00 gives zero without one.
constexpr uint8_t kSampleBytes[] = {0x00, 0x01, 0x7F, 0x80, 0x81, 0xFE, 0xFF, 0x5A, 0xA5, 0x10};

// Runs each CB opcode through the core and compares the whole register set, the memory operand,
// the cost and the number of writes with cb_reference, which shares no code with the core's step.
TEST_F(Prefixes, CbPageMatchesTheDataSheet) {
  for (int op = 0; op < 256; ++op) {
    int slot = op & 7;
    for (uint8_t v : kSampleBytes) {
      // F all clear and all set shows both values of the incoming carry, and also whether an
      // instruction keeps, sets or clears each of the other flags.
      for (uint8_t f : {uint8_t(0x00), uint8_t(0xFF)}) {
        SCOPED_TRACE(testing::Message()
                     << "CB " << std::hex << op << " on " << int(v) << " F " << int(f));
        // PC is not set here, so the test relies on sample_state leaving it at kCodeAt, where the
        // two code bytes go.
        Z80_RegisterSet before = sample_state();
        before.AF.B.l = f;
        memory.fill(0);
        memory[kCodeAt] = 0xCB;
        memory[kCodeAt + 1] = uint8_t(op);
        // Slot 6 is the byte at HL, so the HL entry in kOperand only fills the gap and must not be
        // passed to put, which would overwrite the pointer.
        if (slot == 6)
          memory[before.HL.W] = v;
        else
          put(before, kOperand[slot], v);
        R = before;
        // Forgets the accesses of the previous round, so that the write counts below belong to
        // this one step.
        accesses.clear();
        int t = step();
        uint8_t want_f;
        uint8_t want = cb_reference(op, v, f, &want_f);
        Z80_RegisterSet expected = before;
        expected.PC.W = kCodeAt + 2;
        expected.Refresh += 2;
        expected.AF.B.l = want_f;
        bool bit_test = op >= 0x40 && op < 0x80;
        // For BIT the reference returns v itself, so this put changes nothing and the comparison
        // proves that the register was left alone.
        if (slot != 6) {
          put(expected, kOperand[slot], want);
          EXPECT_EQ(t, 8);
          EXPECT_TRUE(accesses_of('w').empty());
        } else {
          EXPECT_EQ(memory[before.HL.W], want);
          EXPECT_EQ(t, bit_test ? 12 : 15);
          // BIT only reads (HL). Shifts, RES and SET write back exactly once, even when the byte
          // does not change.
          EXPECT_EQ(accesses_of('w').size(), bit_test ? 0u : 1u);
        }
        EXPECT_EQ(differences(expected, R), "");
      }
    }
  }
}

// --- DD and FD pages -----------------------------------------------------------------------

// The slots of the DD page that hold an IX form. (HL) marks the forms whose main-page twin
// addresses memory at HL; the IX form addresses IX+d instead and reads d after the opcode.
enum Kind { kRegister, kByte, kWord, kMemory, kMemoryByte };
// The kind tells the tests which bytes follow the opcode: none for kRegister, one immediate for
// kByte, two for kWord, d for kMemory, and d then an immediate for kMemoryByte.
struct IndexSlot {
  uint8_t op;
  Kind kind;
};
// Built once, on first use. The list holds 85 distinct opcodes, and
// PrefixWithoutIndexFormIsIgnored depends on that number, so adding or dropping a slot changes its
// count as well.
const std::vector<IndexSlot>& index_slots() {
  static const std::vector<IndexSlot> slots = [] {
    std::vector<IndexSlot> s;
    for (int op : {0x09, 0x19, 0x29, 0x39, 0x23, 0x2B, 0x24, 0x25, 0x2C, 0x2D, 0x44, 0x45, 0x4C,
                   0x4D, 0x54, 0x55, 0x5C, 0x5D, 0x7C, 0x7D, 0xE1, 0xE3, 0xE5, 0xE9, 0xF9})
      s.push_back({uint8_t(op), kRegister});
    // 66 and 6E are left out because they load from memory; they are listed with the kMemory slots
    // below.
    for (int op = 0x60; op < 0x70; ++op)
      if (op != 0x66 && op != 0x6E) s.push_back({uint8_t(op), kRegister});
    // Each of the eight arithmetic and logic operations has three slots here: for ADD, 84 uses H,
    // 85 uses L and 86 uses (HL).
    for (int op = 0x84; op < 0xC0; op += 8) {
      s.push_back({uint8_t(op), kRegister});
      s.push_back({uint8_t(op + 1), kRegister});
      s.push_back({uint8_t(op + 2), kMemory});
    }
    for (int op : {0x26, 0x2E}) s.push_back({uint8_t(op), kByte});
    for (int op : {0x21, 0x22, 0x2A}) s.push_back({uint8_t(op), kWord});
    // 76 is missing from the 70-77 row because it is HALT, which has no index form.
    for (int op : {0x34, 0x35, 0x46, 0x4E, 0x56, 0x5E, 0x66, 0x6E, 0x7E, 0x70, 0x71, 0x72, 0x73,
                   0x74, 0x75, 0x77})
      s.push_back({uint8_t(op), kMemory});
    s.push_back({0x36, kMemoryByte});
    return s;
  }();
  return slots;
}

// Holds full copies of registers and memory, so the result of one run survives the next, which
// reuses the globals R and memory.
struct Outcome {
  Z80_RegisterSet regs;
  std::array<uint8_t, 0x10000> mem;
  int tstates;
};

// Both runs of a pair start from the same memory pattern, so a difference afterwards comes from
// the instruction. The code is laid down at kCodeAt, but execution starts at pc, which lets a twin
// skip its leading filler bytes.
Outcome run_code(const Z80_RegisterSet& state, uint16_t pc, std::vector<uint8_t> code, int steps) {
  memory.fill(0);
  for (int i = 0; i < 0x100; ++i) {
    memory[0x1F80 + i] = uint8_t(i * 7 + 3);  // data around HL
    memory[0x6000 + i] = uint8_t(i * 5 + 1);  // the stack
  }
  for (size_t i = 0; i < code.size(); ++i) memory[kCodeAt + i] = code[i];
  R = state;
  R.PC.W = pc;
  accesses.clear();
  int t = 0;
  for (int i = 0; i < steps; ++i) t += step();
  Outcome o{R, memory, t};
  // Clears the code in the copy only. Eight bytes are enough, as the longest sequence passed in is
  // four.
  std::memset(o.mem.data() + kCodeAt, 0, 8);  // the code itself differs between the runs
  return o;
}

// Every index form computes what its HL twin computes, with IX (IXH, IXL, the byte at IX+d)
// in place of HL (H, L, the byte at HL); the FD page does the same with IY. The twin runs at
// the address of the prefixed opcode, so PC and pushed addresses agree.
TEST_F(Prefixes, IndexFormsMatchTheirHlTwins) {
  for (int page = 0; page < 2; ++page) {
    uint8_t prefix = page ? 0xFD : 0xDD;
    Reg index = page ? IY : IX;
    for (const IndexSlot& slot : index_slots()) {
      // The low bytes 00, FF and 80 reach the edges of byte and word arithmetic: INC of FF wraps
      // to 00, DEC of 00 wraps to FF, and DEC of 80 overflows to 7F. The same low byte also serves
      // as F, so carry is set for 1FFF and clear for the others.
      for (uint16_t x : {uint16_t(0x2000), uint16_t(0x1FFF), uint16_t(0x2080)}) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << int(prefix) << " " << int(slot.op) << " with " << x);
        Z80_RegisterSet state = sample_state();
        state.AF.B.l = uint8_t(x & 0xFF);
        bool memory_form = slot.kind == kMemory || slot.kind == kMemoryByte;
        const int8_t d = -3;
        std::vector<uint8_t> twin_code, index_code = {prefix, slot.op};
        uint16_t twin_pc;
        // The filler makes both instructions end at the same address. DD 7E d ends at kCodeAt + 3,
        // and so does 00 00 7E; without d, one filler byte matches the prefix.
        if (memory_form) {
          twin_code = {0, 0, slot.op};
          index_code.push_back(uint8_t(d));
          twin_pc = kCodeAt + 2;
        } else {
          twin_code = {0, slot.op};
          twin_pc = kCodeAt + 1;
        }
        if (slot.kind == kByte || slot.kind == kMemoryByte) {
          twin_code.push_back(0x9C);
          index_code.push_back(0x9C);
        }
        // Little-endian 1F80. For 22 and 2A it is an address, and it points at the start of the
        // data pattern laid down by run_code.
        if (slot.kind == kWord) {
          twin_code.insert(twin_code.end(), {0x80, 0x1F});
          index_code.insert(index_code.end(), {0x80, 0x1F});
        }
        Z80_RegisterSet twin_state = state, index_state = state;
        twin_state.HL.W = x;
        // HL must be equal in both runs here, because forms such as LD (IX+d),H still use the real
        // H and L. The index is set so that index + d is x: for 1FFF it is 2002, and 2002 - 3
        // crosses back into the lower 256-byte page.
        if (memory_form) {
          index_state.HL.W = x;
          put(index_state, index, uint16_t(x - d));
        } else {
          put(index_state, index, x);
          // HL gets a value different from every x, so an index form that used or changed HL by
          // mistake would show up in the comparison.
          index_state.HL.W = 0x7E81;
        }
        Outcome twin = run_code(twin_state, twin_pc, twin_code, 1);
        Outcome indexed = run_code(index_state, kCodeAt, index_code, 1);

        Z80_RegisterSet expected = twin.regs;
        // The prefix is one more opcode fetch than the twin makes.
        expected.Refresh += 1;
        // A memory form must leave the index register as it was. A register form must leave in it
        // what the twin left in HL: INC of 1FFF expects 2000 in IX and HL still 7E81.
        if (memory_form) {
          put(expected, index, get(index_state, index));
        } else {
          put(expected, index, twin.regs.HL.W);
          expected.HL.W = 0x7E81;
        }
        EXPECT_EQ(differences(expected, indexed.regs), "");
        EXPECT_TRUE(twin.mem == indexed.mem) << "memory differs";
      }
    }
  }
}

// A prefix in front of a byte without an index form is ignored: DD x and FD x do what x does,
// with two more refreshes and the x's own cost (19 more for 76).
TEST_F(Prefixes, PrefixWithoutIndexFormIsIgnored) {
  std::array<bool, 256> indexed{};
  for (const IndexSlot& slot : index_slots()) indexed[slot.op] = true;
  int ignored = 0;
  for (int page = 0; page < 2; ++page) {
    for (int op = 0; op < 256; ++op) {
      if (indexed[op] || op == 0xCB) continue;
      // Counted before DD, FD and ED are skipped, so the total below includes them.
      ++ignored;
      if (op == 0xDD || op == 0xFD || op == 0xED) continue;  // start an instruction of their own
      SCOPED_TRACE(testing::Message() << (page ? "FD " : "DD ") << std::hex << op);
      Z80_RegisterSet state = sample_state();
      state.AF.B.l = 0x5A;
      std::vector<uint8_t> tail = {uint8_t(op), 0x34, 0x12};
      std::vector<uint8_t> prefixed = {uint8_t(page ? 0xFD : 0xDD), uint8_t(op), 0x34, 0x12};
      // The filler stands where the prefix would, so the opcode has the same address in both runs
      // and relative jumps and pushed return addresses agree.
      tail.insert(tail.begin(), 0);
      Outcome plain = run_code(state, kCodeAt + 1, tail, 1);
      // Two steps: the first deals with the prefix, the second runs the instruction.
      Outcome with_prefix = run_code(state, kCodeAt, prefixed, 2);
      Z80_RegisterSet expected = plain.regs;
      expected.Refresh += 2;
      EXPECT_EQ(differences(expected, with_prefix.regs), "");
      EXPECT_TRUE(plain.mem == with_prefix.mem) << "memory differs";
      EXPECT_EQ(with_prefix.tstates, plain.tstates + (op == 0x76 ? 19 : 0));
    }
  }
  // Per page, 256 opcodes less the 85 index slots and CB leave 170. A slot missing from
  // index_slots would make it 171.
  EXPECT_EQ(ignored, 2 * 170);
}

// DD CB and FD CB: the documented slots do what CB does on (HL), with HL = IX+d, at their own
// cost; BIT tests memory in all eight slots of each bit; every other slot skips the four
// bytes without touching IX+d.
TEST_F(Prefixes, IndexedCbPagesMatchTheCbPage) {
  for (int page = 0; page < 2; ++page) {
    uint8_t prefix = page ? 0xFD : 0xDD;
    Reg index = page ? IY : IX;
    for (int op = 0; op < 256; ++op) {
      SCOPED_TRACE(testing::Message() << std::hex << int(prefix) << " CB d " << op);
      bool bit_test = op >= 0x40 && op < 0x80;
      // That is 64 BIT opcodes plus the 24 others with slot 6; the remaining 168 take the branch
      // that expects no effect.
      bool documented = bit_test || (op & 7) == 6;
      Z80_RegisterSet state = sample_state();
      state.AF.B.l = 0x81;
      const int8_t d = 0x7F;
      // The largest positive displacement: the index becomes 1F81, and 1F81 + 7F is 2000.
      put(state, index, uint16_t(0x2000 - d));
      Z80_RegisterSet before = state;
      Outcome indexed = run_code(state, kCodeAt, {prefix, 0xCB, uint8_t(d), uint8_t(op)}, 1);
      if (!documented) {
        before.PC.W = kCodeAt + 4;
        before.Refresh += 2;
        EXPECT_EQ(differences(before, indexed.regs), "");
        EXPECT_EQ(indexed.tstates, 0);
        // The log still holds the single step of the indexed run, so this check has to come before
        // another run_code clears it.
        for (const Access& a : accesses) {
          EXPECT_EQ(a.kind, 'r');
          EXPECT_TRUE(a.address >= kCodeAt && a.address < kCodeAt + 4) << a.address;
        }
        continue;
      }
      // All eight slots of a bit map to the (HL) form, so 40 to 47 are each compared with CB 46.
      int twin_op = bit_test ? ((op & 0xF8) | 6) : op;
      // Set only after the indexed run, which must find its address through the index register and
      // not through HL. The original HL is put back into the expectation below.
      state.HL.W = 0x2000;
      Outcome twin = run_code(state, kCodeAt + 2, {0, 0, 0xCB, uint8_t(twin_op)}, 1);
      // No refresh is added: the indexed form counts two, like the plain CB form, although it is
      // four bytes long.
      Z80_RegisterSet expected = twin.regs;
      expected.HL.W = before.HL.W;
      EXPECT_EQ(differences(expected, indexed.regs), "");
      EXPECT_TRUE(twin.mem == indexed.mem) << "memory differs";
      EXPECT_EQ(indexed.tstates, bit_test ? 20 : 23);
    }
  }
}

// The fourth byte is read before the displacement, and nothing else is fetched.
TEST_F(Prefixes, IndexedCbReadsTheOpcodeBeforeTheDisplacement) {
  memory[kCodeAt] = 0xDD;
  memory[kCodeAt + 1] = 0xCB;
  memory[kCodeAt + 2] = 0x10;
  memory[kCodeAt + 3] = 0x06;  // RLC (IX+10h)
  R.PC.W = kCodeAt;
  R.IX.W = 0x3000;
  step();
  std::vector<int> reads;
  for (const Access& a : accesses_of('r')) reads.push_back(a.address);
  // The last read is the operand at 3000 + 10. RLC also writes its result there, but only reads
  // are collected in this list.
  EXPECT_EQ(reads, (std::vector<int>{kCodeAt, kCodeAt + 1, kCodeAt + 3, kCodeAt + 2, 0x3010}));
  EXPECT_EQ(R.PC.W, kCodeAt + 4);
}

}  // namespace
