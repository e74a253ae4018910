// core_test.h: a flat 64 KB machine around the Z80 core, and the table runner its tests share.
//
// The host callbacks log every memory and port access, answer port p with p XOR 0xA5 and
// fail the test on an address or port out of range. A Case is one row of an instruction
// table: the bytes, the registers and memory before, what changes, T-states and refresh.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/z80.h"

namespace core_test {

// --- the host ------------------------------------------------------------------------------

struct Access {
  char kind;  // 'r' read, 'w' write, 'i' port in, 'o' port out
  int address;
  int value;
};

extern std::array<uint8_t, 0x10000> memory;
extern std::vector<Access> accesses;
extern int interrupt_value;  // what Z80_Interrupt returns
extern int interrupt_calls;
extern int stop_at_interrupt;  // clear Z80_Running on this call (0: never)
extern int patch_calls, reti_calls, retn_calls;
extern Z80_RegisterSet at_return_hook;  // R as Z80_Reti or Z80_Retn last saw it
extern Z80_RegisterSet* patch_record;
// Called by every memory and port callback after it is logged (null: nothing); a test may
// change R, Z80_ICount or Z80_Running from it, as a host may.
extern void (*on_access)(const Access&);

constexpr uint8_t port_value(int port) { return uint8_t(port ^ 0xA5); }

std::vector<Access> accesses_of(char kind);

// --- registers by name ---------------------------------------------------------------------

// clang-format off
enum Reg {
  A, F, B, C, D, E, H, L, IXH, IXL, IYH, IYL,
  AF, BC, DE, HL, IX, IY, SP, PC, AF_, BC_, DE_, HL_,
  IFF1, IFF2, IM, I, HALTED, REFRESH, RLOADED,
};
// clang-format on
using Regs = std::vector<std::pair<Reg, unsigned>>;
using Bytes = std::vector<std::pair<unsigned, uint8_t>>;
using Ports = std::vector<std::pair<int, int>>;

void put(Z80_RegisterSet& r, Reg reg, unsigned v);
unsigned get(const Z80_RegisterSet& r, Reg reg);

// The words of two records that differ, by name; empty when they are equal.
std::string differences(const Z80_RegisterSet& expected, const Z80_RegisterSet& actual);

// --- running -------------------------------------------------------------------------------

constexpr uint16_t kCodeAt = 0x0100;

// A state in which every register holds a different value; HL, IX, IY and SP point at
// data well away from the code.
Z80_RegisterSet sample_state();

// Puts code at `at` and, for the code at kCodeAt, PC on it.
void load(uint16_t at, const std::vector<uint8_t>& code);
void place(const std::vector<uint8_t>& code);

// Runs exactly one pass of the run loop (one instruction) and returns the T-states charged.
int step();

struct Case {
  const char* name;
  std::vector<uint8_t> code;  // placed at PC (kCodeAt unless `before` sets PC)
  Regs before;                // on top of a reset record with Refresh 0
  Regs after;                 // every register not named must be unchanged; PC defaults to
                              // the end of the code, REFRESH to before + refresh
  int tstates;
  int refresh;
  Bytes memory_before = {};
  Bytes written = {};  // every address written, with its final value; no other write allowed
  Ports out = {};      // every Z80_Out call, in order
  int steps = 1;
};

void run_case(const Case& c);
void run_cases(const std::vector<Case>& cases);

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override;
};

}  // namespace core_test
