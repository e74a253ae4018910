// decoded_test.cpp: the decoded run (Z80_RunPeriod for a host that declares its memory) gives
// what the interpreter (Z80_RunChecked with nothing marked) gives, pass for pass: the same
// registers and budget after every period, the same callbacks with the same record at each,
// the same memory. On the benchmark's workloads, on random code in paged memory, and on code
// that changes itself or the map under it.
#include "core/decoded.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "tests/core/decoded_host.h"

namespace decoded_test {

Memory memory;
uint32_t read_window[4], write_window[4];
uint32_t map_version;
std::vector<Event> events;
Behaviour behaviour;

void map(unsigned window, unsigned page) {
  const uint32_t at = window * kPage;
  page &= kPages - 1;
  read_window[window] = page * kPage - at;
  write_window[window] = (page < 2 ? uint32_t(offsetof(Memory, sink)) : page * kPage) - at;
  ++map_version;
}

namespace {

uint32_t in_state, interrupt_state;

uint32_t next(uint32_t& state) {
  state = state * 1103515245u + 12345u;
  return state >> 8;
}

void log(char kind, int port, int value) { events.push_back({kind, port, value, R, Z80_ICount}); }

}  // namespace
}  // namespace decoded_test

using namespace decoded_test;

int Z80_RDMEM(int a) { return TestHost::read(a & 0xFFFF); }
void Z80_WRMEM(int a, int v) { TestHost::write(a & 0xFFFF, v); }

int Z80_In(int port) {
  const int v = int(next(in_state) & 0xFF);
  log('i', port, v);
  if (port == 0x7F && behaviour.port_7f_changes_registers) {
    R.PC.W = uint16_t(R.PC.W + 2);
    R.BC.W ^= 0x1111;
    R.AF.B.l ^= 0xFF;
    Z80_ICount -= 20;
  }
  return v;
}

void Z80_Out(int port, int value) {
  log('o', port, value);
  if ((port & 0xFC) == 0x10) map(unsigned(port & 3), unsigned(value));
}

int Z80_Interrupt() {
  int v = Z80_INT_NONE;
  if (behaviour.interrupt_seed != 0) {
    const uint32_t r = next(interrupt_state);
    switch (r % 8) {
      case 0: v = Z80_INT_NMI; break;
      case 1:
      case 2:
      case 3: v = 0xFF; break;
      case 4: v = int(r >> 8 & 0xFF); break;
      default: break;
    }
  }
  log('n', 0, v);
  return v;
}

// ED FE: the host puts A at HL (a write the CPU does not make) and moves on.
void Z80_Patch(Z80_RegisterSet* regs) {
  log('p', 0, 0);
  TestHost::write(regs->HL.W, regs->AF.B.h);
}
void Z80_Reti() { log('r', 0, 0); }
void Z80_Retn() { log('e', 0, 0); }

namespace {

// The state after each period.
struct Period {
  Z80_RegisterSet regs;
  int icount;
  bool operator==(const Period& o) const { return regs == o.regs && icount == o.icount; }
};

struct Outcome {
  std::vector<Period> periods;
  std::vector<Event> events;
  std::vector<uint8_t> memory;
};

using Prepare = std::function<void()>;

// Runs `periods` periods from the state `setup` makes, decoded or interpreted.
Outcome run(const Prepare& setup, int periods, bool decoded) {
  Z80_Reset();
  R.Refresh = 0;
  for (unsigned w = 0; w < 4; ++w) map(w, 2 + w);
  behaviour = {};
  setup();
  in_state = behaviour.in_seed;
  interrupt_state = behaviour.interrupt_seed;
  events.clear();
  Outcome out;
  for (int p = 0; p < periods; ++p) {
    if (decoded) {
      Z80_RunPeriod();
    } else {
      while (!Z80_RunChecked(nullptr, 0).period_ended) {}
    }
    Z80_AcceptInterrupt(Z80_Interrupt());
    out.periods.push_back({R, Z80_ICount});
  }
  out.events = std::move(events);
  out.memory.assign(memory.pages, memory.pages + sizeof memory.pages);
  return out;
}

std::string record(const Z80_RegisterSet& r, int icount) {
  char s[200];
  std::snprintf(s, sizeof s,
                "PC %04X AF %04X BC %04X DE %04X HL %04X IX %04X IY %04X SP %04X R %08X "
                "IFF %u%u IM %u halted %u budget %d",
                r.PC.W, r.AF.W, r.BC.W, r.DE.W, r.HL.W, r.IX.W, r.IY.W, r.SP.W, r.Refresh, r.IFF1,
                r.IFF2, r.IM, r.Halted, icount);
  return s;
}

// Both runs from the same state agree on everything; the first difference is reported.
void expect_same_runs(const Prepare& setup, int periods, const std::string& what) {
  const Outcome expected = run(setup, periods, false);
  const Outcome actual = run(setup, periods, true);
  for (int p = 0; p < periods; ++p) {
    const Period &e = expected.periods[p], &a = actual.periods[p];
    if (e == a) continue;
    ADD_FAILURE() << what << ": after period " << p << "\n  interpreted "
                  << record(e.regs, e.icount) << "\n  decoded     " << record(a.regs, a.icount);
    return;
  }
  for (size_t i = 0; i < std::min(expected.events.size(), actual.events.size()); ++i) {
    const Event &e = expected.events[i], &a = actual.events[i];
    if (e == a) continue;
    ADD_FAILURE() << what << ": callback " << i << "\n  interpreted " << e.kind << " " << e.port
                  << " " << e.value << " " << record(e.regs, e.icount) << "\n  decoded     "
                  << a.kind << " " << a.port << " " << a.value << " " << record(a.regs, a.icount);
    return;
  }
  EXPECT_EQ(expected.events.size(), actual.events.size()) << what;
  for (size_t i = 0; i < expected.memory.size(); ++i) {
    if (expected.memory[i] == actual.memory[i]) continue;
    ADD_FAILURE() << what << ": memory at page " << i / kPage << " offset " << std::hex << i % kPage
                  << ": " << int(expected.memory[i]) << " interpreted, " << int(actual.memory[i])
                  << " decoded";
    return;
  }
}

class DecodedRun : public ::testing::Test {
 protected:
  void SetUp() override { saved_period = Z80_IPeriod; }
  void TearDown() override {
    Z80_IPeriod = saved_period;
    Z80_Reset();
  }
  int saved_period;
};

// Puts bytes at a CPU address through the current map (ROM pages included).
void put(uint16_t at, const std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned a = (at + i) & 0xFFFF;
    memory.pages[TestHost::read_offset(a)] = bytes[i];
  }
}

std::vector<uint8_t> file(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(DecodedRun, RunsTheBenchmarkWorkloadsAsTheInterpreter) {
  for (const char* name : {WORKLOAD_BIN, EXERCISER_BIN, SELFMOD_BIN}) {
    const std::vector<uint8_t> program = file(name);
    ASSERT_GT(program.size(), 0x100u) << name;
    for (int period : {50000, 997}) {
      Z80_IPeriod = period;
      expect_same_runs(
          [&] {
            std::memset(memory.pages, 0, sizeof memory.pages);
            put(0, program);
            Z80_ICount = Z80_IPeriod;
            behaviour.interrupt_seed = 0;
          },
          period == 50000 ? 60 : 3000,
          std::string(name) + " in periods of " + std::to_string(period));
    }
  }
}

// Random bytes in all eight pages, random maps and registers, short periods, interrupts of
// every kind: every opcode and prefix, code that writes over code, jumps across windows, ports
// that switch pages under the code.
TEST_F(DecodedRun, RandomCodeRunsAsTheInterpreter) {
  const uint64_t flushes = z80core::code_cache<TestHost>.flushes;
  for (uint32_t seed = 1; seed <= 150; ++seed) {
    Z80_IPeriod = 300 + int(seed % 7) * 111;
    expect_same_runs(
        [seed] {
          uint32_t s = seed;
          for (auto& b : memory.pages) b = uint8_t(next(s));
          for (unsigned w = 0; w < 4; ++w) map(w, next(s));
          for (Z80_Word* w : {&R.AF, &R.BC, &R.DE, &R.HL, &R.IX, &R.IY, &R.SP, &R.PC, &R.AltAF,
                              &R.AltBC, &R.AltDE, &R.AltHL})
            w->W = uint16_t(next(s));
          R.IM = next(s) % 3;
          R.IFF1 = R.IFF2 = next(s) & 1;
          R.I = next(s) & 0xFF;
          R.Refresh = next(s);
          Z80_ICount = int(next(s) % unsigned(Z80_IPeriod)) + 1;
          behaviour.in_seed = seed;
          behaviour.interrupt_seed = seed;
          behaviour.port_7f_changes_registers = seed % 2 == 0;
        },
        120, "seed " + std::to_string(seed));
    if (HasFailure()) return;
  }
  // So much random code fills the cache: it was emptied and filled again.
  EXPECT_GT(z80core::code_cache<TestHost>.flushes, flushes);
}

struct Program {
  const char* name;
  std::function<void()> setup;
};

// A program run decoded and interpreted alike in periods of `period` T-states, `periods` of
// them, from a clean memory with its code at 8000h.
void expect_program_runs_alike(const Program& p, int period, int periods) {
  Z80_IPeriod = period;
  expect_same_runs(
      [&] {
        std::memset(memory.pages, 0, sizeof memory.pages);
        R.PC.W = 0x8000;
        R.SP.W = 0xF000;
        p.setup();
        Z80_ICount = Z80_IPeriod;
      },
      periods, std::string(p.name) + " in periods of " + std::to_string(period));
}

// Code at 8000h (window 2, RAM page 4) unless a program says otherwise; each ends in a HALT.
TEST_F(DecodedRun, CodeThatChangesItselfOrItsMapRunsAsItIsNow) {
  const Program programs[] = {
      {"an LDIR that copies over its own opcode",
       [] {
         put(0x8000, {0x21, 0x00, 0x90,  // LD HL,9000h
                      0x11, 0x09, 0x80,  // LD DE,8009h: the LDIR
                      0x01, 0x04, 0x00,  // LD BC,4
                      0xED, 0xB0,        // LDIR: its ED becomes 3E, LD A,B0h
                      0x76});
         put(0x9000, {0x3E, 0x42, 0x00, 0x00});
       }},
      {"a store into the operand of the next instruction",
       [] {
         put(0x8000, {0x3E, 0x07, 0x32, 0x06, 0x80, 0x06, 0x00, 0x76});
       }},
      {"a store into the next instruction through another window on the same page",
       [] {
         map(1, 4);  // 4000h-7FFFh shows the page of 8000h-BFFFh too
         put(0x8000, {0x3E, 0x3C, 0x32, 0x05, 0x40, 0x00, 0x76});  // LD (4005h),A: 8005h too
       }},
      {"a store into a ROM window, which the code reads on unchanged",
       [] {
         map(1, 1);
         put(0x4000, {0x3E, 0x3C, 0x32, 0x05, 0x40, 0x00, 0x76});
         R.PC.W = 0x4000;
       }},
      {"an OUT that maps another page under the code",
       [] {
         map(1, 5);
         put(0x4000, {0x3E, 0x06, 0xD3, 0x11, 0x06, 0x44, 0x76});  // OUT (11h),A: page 6
         map(1, 6);
         put(0x4004, {0x06, 0x66, 0x76});
         map(1, 5);
         R.PC.W = 0x4000;
       }},
      {"instructions across the ends of windows",
       [] {
         map(1, 6);
         map(2, 3);
         put(0x7FFE, {0x21, 0x34});              // LD HL,1234h, its last byte in another page
         put(0x8000, {0x12, 0xC3, 0xFF, 0xFF});  // then JP FFFFh
         put(0xFFFF, {0xDD});                    // DD at FFFF, 21 at 0000: LD IX,nn
         map(0, 2);
         put(0x0000, {0x21, 0x78, 0x56, 0x76});
         R.PC.W = 0x7FFE;
       }},
      {"ED FE, whose hook writes the code after it, run before",
       [] {
         put(0x8000, {0x21, 0x0C, 0x80,  // LD HL,800Ch
                      0x3E, 0x3C,        // LD A,3Ch: INC A
                      0x18, 0x03,        // JR 800Ah
                      0x3E, 0x04,        // 8007: LD A,04h: INC B, the second time round
                      0x00,              // NOP
                      0xED, 0xFE,        // 800A: the hook puts A at 800Ch
                      0x00,              // 800C: INC A, then INC B
                      0xFE, 0x3D,        // CP 3Dh
                      0x28, 0xF6,        // JR Z,8007h
                      0x76});
       }},
      {"a port whose callback changes PC, registers and the budget",
       [] {
         put(0x8000, {0xDB, 0x7F, 0x00, 0x00, 0x04, 0x76});  // IN A,(7Fh) skips two NOPs
         behaviour.port_7f_changes_registers = true;
       }},
      {"a loop that rewrites its own jump each time round",
       [] {
         // 8000: INC A; LD (8005h),A, the displacement of the DJNZ after it
         put(0x8000, {0x3C, 0x32, 0x05, 0x80, 0x10, 0xFA, 0x3E, 0x00, 0x76});
         R.BC.W = 0x0800;
       }},
  };
  for (const Program& p : programs)
    for (int period : {50000, 7}) expect_program_runs_alike(p, period, period == 7 ? 40 : 2);
}

// Code that rewrites parts of instructions it runs again, as games patch their inner loops: the
// decoded run updates the instruction in place where the write leaves its shape (a new
// immediate, address, displacement or target; an opcode of the same length and flow), and
// ends the block where it does not. Each loop runs several times, so a stale copy would show.
// Code at 8000h; each program ends in a HALT.
// clang-format off
const Program kPatchedPrograms[] = {
    {"an immediate patched each time round",  // LD (imm+1),A before ADD A,imm
     [] { put(0x8000, {0x06, 0x10, 0x16, 0x00, 0x78, 0x32, 0x0A, 0x80, 0x7A, 0xC6, 0x00, 0x57,
                       0x10, 0xF6, 0x76}); }},
    {"a jump whose target is patched to one of two places in turn (the same first)",
     [] {
       put(0x8000, {0x06, 0x08, 0x3E, 0x10, 0x32, 0x0A, 0x80, 0xEE, 0x30, 0xC3, 0x10, 0x80});
       put(0x8010, {0x0C, 0x10, 0xF1, 0x76});  // INC C; DJNZ
       put(0x8020, {0x14, 0x10, 0xE1, 0x76});  // INC D; DJNZ
     }},
    {"a call whose target is patched",
     [] {
       put(0x8000, {0x06, 0x08, 0x3E, 0x20, 0x32, 0x0B, 0x80, 0xEE, 0x10, 0x00, 0xCD, 0x20, 0x80,
                    0x10, 0xF5, 0x76});
       put(0x8020, {0x0C, 0xC9});  // INC C; RET
       put(0x8030, {0x14, 0xC9});  // INC D; RET
     }},
    {"an opcode patched to another of its shape, the next instruction (INC C, INC E)",
     [] { put(0x8000, {0x06, 0x10, 0x21, 0x09, 0x80, 0x7E, 0xEE, 0x10, 0x77, 0x0C, 0x10, 0xF9,
                       0x76}); }},
    {"a condition patched (JP Z and JP NZ in turn)",
     [] { put(0x8000, {0x06, 0x06, 0x21, 0x0A, 0x80, 0x7E, 0xEE, 0x08, 0x77, 0xAF, 0xCA, 0x10,
                       0x80, 0x0C, 0x18, 0x01, 0x14, 0x10, 0xF2, 0x76}); }},
    {"an opcode patched into one whose operand is an opcode (LD A,7 and RLC A in turn)",
     [] { put(0x8000, {0x06, 0x04, 0x21, 0x0A, 0x80, 0x7E, 0xEE, 0xF5, 0x77, 0x00, 0x3E, 0x07,
                       0x10, 0xF7, 0x76}); }},
    {"an opcode patched into one of another length (LD C,3Ch into NOP, INC A)",
     [] { put(0x8000, {0x06, 0x04, 0x21, 0x08, 0x80, 0x36, 0x00, 0x00, 0x0E, 0x3C, 0x10, 0xF6,
                       0x76}); }},
    {"a store into its own address, after it was fetched",  // LD (8005h),A at 8004h
     [] { put(0x8000, {0x06, 0x03, 0x3E, 0x00, 0x32, 0x05, 0x80, 0x10, 0xF9, 0x76}); }},
    {"a call whose push overwrites its own target",  // SP just past the CALL
     [] {
       put(0x8000, {0x31, 0x06, 0x80, 0xCD, 0x00, 0x90, 0x04, 0x78, 0xFE, 0x03, 0x38, 0xF4,
                    0x76});
       put(0x9000, {0x0C, 0xC9});
     }},
    {"the byte after an ignored prefix patched (DD NOP into INC IX)",
     [] { put(0x8000, {0x06, 0x02, 0x3E, 0x23, 0x32, 0x0A, 0x80, 0x00, 0x00, 0xDD, 0x00, 0x10,
                       0xF5, 0x76}); }},
    {"the displacement and the operation of a DD CB instruction patched (SET and RES)",
     [] { put(0x8000, {0xDD, 0x21, 0x00, 0x90, 0x06, 0x04, 0x78, 0x32, 0x14, 0x80, 0x3A, 0x15,
                       0x80, 0xEE, 0x40, 0x32, 0x15, 0x80, 0xDD, 0xCB, 0x00, 0xC6, 0xDD, 0x7E,
                       0x00, 0x10, 0xEB, 0x76}); }},
    {"the operation of a DD CB instruction patched between a test and a set (BIT 0 and SET 0)",
     [] { put(0x8000, {0xDD, 0x21, 0x00, 0x90, 0x06, 0x04, 0x3A, 0x11, 0x80, 0xEE, 0x80, 0x32,
                       0x11, 0x80, 0xDD, 0xCB, 0x00, 0x46, 0xDD, 0x7E, 0x00, 0x10, 0xEF,
                       0x76}); }},
    {"an LDIR that copies over the operand of an instruction after it",
     [] {
       put(0x8000, {0x21, 0x00, 0x90, 0x11, 0x0D, 0x80, 0x01, 0x02, 0x00, 0xED, 0xB0, 0x00,
                    0x21, 0x00, 0x00, 0x76});
       put(0x9000, {0x34, 0x12});
     }},
};
// clang-format on

TEST_F(DecodedRun, PatchedInstructionsRunAsTheInterpreter) {
  for (const Program& p : kPatchedPrograms)
    for (int period : {50000, 7, 23})
      expect_program_runs_alike(p, period, period == 50000 ? 2 : 200);
}

// The same programs where no operand was rewritten before: their instructions are decoded
// with copies of their operands, and the first write into one must reach the next run of it.
TEST_F(DecodedRun, PatchedCopiedOperandsRunAsTheInterpreter) {
  auto& rewritten = z80core::code_cache<TestHost>.operands_rewritten;
  for (const Program& p : kPatchedPrograms)
    for (int period : {50000, 7}) {
      std::memset(rewritten, 0, sizeof rewritten);
      expect_program_runs_alike(p, period, period == 50000 ? 2 : 200);
    }
}

// A loop that patches an immediate and a jump target every time round keeps its blocks: they
// are decoded once, not again after every write.
TEST_F(DecodedRun, PatchedCodeIsNotDecodedAgain) {
  auto& cache = z80core::code_cache<TestHost>;
  Z80_IPeriod = 50000;
  for (const Program& p : {kPatchedPrograms[0], kPatchedPrograms[1]}) {
    Z80_Reset();
    for (unsigned w = 0; w < 4; ++w) map(w, 2 + w);
    std::memset(memory.pages, 0, sizeof memory.pages);
    p.setup();
    R.PC.W = 0x8000;
    R.SP.W = 0xF000;
    Z80_ICount = Z80_IPeriod;
    const uint64_t flushes = cache.flushes;
    const uint32_t blocks = cache.blocks_used;
    Z80_RunPeriod();
    ASSERT_EQ(cache.flushes, flushes) << p.name;
    EXPECT_LE(cache.blocks_used - blocks, 4u) << p.name;
    EXPECT_EQ(R.Halted, 1u) << p.name;
  }
}

// Code decoded while every fetch cost one wait state more is run at the new cost once the
// wait states change back.
TEST_F(DecodedRun, NewWaitStatesReachDecodedCode) {
  const Prepare setup = [] {
    std::memset(memory.pages, 0, sizeof memory.pages);
    put(0x8000, {0x06, 0x10, 0x3C, 0x10, 0xFD, 0x18, 0xF9});  // LD B,16; INC A; DJNZ; JR
    R.PC.W = 0x8000;
    Z80_ICount = Z80_IPeriod;
  };
  Z80_SetWaitStates(1);
  run(setup, 3, true);
  Z80_SetWaitStates(-1);
  expect_same_runs(setup, 3, "after the wait states changed");
}

}  // namespace
