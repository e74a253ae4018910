// state_test.cpp: reset, the register record, the flag tables and the register dump.
#include "tests/core/core_test.h"

using namespace core_test;

namespace {

using CpuState = CoreTest;

TEST_F(CpuState, ResetClearsTheRecordAndSetsTheStack) {
  R = sample_state();
  R.IFF1 = R.IFF2 = R.Halted = 1;
  R.IM = 2;
  R.RefreshLoaded = 0x80;
  Z80_ICount = -7;
  Z80_Reset();
  EXPECT_EQ(Z80_GetPC(), 0u);
  EXPECT_EQ(R.SP.D, 0xF000u);
  for (const Z80_Word* w :
       {&R.AF, &R.BC, &R.DE, &R.HL, &R.IX, &R.IY, &R.PC, &R.AltAF, &R.AltBC, &R.AltDE, &R.AltHL})
    EXPECT_EQ(w->D, 0u);
  EXPECT_EQ(R.IFF1 | R.IFF2 | R.Halted | R.IM | R.I | R.RefreshLoaded, 0u);
  EXPECT_EQ(Z80_ICount, Z80_IPeriod);
}

TEST_F(CpuState, RegistersRoundTripThroughGetAndSet) {
  R = sample_state();
  R.Refresh = 0x12345;
  R.RefreshLoaded = 0x80;
  Z80_RegisterSet saved;
  Z80_GetRegs(&saved);
  Z80_SetRegs(&saved);
  Z80_RegisterSet again;
  Z80_GetRegs(&again);
  EXPECT_EQ(differences(saved, again), "");
  EXPECT_EQ(again.Refresh, 0x12345u);
  EXPECT_EQ(again.RefreshLoaded, 0x80u);
}

// What the flag tables, the DAA table and the register halves give, seen through the
// instructions that use them: OR A takes S, Z and P from ZSPTable, LD A,I its S and Z from
// ZSTable, DAA its whole AF from DAATable; B and C are the halves of BC wherever they go.
TEST_F(CpuState, TablesAndHalvesAsTheInstructionsSeeThem) {
  run_cases({
      {"OR A of 00: zero, even parity", {0xB7}, {{A, 0x00}, {F, 0xFF}}, {{F, 0x44}}, 4, 1},
      {"OR A of 03: even parity", {0xB7}, {{A, 0x03}}, {{F, 0x04}}, 4, 1},
      {"OR A of 01: odd parity", {0xB7}, {{A, 0x01}, {F, 0xFF}}, {{F, 0x00}}, 4, 1},
      {"OR A of 80: sign, odd parity", {0xB7}, {{A, 0x80}}, {{F, 0x80}}, 4, 1},
      {"OR A of FF: sign, even parity", {0xB7}, {{A, 0xFF}}, {{F, 0x84}}, 4, 1},
      {"LD A,I of 00: zero", {0xED, 0x57}, {{I, 0x00}, {F, 0x00}}, {{A, 0x00}, {F, 0x40}}, 9, 2},
      {"LD A,I of 80: sign", {0xED, 0x57}, {{I, 0x80}, {F, 0x01}}, {{A, 0x80}, {F, 0x81}}, 9, 2},
      {"LD A,I of 7F: neither", {0xED, 0x57}, {{I, 0x7F}}, {{A, 0x7F}, {F, 0x00}}, 9, 2},
      {"DAA of 9A", {0x27}, {{A, 0x9A}, {F, 0x00}}, {{A, 0x00}, {F, 0x55}}, 4, 1},
      {"DAA of 0F after a subtraction",
       {0x27},
       {{A, 0x0F}, {F, 0x02}},
       {{A, 0x09}, {F, 0x0E}},
       4,
       1},
      {"DAA of 99 with a carry", {0x27}, {{A, 0x99}, {F, 0x01}}, {{A, 0xF9}, {F, 0xAD}}, 4, 1},
      {"DAA of 00 with C, H and N", {0x27}, {{A, 0x00}, {F, 0x13}}, {{A, 0x9A}, {F, 0x9F}}, 4, 1},
      {"LD BC,1234h then LD A,B: B is the high half",
       {0x01, 0x34, 0x12, 0x78},
       {},
       {{BC, 0x1234}, {A, 0x12}},
       14,
       2,
       {},
       {},
       {},
       2},
      {"PUSH BC of B 12, C 34: C is the low byte, stored first",
       {0xC5},
       {{B, 0x12}, {C, 0x34}},
       {{SP, 0xEFFE}},
       11,
       1,
       {},
       {{0xEFFE, 0x34}, {0xEFFF, 0x12}}},
  });
}

TEST_F(CpuState, RegisterDumpText) {
  R.AF.W = 0x12AB;
  R.BC.W = 0x0001;
  R.DE.W = 0xFFFF;
  R.HL.W = 0x8000;
  R.PC.W = 0x0100;
  R.SP.W = 0xFFFF;
  R.IX.W = 0x00FF;
  R.IY.W = 0xFF00;
  R.AltAF.W = 0x1111;
  R.AltBC.W = 0x2222;
  R.AltDE.W = 0x3333;
  R.AltHL.W = 0x4444;
  for (int i = 0; i < 0x14; ++i) memory[i] = uint8_t(0xA0 + i);
  memory[0xFFFF] = 0x5E;
  accesses.clear();
  testing::internal::CaptureStdout();
  Z80_RegisterDump();
  std::string text = testing::internal::GetCapturedStdout();
  EXPECT_EQ(text,
            "AF :12AB BC :0001 DE :FFFF HL :8000 PC :0100 SP :FFFF IX :00FF IY :FF00\n"
            "AF':1111 BC':2222 DE':3333 HL':4444\n"
            "STACK: A05E A2A1 A4A3 A6A5 A8A7 AAA9 ACAB AEAD B0AF B2B1 \n");
  // The first word wraps from FFFF to 0000; the last comes from 0011 and 0012.
  std::vector<int> reads;
  for (const Access& a : accesses_of('r')) reads.push_back(a.address);
  ASSERT_EQ(reads.size(), 20u);
  EXPECT_EQ(reads[0], 0xFFFF);
  EXPECT_EQ(reads[1], 0x0000);
  EXPECT_EQ(reads[18], 0x0011);
  EXPECT_EQ(reads[19], 0x0012);
}

}  // namespace
