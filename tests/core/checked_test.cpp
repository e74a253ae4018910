// checked_test.cpp: Z80_RunChecked, the debugger's run: breakpoints, watches, single steps,
// and runs cut by stops that end exactly as runs without them.
#include <fstream>
#include <memory>

#include "tests/core/core_test.h"

using namespace core_test;

namespace {

class CheckedRun : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    checks = std::make_unique<Z80_Checks>();
  }
  std::unique_ptr<Z80_Checks> checks;
};

// --- single steps --------------------------------------------------------------------------

// Each step is one pass of the run loop, at the cost Z80_RunPeriod charges for it; an ignored
// prefix and each repetition of a block instruction are steps of their own.
TEST_F(CheckedRun, StepsCountPassesOfTheRunLoop) {
  // LD BC,2; DD NOP (two steps); LDIR (two steps); HALT
  place({0x01, 0x02, 0x00, 0xDD, 0x00, 0xED, 0xB0, 0x76});
  R.HL.W = 0x2000;
  R.DE.W = 0x3000;
  const struct {
    uint16_t pc;
    int tstates;
  } expected[] = {{kCodeAt + 3, 10},
                  {kCodeAt + 4, 0},
                  {kCodeAt + 5, 4},
                  {kCodeAt + 5, 5},
                  {kCodeAt + 7, 0}};  // LDIR: 5 to repeat, 0 at the end
  for (const auto& e : expected) {
    int before = Z80_ICount;
    Z80_Stop stop = Z80_RunChecked(nullptr, 1);
    EXPECT_EQ(stop.reason, Z80_STOP_STEPS);
    EXPECT_EQ(stop.instructions, 1);
    EXPECT_FALSE(stop.period_ended);
    EXPECT_EQ(R.PC.W, e.pc);
    EXPECT_EQ(before - Z80_ICount, e.tstates) << "at " << std::hex << e.pc;
  }
  // The HALT gives up the rest of the period, which ends with the step.
  Z80_Stop halt = Z80_RunChecked(nullptr, 1);
  EXPECT_EQ(halt.reason, Z80_STOP_STEPS);
  EXPECT_TRUE(halt.period_ended);
  EXPECT_EQ(R.PC.W, kCodeAt + 7);
  EXPECT_EQ(Z80_ICount, Z80_IPeriod);
  EXPECT_EQ(R.BC.W, 0);
}

// EI and the instruction after it are two steps; the period cannot end between them, so with
// the budget spent at the EI the NOP after it still runs before the period ends.
TEST_F(CheckedRun, EiWindowIsTwoStepsInOnePeriod) {
  place({0xFB, 0x00, 0x00});
  Z80_ICount = 4;
  Z80_Stop ei = Z80_RunChecked(nullptr, 1);
  EXPECT_EQ(ei.reason, Z80_STOP_STEPS);
  EXPECT_FALSE(ei.period_ended);
  EXPECT_EQ(Z80_ICount, 0);
  Z80_Stop nop = Z80_RunChecked(nullptr, 0);
  EXPECT_EQ(nop.reason, Z80_STOP_PERIOD);
  EXPECT_TRUE(nop.period_ended);
  EXPECT_EQ(nop.instructions, 1);
  EXPECT_EQ(R.PC.W, kCodeAt + 2);
  EXPECT_EQ(Z80_ICount, Z80_IPeriod - 4);
}

// A stop between an EI and the instruction after it, then the fast run: the window holds for
// that one instruction and no longer, so a later EI with interrupts already enabled ends the
// period when the budget is spent.
TEST_F(CheckedRun, FastRunAfterAStopInTheEiWindowClosesIt) {
  place({0xFB, 0x00, 0xFB, 0x00, 0x00});  // EI; NOP; EI; NOP; NOP
  Z80_ICount = 4;
  EXPECT_FALSE(Z80_RunChecked(nullptr, 1).period_ended);
  Z80_RunPeriod();
  EXPECT_EQ(R.PC.W, kCodeAt + 2) << "the NOP after the EI ran, then the period ended";
  place({0xFB, 0x00, 0xFB, 0x00, 0x00});
  R.IFF1 = R.IFF2 = 0;
  Z80_ICount = 12;
  EXPECT_FALSE(Z80_RunChecked(nullptr, 1).period_ended);
  Z80_RunPeriod();
  EXPECT_EQ(R.PC.W, kCodeAt + 3) << "the second EI ended the period";
  EXPECT_EQ(Z80_ICount, Z80_IPeriod);
}

// --- breakpoints ---------------------------------------------------------------------------

TEST_F(CheckedRun, BreakpointStopsBeforeItsInstructionAndResumesPastIt) {
  place({0x00, 0x3C, 0x3C, 0x18, 0xFC});  // NOP; INC A; INC A; JR back to the first INC
  Z80_Mark(checks->exec, kCodeAt + 2, true);
  Z80_Stop stop = Z80_RunChecked(checks.get(), 0);
  EXPECT_EQ(stop.reason, Z80_STOP_BREAK);
  EXPECT_EQ(stop.address, kCodeAt + 2u);
  EXPECT_EQ(stop.instructions, 2);
  EXPECT_FALSE(stop.period_ended);
  EXPECT_EQ(R.PC.W, kCodeAt + 2);
  EXPECT_EQ(R.AF.B.h, 1);
  // The next call runs the marked instruction and stops at it again one loop later.
  stop = Z80_RunChecked(checks.get(), 0);
  EXPECT_EQ(stop.reason, Z80_STOP_BREAK);
  EXPECT_EQ(stop.instructions, 3);
  EXPECT_EQ(R.AF.B.h, 3);
}

// The host confirms a break with R current; a refusal runs on.
TEST_F(CheckedRun, HostConfirmsABreak) {
  place({0x3C, 0x18, 0xFD});  // INC A; JR back to it
  Z80_Mark(checks->exec, kCodeAt, true);
  static int asked;
  asked = 0;
  checks->confirm = [](unsigned pc) {
    ++asked;
    EXPECT_EQ(R.PC.W, pc);
    return int(R.AF.B.h == 3);
  };
  R.AF.B.h = 0;
  Z80_RunChecked(checks.get(), 1);  // the first instruction of a call is not checked
  Z80_Stop stop = Z80_RunChecked(checks.get(), 0);
  EXPECT_EQ(stop.reason, Z80_STOP_BREAK);
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(R.AF.B.h, 3);
}

// --- watches -------------------------------------------------------------------------------

// The instruction that touches a marked address or port runs to its end; the stop names the
// first marked access.
TEST_F(CheckedRun, WatchesStopAfterTheInstruction) {
  struct Case {
    const char* name;
    std::vector<uint8_t> code;
    int kind;
    unsigned where;  // marked
    uint16_t pc_after;
    int value;
  };
  const Case cases[] = {
      {"LD A,(HL) reads 2000", {0x00, 0x7E, 0x00}, Z80_READ, 0x2000, kCodeAt + 2, 0x5A},
      {"the fetch of the NOP at 0102", {0x00, 0x00, 0x00}, Z80_READ, kCodeAt + 2, kCodeAt + 3, 0},
      {"PUSH HL writes 3FFF (H)", {0x00, 0xE5, 0x00}, Z80_WRITE, 0x3FFF, kCodeAt + 2, 0x20},
      {"LDIR writes 3000 in its first step", {0xED, 0xB0}, Z80_WRITE, 0x3000, kCodeAt, 0x5A},
      {"IN A,(FE)", {0x00, 0xDB, 0xFE}, Z80_PORT_IN, 0xFE, kCodeAt + 3, port_value(0xFE)},
      {"OUT (C),A with C 11", {0x00, 0xED, 0x79}, Z80_PORT_OUT, 0x11, kCodeAt + 3, 0x77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    memory.fill(0);
    place(c.code);
    memory[0x2000] = 0x5A;
    R.AF.B.h = 0x77;
    R.BC.W = 0x0211;
    R.HL.W = 0x2000;
    R.DE.W = 0x3000;
    R.SP.W = 0x4000;
    *checks = {};
    uint64_t* map = c.kind == Z80_READ      ? checks->read
                    : c.kind == Z80_WRITE   ? checks->write
                    : c.kind == Z80_PORT_IN ? checks->in
                                            : checks->out;
    Z80_Mark(map, c.where, true);
    Z80_Stop stop = Z80_RunChecked(checks.get(), 0);
    EXPECT_EQ(stop.reason, Z80_STOP_WATCH);
    EXPECT_EQ(stop.access, c.kind);
    EXPECT_EQ(stop.address, c.where);
    EXPECT_EQ(stop.value, c.value);
    EXPECT_EQ(R.PC.W, c.pc_after);
  }
}

TEST_F(CheckedRun, MarksClearAgain) {
  Z80_Mark(checks->exec, 0xFFFF, true);
  Z80_Mark(checks->exec, 0x0040, true);
  EXPECT_TRUE(Z80_Marked(checks->exec, 0xFFFF));
  EXPECT_EQ(checks->exec[1], 1u);
  Z80_Mark(checks->exec, 0x0040, false);
  EXPECT_FALSE(Z80_Marked(checks->exec, 0x0040));
  EXPECT_TRUE(Z80_Marked(checks->exec, 0xFFFF));
}

// A stop and the end of the period in the same instruction: the stop, and period_ended.
TEST_F(CheckedRun, StopAtThePeriodsLastInstructionEndsThePeriod) {
  place({0x7E, 0x00});
  R.HL.W = 0x2000;
  Z80_Mark(checks->read, 0x2000, true);
  Z80_ICount = 5;
  Z80_Stop stop = Z80_RunChecked(checks.get(), 0);
  EXPECT_EQ(stop.reason, Z80_STOP_WATCH);
  EXPECT_TRUE(stop.period_ended);
  EXPECT_EQ(Z80_ICount, Z80_IPeriod - 2);
}

// --- runs cut by stops ---------------------------------------------------------------------

// What a run leaves: the record, memory, the budget and every callback in order.
struct Outcome {
  Z80_RegisterSet regs;
  std::array<uint8_t, 0x10000> mem;
  int icount;
  std::vector<Access> calls;
  int interrupts;
};

bool load_workload() {
  memory.fill(0);
  std::ifstream in(WORKLOAD_BIN, std::ios::binary);
  in.read(reinterpret_cast<char*>(memory.data()), std::streamsize(memory.size()));
  return in.gcount() > 0x100;
}

constexpr int kPeriods = 12;

// The benchmark's workload, a mix of what calculator code does with the timer interrupt
// taken in IM 1 each period, for kPeriods periods; `run_period` runs one period up to the
// interrupt step.
template <class F>
Outcome run_workload(F run_period) {
  EXPECT_TRUE(load_workload()) << WORKLOAD_BIN;
  Z80_Reset();
  R.Refresh = 0;
  accesses.clear();
  interrupt_calls = 0;
  interrupt_value = 0xFF;
  for (int p = 0; p < kPeriods; ++p) {
    run_period();
    Z80_AcceptInterrupt(Z80_Interrupt());
  }
  return {R, memory, Z80_ICount, accesses, interrupt_calls};
}

void expect_same(const Outcome& plain, const Outcome& cut) {
  EXPECT_EQ(differences(plain.regs, cut.regs), "");
  EXPECT_TRUE(plain.mem == cut.mem) << "memory differs";
  EXPECT_EQ(plain.icount, cut.icount);
  EXPECT_EQ(plain.interrupts, cut.interrupts);
  ASSERT_EQ(plain.calls.size(), cut.calls.size());
  for (size_t i = 0; i < plain.calls.size(); ++i) {
    const Access &a = plain.calls[i], &b = cut.calls[i];
    ASSERT_TRUE(a.kind == b.kind && a.address == b.address && a.value == b.value)
        << "callback " << i << ": " << a.kind << " " << a.address << " " << a.value << " vs "
        << b.kind << " " << b.address << " " << b.value;
  }
}

// Stops every k instructions, at breakpoints and at watches, each resumed at once, give the
// run without stops, callback for callback; so does a period begun checked and finished by
// Z80_RunPeriod.
TEST_F(CheckedRun, RunsCutByStopsEndAsRunsWithout) {
  Outcome plain = run_workload(Z80_RunPeriod);
  ASSERT_GT(plain.calls.size(), 100000u);

  for (long k : {1L, 2L, 7L, 1000L}) {
    SCOPED_TRACE(testing::Message() << "every " << k << " instructions");
    long stops = 0;
    Outcome cut = run_workload([&] {
      while (!Z80_RunChecked(nullptr, k).period_ended) ++stops;
    });
    EXPECT_GT(stops, kPeriods);
    expect_same(plain, cut);
  }

  // Breakpoints on the workload's loop and its interrupt service routine, watches on its
  // data and on both ports it uses (see workload.asm).
  Z80_Mark(checks->exec, 0x0100, true);
  Z80_Mark(checks->exec, 0x0038, true);
  for (unsigned a = 0x9600; a < 0x9620; ++a) Z80_Mark(checks->write, a, true);
  Z80_Mark(checks->read, 0x9200, true);
  for (unsigned port = 0; port < 256; ++port) {
    Z80_Mark(checks->in, port, true);
    Z80_Mark(checks->out, port, true);
  }
  long reasons[4] = {};
  Outcome stopped = run_workload([&] {
    for (;;) {
      Z80_Stop stop = Z80_RunChecked(checks.get(), 0);
      ++reasons[stop.reason];
      if (stop.period_ended) return;
    }
  });
  EXPECT_GT(reasons[Z80_STOP_BREAK], kPeriods);
  EXPECT_GT(reasons[Z80_STOP_WATCH], kPeriods);
  expect_same(plain, stopped);

  Outcome mixed = run_workload([] {
    if (!Z80_RunChecked(nullptr, 333).period_ended) Z80_RunPeriod();
  });
  expect_same(plain, mixed);
}

}  // namespace
