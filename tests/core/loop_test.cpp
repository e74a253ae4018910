// loop_test.cpp: the run loop, its budget, interrupts, EI/DI/HALT and the cycle tables.
#include <algorithm>

#include "core/pages.h"
#include "tests/core/core_test.h"

using namespace core_test;

namespace {

using RunLoop = CoreTest;

// --- the budget ----------------------------------------------------------------------------

TEST_F(RunLoop, OvershootCarriesIntoTheNextPeriod) {
  place({0x00, 0x00, 0x00});  // NOPs
  Z80_ICount = 5;             // two NOPs leave -3
  Z80_Execute();
  EXPECT_EQ(Z80_ICount, Z80_IPeriod - 3);
  EXPECT_EQ(R.PC.W, kCodeAt + 2);
  EXPECT_EQ(interrupt_calls, 1);
}

TEST_F(RunLoop, SpentBudgetStillRunsOneInstruction) {
  place({0x00, 0x00});
  Z80_ICount = -100;
  Z80_Execute();
  EXPECT_EQ(R.PC.W, kCodeAt + 1);
  EXPECT_EQ(Z80_ICount, Z80_IPeriod - 104);
}

TEST_F(RunLoop, FullPeriodRunsUntilTheBudgetIsSpent) {
  place({0x18, 0xFE});  // JR $: 12 each
  Z80_ICount = Z80_IPeriod;
  Z80_Execute();
  EXPECT_EQ(R.Refresh, 4167u);  // ceil(50000 / 12)
  EXPECT_EQ(Z80_ICount, Z80_IPeriod - (4167 * 12 - 50000));
}

TEST_F(RunLoop, Z80ReturnsThePcOnceTheHostStopsIt) {
  place({0x18, 0xFE});
  stop_at_interrupt = 3;
  EXPECT_EQ(Z80(), kCodeAt);
  EXPECT_EQ(interrupt_calls, 3);
}

TEST_F(RunLoop, ClearingRunningBeforeTheLoopHasNoEffect) {
  place({0x18, 0xFE});
  Z80_Running = 0;
  stop_at_interrupt = 2;
  Z80();
  EXPECT_EQ(interrupt_calls, 2);
}

// Bytes that cost nothing (prefixes, ED's empty slots) filling all of memory must still let
// the period end, or the host's service would never run again; code that costs T-states
// runs its whole budget as before.
TEST_F(RunLoop, ZeroCostPrefixesCannotHoldAPeriodForever) {
  const struct {
    const char* name;
    std::vector<uint8_t> pattern;
  } fills[] = {
      {"DD everywhere", {0xDD}},
      {"FD everywhere", {0xFD}},
      {"DD FD alternating", {0xDD, 0xFD}},
      {"ED 00 everywhere", {0xED, 0x00}},
      {"DD CB d 00 everywhere", {0xDD, 0xCB, 0x00, 0x00}},
  };
  for (const auto& fill : fills) {
    SCOPED_TRACE(fill.name);
    for (size_t a = 0; a < memory.size(); ++a) memory[a] = fill.pattern[a % fill.pattern.size()];
    R.PC.D = 0;
    Z80_ICount = Z80_IPeriod;
    interrupt_calls = 0;
    Z80_Execute();
    EXPECT_EQ(interrupt_calls, 1);
    EXPECT_EQ(Z80_ICount, Z80_IPeriod);
  }
}

TEST_F(RunLoop, PrefixedCodeThatCostsRunsItsWholeBudget) {
  for (size_t a = 0; a < memory.size(); a += 2) {
    memory[a] = 0xDD;  // DD 00: a NOP of 4 T-states
    memory[a + 1] = 0x00;
  }
  R.PC.D = 0;
  Z80_ICount = Z80_IPeriod;
  Z80_Execute();
  EXPECT_EQ(R.PC.W, 2 * (Z80_IPeriod / 4));
  EXPECT_EQ(Z80_ICount, Z80_IPeriod);
}

// --- HALT, EI, DI --------------------------------------------------------------------------

TEST_F(RunLoop, HaltRunsOncePerPeriodWhileInterruptsAreOff) {
  place({0x76});
  interrupt_value = 0xFF;
  for (int period = 1; period <= 3; ++period) {
    Z80_ICount = Z80_IPeriod;
    Z80_Execute();
    EXPECT_EQ(R.PC.W, kCodeAt);
    EXPECT_EQ(R.Halted, 1u);
    EXPECT_EQ(R.Refresh, unsigned(period));
    EXPECT_EQ(Z80_ICount, Z80_IPeriod);  // the HALT gives up the rest of the period
  }
  EXPECT_EQ(R.IFF1, 0u);
}

// EI HALT: the HALT runs inside the EI, the period ends, and RST 38h pushes the address after
// the HALT.
TEST_F(RunLoop, EiHaltTakesTheInterruptRightAfterTheHalt) {
  place({0xFB, 0x76, 0x00});
  R.SP.W = 0x3000;
  R.IM = 1;
  interrupt_value = 0xFF;
  Z80_ICount = Z80_IPeriod;
  Z80_Execute();
  EXPECT_EQ(R.PC.W, 0x0038);
  EXPECT_EQ(R.Halted, 0u);
  EXPECT_EQ(memory[0x2FFE] | memory[0x2FFF] << 8, kCodeAt + 2);
  EXPECT_EQ(R.IFF1, 0u);
  EXPECT_EQ(R.IFF2, 1u);
  EXPECT_EQ(R.Refresh, 2u);
  EXPECT_EQ(Z80_ICount, Z80_IPeriod - 11);
}

// EI DI with the budget spent at the EI: no interrupt between them.
TEST_F(RunLoop, EiDiLetsNoInterruptIn) {
  place({0xFB, 0xF3, 0x00});
  R.IM = 1;
  interrupt_value = 0xFF;
  Z80_ICount = 1;
  Z80_Execute();
  EXPECT_EQ(R.PC.W, kCodeAt + 2);
  EXPECT_EQ(R.IFF1, 0u);
  EXPECT_EQ(R.IFF2, 0u);
}

TEST_F(RunLoop, EiWithInterruptsOnRunsNothingExtra) {
  place({0xFB, 0x00});
  R.IFF1 = 1;
  R.IFF2 = 0;
  EXPECT_EQ(step(), 4);
  EXPECT_EQ(R.PC.W, kCodeAt + 1);
  EXPECT_EQ(R.IFF2, 1u);
  EXPECT_EQ(R.Refresh, 1u);
}

// --- interrupt acceptance ------------------------------------------------------------------

TEST_F(RunLoop, RequestWhileDisabledIsLost) {
  place({0x00, 0x00});
  R.SP.W = 0x3000;
  R.IM = 1;
  R.IFF2 = 1;
  interrupt_value = 0xFF;
  step();
  EXPECT_EQ(R.PC.W, kCodeAt + 1);
  EXPECT_EQ(R.SP.W, 0x3000);
  EXPECT_EQ(R.IFF1, 0u);
  EXPECT_EQ(R.IFF2, 1u);
  interrupt_value = Z80_INT_NONE;
  R.IFF1 = 1;
  step();
  EXPECT_EQ(R.PC.W, kCodeAt + 2);
}

struct InterruptCase {
  const char* name;
  unsigned im, iff1, halted, i;
  int value;
  uint16_t pc_after;
  bool pushed;
  int extra_tstates;
};

// What each mode and value does; the machine sits at kCodeAt (or on a HALT there) with
// SP = 3000h, IFF2 = 1, and vectors at 12FF/1300 and FFFF/0000.
TEST_F(RunLoop, InterruptsInEveryMode) {
  const InterruptCase cases[] = {
      {"IM 1 runs RST 38h for 11", 1, 1, 0, 0, 0xFF, 0x0038, true, 11},
      {"IM 1 ignores the bus value", 1, 1, 0, 0, 0xC7, 0x0038, true, 11},
      {"IM 0 runs the bus opcode RST 00h", 0, 1, 0, 0, 0xC7, 0x0000, true, 11},
      {"IM 0 with FF runs RST 38h", 0, 1, 0, 0, 0xFF, 0x0038, true, 11},
      {"IM 0 CALL in bits 16-23", 0, 1, 0, 0, 0xCD1234, 0x1234, true, 0},
      {"IM 0 JP in bits 16-23", 0, 1, 0, 0, 0xC31234, 0x1234, false, 0},
      {"IM 2 reads the vector at I:value", 2, 1, 0, 0x12, 0xFF, 0xBEEF, true, 0},
      {"IM 2 vector wraps at FFFF", 2, 1, 0, 0xFF, 0xFF, 0x77AA, true, 0},
      {"NMI with interrupts off", 1, 0, 0, 0, Z80_INT_NMI, 0x0066, true, 0},
      {"NMI while halted", 1, 1, 1, 0, Z80_INT_NMI, 0x0066, true, 0},
      {"IM 2 while halted", 2, 1, 1, 0x12, 0xFF, 0xBEEF, true, 0},
      {"no request", 1, 1, 0, 0, Z80_INT_NONE, kCodeAt + 2, false, 0},
  };
  for (const InterruptCase& c : cases) {
    SCOPED_TRACE(c.name);
    memory.fill(0);
    load(0x12FF, {0xEF, 0xBE});
    load(0xFFFF, {0xAA});
    load(0x0000, {0x77});
    R = sample_state();
    R.SP.W = 0x3000;
    R.IM = c.im;
    R.IFF1 = c.iff1;
    R.IFF2 = 1;
    R.Halted = c.halted;
    R.I = c.i;
    // One instruction spends the budget and the interrupt step follows: the HALT the CPU
    // sits on, or a NOP.
    uint16_t pc = c.halted ? kCodeAt : kCodeAt + 1;
    memory[pc] = c.halted ? 0x76 : 0x00;
    R.PC.W = pc;
    unsigned refresh = R.Refresh;
    interrupt_value = c.value;
    Z80_ICount = 0;
    Z80_Execute();
    uint16_t after_instruction = c.halted ? kCodeAt + 1 : pc + 1;
    EXPECT_EQ(R.PC.W, c.pc_after);
    EXPECT_EQ(Z80_ICount, Z80_IPeriod - 4 - c.extra_tstates);
    EXPECT_EQ(R.SP.W, c.pushed ? 0x2FFE : 0x3000);
    if (c.pushed) { EXPECT_EQ(memory[0x2FFE] | memory[0x2FFF] << 8, after_instruction); }
    if (c.value != Z80_INT_NONE) {
      EXPECT_EQ(R.IFF1, 0u);
      EXPECT_EQ(R.Halted, 0u);
    }
    EXPECT_EQ(R.IFF2, 1u);
    EXPECT_EQ(R.Refresh, refresh + 1);
  }
}

// A service routine entered by a maskable interrupt sees IFF2 = 1 through LD A,I.
TEST_F(RunLoop, ServiceRoutineSeesIff2ThroughLdAI) {
  load(kCodeAt, {0x00});
  load(0x0038, {0xED, 0x57});
  R.PC.W = kCodeAt;
  R.SP.W = 0x3000;
  R.IM = 1;
  R.IFF1 = R.IFF2 = 1;
  interrupt_value = 0xFF;
  step();
  interrupt_value = Z80_INT_NONE;
  step();
  EXPECT_EQ(R.AF.B.l & V_FLAG, V_FLAG);
}

// An LDIR cut by the end of a period resumes at its ED after the service routine's RETI.
TEST_F(RunLoop, InterruptedLdirResumes) {
  load(kCodeAt, {0xED, 0xB0, 0x76});
  load(0x0038, {0xFB, 0xED, 0x4D});  // EI; RETI
  for (int i = 0; i < 8; ++i) memory[0x2000 + i] = uint8_t(i + 1);
  R.PC.W = kCodeAt;
  R.SP.W = 0x3000;
  R.IM = 1;
  R.IFF1 = R.IFF2 = 1;
  R.HL.W = 0x2000;
  R.DE.W = 0x4000;
  R.BC.W = 8;
  interrupt_value = 0xFF;
  Z80_ICount = 12;  // three steps of 5
  Z80_Execute();
  EXPECT_EQ(R.PC.W, 0x0038);
  EXPECT_EQ(memory[0x2FFE] | memory[0x2FFF] << 8, kCodeAt);
  EXPECT_EQ(R.BC.W, 5);
  interrupt_value = Z80_INT_NONE;
  Z80_ICount = Z80_IPeriod;
  Z80_Execute();
  EXPECT_EQ(R.PC.W, kCodeAt + 2);
  EXPECT_EQ(R.Halted, 1u);
  EXPECT_EQ(R.BC.W, 0);
  EXPECT_EQ(R.DE.W, 0x4008);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(memory[0x4000 + i], i + 1);
}

// --- what each opcode costs -----------------------------------------------------------------
// Every opcode of every page run once, and the T-states it took measured, against the
// documented costs: Zilog's T-states, with the prefixes charged nothing of their own (each
// pass of the run loop below is one prefix and its opcode, and an ignored DD or FD is a pass
// of its own, charged its DD-page entry) and the costs of this core where it departs from
// them. Each opcode runs from a state in which its own condition is false, B and BC are 1 (a
// DJNZ or a block instruction that does not repeat) and interrupts are on (EI runs nothing
// more), so the cost measured is the not-taken one; the taken branches are timed with their
// instructions in main_page_test.cpp.

struct Span {
  int first, last, tstates;
};
using Spans = std::vector<Span>;

// A 256-entry table from spans of opcodes; `fill` for every opcode not named.
std::array<int, 256> from_spans(const Spans& spans, int fill) {
  std::array<int, 256> t;
  t.fill(fill);
  for (const Span& s : spans)
    for (int op = s.first; op <= s.last; ++op) t[op] = s.tstates;
  return t;
}

// F in which the condition of a conditional jump, call or return opcode is false: NZ, Z, NC,
// C, PO, PE, P, M are numbered by bits 3-5 (JR cc by bits 3-4).
uint8_t flags_against(int op) {
  const bool jr = op == 0x20 || op == 0x28 || op == 0x30 || op == 0x38;
  const int cc = jr ? (op >> 3) & 3 : (op >> 3) & 7;
  constexpr uint8_t against[8] = {Z_FLAG, 0, C_FLAG, 0, V_FLAG, 0, S_FLAG, 0};
  return against[cc];
}

int measured(const std::vector<uint8_t>& code, uint8_t flags, uint16_t bc) {
  memory.fill(0);
  Z80_Reset();
  load(kCodeAt, code);
  R.PC.W = kCodeAt;
  R.SP.W = 0x8000;
  R.BC.W = bc;
  R.DE.W = 0x5000;
  R.HL.W = 0x4000;
  R.IX.W = R.IY.W = 0x6000;
  R.IFF1 = R.IFF2 = 1;
  R.AF.B.l = flags;
  return step();
}

void expect_costs(const char* page, std::vector<uint8_t> prefix, const std::array<int, 256>& costs,
                  bool conditions) {
  for (int op = 0; op < 256; ++op) {
    std::vector<uint8_t> code = prefix;  // DD CB d op: the displacement before the opcode
    code.push_back(static_cast<uint8_t>(op));
    // LDIR, LDDR, CPIR and CPDR count BC; DJNZ and the other block instructions count B.
    const bool counts_bc = prefix == std::vector<uint8_t>{0xED} && (op & 0xF6) == 0xB0;
    EXPECT_EQ(measured(code, conditions ? flags_against(op) : 0, counts_bc ? 1 : 0x0100), costs[op])
        << page << " " << std::hex << op;
  }
}

TEST_F(RunLoop, EveryOpcodeCostsItsDocumentedTStates) {
  Spans main = {{0xC0, 0xC0, 5},  {0xC8, 0xC8, 5},  {0xD0, 0xD0, 5},  {0xD8, 0xD8, 5},
                {0xE0, 0xE0, 5},  {0xE8, 0xE8, 5},  {0xF0, 0xF0, 5},  {0xF8, 0xF8, 5},
                {0x03, 0x03, 6},  {0x0B, 0x0B, 6},  {0x13, 0x13, 6},  {0x1B, 0x1B, 6},
                {0x23, 0x23, 6},  {0x2B, 0x2B, 6},  {0x33, 0x33, 6},  {0x3B, 0x3B, 6},
                {0xF9, 0xF9, 6},  {0x10, 0x10, 8},  {0x32, 0x32, 13}, {0x3A, 0x3A, 13},
                {0x22, 0x22, 16}, {0x2A, 0x2A, 16}, {0xE3, 0xE3, 19}, {0x18, 0x18, 12},
                {0xCD, 0xCD, 17}, {0xC9, 0xC9, 10}};
  for (int op : {0x02, 0x06, 0x0A, 0x0E, 0x12, 0x16, 0x1A, 0x1E, 0x20, 0x26, 0x28, 0x2E, 0x30,
                 0x38, 0x3E, 0x46, 0x4E, 0x56, 0x5E, 0x66, 0x6E, 0x77, 0x7E, 0x86, 0x8E, 0x96,
                 0x9E, 0xA6, 0xAE, 0xB6, 0xBE, 0xC6, 0xCE, 0xD6, 0xDE, 0xE6, 0xEE, 0xF6, 0xFE})
    main.push_back({op, op, 7});
  main.push_back({0x70, 0x75, 7});
  for (int op : {0x01, 0x11, 0x21, 0x31, 0x36, 0xCA, 0xCC, 0xD1, 0xD2, 0xD4, 0xDA,
                 0xDC, 0xE1, 0xE2, 0xE4, 0xEA, 0xEC, 0xF1, 0xF2, 0xF4, 0xFA, 0xFC})
    main.push_back({op, op, 10});
  main.push_back({0xC1, 0xC4, 10});
  for (int op : {0x09, 0x19, 0x29, 0x34, 0x35, 0x39, 0xC5, 0xC7, 0xCF, 0xD3,
                 0xD5, 0xD7, 0xDB, 0xDF, 0xE5, 0xE7, 0xEF, 0xF5, 0xF7, 0xFF})
    main.push_back({op, op, 11});
  // The prefixes are timed with their pages; each costs what its page's opcode 00 costs.
  std::array<int, 256> main_costs = from_spans(main, 4);
  main_costs[0xCB] = 8;                     // RLC B
  main_costs[0xDD] = main_costs[0xFD] = 0;  // DD 00: the ignored prefix alone
  main_costs[0xED] = 0;                     // ED 00: no instruction
  expect_costs("main", {}, main_costs, true);

  Spans cb;
  for (int op = 0x06; op < 0x100; op += 8)
    cb.push_back({op, op, op >= 0x40 && op < 0x80 ? 12 : 15});
  expect_costs("CB", {0xCB}, from_spans(cb, 8), false);

  // The DD and FD pages: an ignored prefix costs its entry (0, or 19 before HALT); every
  // IXH/IXL form costs 9, LD H,(IX+d) and LD L,(IX+d) included.
  Spans xx = {{0xE9, 0xE9, 8},  {0x23, 0x23, 10}, {0x2B, 0x2B, 10}, {0xF9, 0xF9, 10},
              {0x21, 0x21, 14}, {0xE1, 0xE1, 14}, {0x09, 0x09, 15}, {0x19, 0x19, 15},
              {0x29, 0x29, 15}, {0x39, 0x39, 15}, {0xE5, 0xE5, 15}, {0x22, 0x22, 20},
              {0x2A, 0x2A, 20}, {0x34, 0x35, 23}, {0xE3, 0xE3, 23}, {0x24, 0x26, 9},
              {0x2C, 0x2E, 9},  {0x60, 0x6F, 9},  {0x7C, 0x7D, 9},  {0x36, 0x36, 19},
              {0x70, 0x77, 19}, {0x7E, 0x7E, 19}};
  for (int op : {0x44, 0x4C, 0x54, 0x5C, 0x84, 0x8C, 0x94, 0x9C, 0xA4, 0xAC, 0xB4, 0xBC})
    xx.push_back({op, op + 1, 9});
  for (int op : {0x46, 0x4E, 0x56, 0x5E, 0x86, 0x8E, 0x96, 0x9E, 0xA6, 0xAE, 0xB6, 0xBE})
    xx.push_back({op, op, 19});
  std::array<int, 256> xx_costs = from_spans(xx, 0);
  xx_costs[0xCB] = 0;  // DD CB d 00: a register-copy slot, which does nothing
  expect_costs("DD", {0xDD}, xx_costs, false);
  expect_costs("FD", {0xFD}, xx_costs, false);

  Spans xx_cb = {{0x40, 0x7F, 20}};
  for (int op = 0x06; op < 0x100; op += 8)
    if (op < 0x40 || op >= 0x80) xx_cb.push_back({op, op, 23});
  expect_costs("DD CB", {0xDD, 0xCB, 0x05}, from_spans(xx_cb, 0), false);
  expect_costs("FD CB", {0xFD, 0xCB, 0x05}, from_spans(xx_cb, 0), false);

  // ED: RETN and RETI return (their 8 and 6 more); the repeating block instructions end at
  // once (BC or B 1) and cost nothing; the slots without an instruction cost nothing.
  Spans ed = {{0xA0, 0xA3, 16}, {0xA8, 0xAB, 16}, {0x67, 0x67, 18}, {0x6F, 0x6F, 18},
              {0x47, 0x47, 9},  {0x4F, 0x4F, 9},  {0x57, 0x57, 9},  {0x5F, 0x5F, 9}};
  for (int row = 0x40; row < 0x80; row += 8) {
    ed.push_back({row, row + 1, 12});
    ed.push_back({row + 2, row + 2, 15});
    ed.push_back({row + 3, row + 3, 20});
    ed.push_back({row + 4, row + 4, 8});
    ed.push_back({row + 5, row + 5, 14});
    ed.push_back({row + 6, row + 6, 8});
  }
  expect_costs("ED", {0xED}, from_spans(ed, 0), false);
}

// One more T-state per byte fetched from the four writable tables: NOP 5, CB xx 2 more,
// DD CB d xx 2 more (its DD and CB bytes), since cycles_xx_cb does not change.
TEST_F(RunLoop, WaitStatesAddToEveryFetchedByte) {
  auto cost = [](std::vector<uint8_t> code) {
    memory.fill(0);
    load(kCodeAt, code);
    R.PC.W = kCodeAt;
    R.IX.W = 0x2000;
    return step();
  };
  Z80_SetWaitStates(1);
  int nop = cost({0x00}), cb = cost({0xCB, 0x00}), ddcb = cost({0xDD, 0xCB, 0x01, 0x06});
  int ed = cost({0xED, 0x44}), dd = cost({0xDD, 0x21, 0, 0});
  Z80_SetWaitStates(1);
  int nop2 = cost({0x00});
  Z80_SetWaitStates(-2);
  EXPECT_EQ(nop, 5);
  EXPECT_EQ(cb, 10);
  EXPECT_EQ(ddcb, 25);
  EXPECT_EQ(ed, 10);
  EXPECT_EQ(dd, 16);
  EXPECT_EQ(nop2, 6);
  EXPECT_EQ(cost({0x00}), 4);
}

// --- the callback contract ----------------------------------------------------------------

// Every callback sees R and the budget as the instruction has left them so far, and what it
// changes (any register, Z80_ICount) holds when the core goes on. One period of 1000
// T-states from kCodeAt; 0200 holds a HALT.
TEST_F(RunLoop, CallbackChangesTakeEffect) {
  struct Case {
    const char* name;
    std::vector<uint8_t> code;
    char kind;  // the callback that changes the state: r, w, i, o, or p for Z80_Patch
    void (*change)(const Access&);
    uint16_t seen_pc;
    int seen_icount;
    uint16_t pc_after;
    int icount_after;  // Z80_ICount after the period, refilled
  };
  const Case cases[] = {
      {"OUT (n),A jumps to the HALT",
       {0xD3, 0x10, 0x00},
       'o',
       [](const Access&) { R.PC.W = 0x0200; },
       kCodeAt + 2,
       1000 - 11,
       0x0200,
       Z80_IPeriod},
      {"IN A,(n) spends the budget",
       {0xDB, 0x10, 0x00, 0x00},
       'i',
       [](const Access&) { Z80_ICount = -3; },
       kCodeAt + 2,
       1000 - 11,
       kCodeAt + 2,
       Z80_IPeriod - 3},
      {"LD (HL),A jumps to the HALT",
       {0x77, 0x00},
       'w',
       [](const Access&) { R.PC.W = 0x0200; },
       kCodeAt + 1,
       1000 - 7,
       0x0200,
       Z80_IPeriod},
      {"ED FE jumps to the HALT",
       {0xED, 0xFE, 0x00},
       'p',
       [](const Access&) { R.PC.W = 0x0200; },
       kCodeAt + 2,
       1000,
       0x0200,
       Z80_IPeriod},
      // JR $ three times: the third one's displacement read ends the period, and the JR
      // still charges its taken 5 T-states.
      {"a fetch spends the budget",
       {0x18, 0xFE},
       'r',
       [](const Access& a) {
         static int jrs = 0;
         if (a.address != kCodeAt + 1) return;
         if (++jrs % 3 == 0) Z80_ICount = 0;
       },
       kCodeAt + 1,
       1000 - 24 - 7,
       kCodeAt,
       Z80_IPeriod - 5},
  };
  static const Case* current;
  static uint16_t seen_pc;
  static int seen_icount;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    memory.fill(0);
    memory[0x0200] = 0x76;
    place(c.code);
    R.HL.W = 0x3000;
    current = &c;
    seen_pc = 0;
    on_access = [](const Access& a) {
      if (a.kind != current->kind) return;
      seen_pc = R.PC.W;
      seen_icount = Z80_ICount;
      current->change(a);
    };
    Z80_ICount = 1000;
    Z80_RunPeriod();
    EXPECT_EQ(seen_pc, c.seen_pc);
    EXPECT_EQ(seen_icount, c.seen_icount);
    EXPECT_EQ(R.PC.W, c.pc_after);
    EXPECT_EQ(Z80_ICount, c.icount_after);
  }
}

// The registers kept in host registers while the core runs (SP, the refresh counter) and
// those kept in place (BC) alike.
TEST_F(RunLoop, ReadChangingRegistersHolds) {
  place({0x7E, 0x00});  // LD A,(HL); NOP
  R.HL.W = 0x3000;
  R.SP.W = 0x4000;
  on_access = [](const Access& a) {
    if (a.kind != 'r' || a.address != 0x3000) return;
    R.SP.W = 0x1234;
    R.Refresh = 0x40;
    R.BC.W = 0xBEEF;
  };
  EXPECT_EQ(step(), 7);
  EXPECT_EQ(R.SP.W, 0x1234);
  EXPECT_EQ(R.Refresh, 0x40u);
  EXPECT_EQ(R.BC.W, 0xBEEF);
  step();
  EXPECT_EQ(R.Refresh, 0x41u);
}

// A host that clears Z80_Running from a port write stops Z80() after that period.
TEST_F(RunLoop, ClearingRunningFromACallbackStopsZ80AfterThePeriod) {
  place({0xD3, 0x10, 0x18, 0xFC});  // OUT (10h),A; JR back to it
  on_access = [](const Access& a) {
    if (a.kind == 'o' && interrupt_calls == 2) Z80_Running = 0;
  };
  Z80();
  EXPECT_EQ(interrupt_calls, 3);
}

// --- robustness ----------------------------------------------------------------------------

// Random memory, random interrupts: every page runs without leaving the 64 KB and the 256
// ports (the host fails the test otherwise) and keeps the upper halves of the pairs zero.
TEST_F(RunLoop, RandomCodeStaysInsideTheMachine) {
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int round = 0; round < 20; ++round) {
    for (auto& b : memory) b = uint8_t(next());
    R = sample_state();
    R.PC.W = uint16_t(next());
    R.IM = next() % 3;
    R.IFF1 = R.IFF2 = next() & 1;
    for (int period = 0; period < 50; ++period) {
      accesses.clear();
      interrupt_value = int(next() % 4 == 0 ? Z80_INT_NMI : next() % 2 ? 0xFF : next() << 8);
      Z80_ICount = 2000;
      Z80_Execute();
      for (const Z80_Word* w : {&R.AF, &R.BC, &R.DE, &R.HL, &R.IX, &R.IY, &R.PC, &R.SP, &R.AltAF,
                                &R.AltBC, &R.AltDE, &R.AltHL})
        ASSERT_EQ(w->D >> 16, 0u);
      ASSERT_LE(R.IFF1, 1u);
      ASSERT_LE(R.IFF2, 1u);
    }
  }
}

}  // namespace
