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

// The 8-bit registers are the bytes of their pair word, high register in the second byte.
TEST_F(CpuState, HalvesSitInsideTheirPairs) {
  R.AF.W = 0x1234;
  EXPECT_EQ(R.AF.B.h, 0x12);
  EXPECT_EQ(R.AF.B.l, 0x34);
  R.IX.B.h = 0xAB;
  R.IX.B.l = 0xCD;
  EXPECT_EQ(R.IX.D, 0xABCDu);
}

TEST_F(CpuState, FlagTables) {
  EXPECT_EQ(ZSTable[0x00], 0x40);
  EXPECT_EQ(ZSTable[0x80], 0x80);
  EXPECT_EQ(ZSTable[0x7F], 0x00);
  EXPECT_EQ(ZSPTable[0x00], 0x44);
  EXPECT_EQ(ZSPTable[0x03], 0x04);
  EXPECT_EQ(ZSPTable[0x01], 0x00);
  EXPECT_EQ(ZSPTable[0xFF], 0x84);
  EXPECT_EQ(ZSPTable[0x80], 0x80);
}

TEST_F(CpuState, DaaTableExamples) {
  EXPECT_EQ(DAATable[0x09A], 0x0055);  // 9A, no flags
  EXPECT_EQ(DAATable[0x40F], 0x090E);  // 0F with N
  EXPECT_EQ(DAATable[0x199], 0xF9AD);  // 99 with C
  EXPECT_EQ(DAATable[0x700], 0x9A9F);  // 00 with C, H and N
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
