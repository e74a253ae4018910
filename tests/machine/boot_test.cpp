// boot_test.cpp: each model cold-starts from a tiny ROM made here and runs its code on the
// real core: RAM writes, ROM (and TI-86 RAM) paging, the display, and the timer interrupt.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/z80.h"
#include "display/display.h"
#include "machine/hardware.h"
#include "machine/keypad.h"
#include "shell/session.h"
#include "shell/startup.h"
#include "tests/lib/tempdir.h"

namespace {

constexpr unsigned BOOT = 0x0100;
constexpr uint8_t HALT = 0x76;
constexpr uint8_t PAGE_MARK = 0xA5;  // the first byte of the page the code switches in

// Interrupt handler at 0038h (IM 1): counts in RAM at 8010h.
const std::vector<uint8_t> kHandler = {
    0xF5,              // PUSH AF
    0x3A, 0x10, 0x80,  // LD A,(8010h)
    0x3C,              // INC A
    0x32, 0x10, 0x80,  // LD (8010h),A
    0xF1,              // POP AF
    0xFB,              // EI
    0xC9,              // RET
};

// The common end: clear the counter, take interrupts, and wait for them.
const std::vector<uint8_t> kIdle = {
    0xAF,              // XOR A
    0x32, 0x10, 0x80,  // LD (8010h),A
    0xED, 0x56,        // IM 1
    0xFB,              // EI
    0x76,              // HALT
    0x18, 0xFD,        // JR -3 (back to HALT)
};
constexpr unsigned kIdleHalt = 7;  // where the HALT stands in kIdle

struct Boot {
  uint8_t calc;
  unsigned page;  // ROM page the code switches in at 4000h
  std::vector<uint8_t> code;
  unsigned ram_42;    // RAM offset the code stores 42h at
  unsigned ram_mark;  // RAM offset the code copies the page mark to
};

// clang-format off
const Boot kBoots[] = {
    {82, 5,
     {0x3E, 0x16, 0xD3, 0x04,  // the boot entry: LD A,16h; OUT (4),A
      0x31, 0x00, 0x00,        // LD SP,0
      0x3E, 0x42, 0x32, 0x00, 0x80,  // LD A,42h; LD (8000h),A
      0x3E, 0x05, 0xD3, 0x02,        // ROM page 5
      0x3A, 0x00, 0x40, 0x32, 0x01, 0x80,  // LD A,(4000h); LD (8001h),A
      0x3E, 0x01, 0xD3, 0x10, 0x3E, 0x80, 0xD3, 0x10, 0x3E, 0x20, 0xD3, 0x10,  // LCD 8-bit, 0,0
      0x3E, 0xAA, 0xD3, 0x11},  // VidRAM[0] = AAh
     0, 1},
    {83, 13,
     {0x3E, 0x16, 0xD3, 0x04, 0x31, 0x00, 0x00, 0x3E, 0x42, 0x32, 0x00, 0x80,
      0x3E, 0x10, 0xD3, 0x00,  // page bit 3 through the link port
      0x3E, 0x05, 0xD3, 0x02,  // ROM page 8 + 5
      0x3A, 0x00, 0x40, 0x32, 0x01, 0x80,
      0x3E, 0x01, 0xD3, 0x10, 0x3E, 0x80, 0xD3, 0x10, 0x3E, 0x20, 0xD3, 0x10,
      0x3E, 0xAA, 0xD3, 0x11},
     0, 1},
    {85, 6,
     {0x3E, 0x16, 0xD3, 0x04, 0x31, 0x00, 0x00, 0x3E, 0x42, 0x32, 0x00, 0x80,
      0x3E, 0x06, 0xD3, 0x05,  // ROM page 6
      0x3A, 0x00, 0x40, 0x32, 0x01, 0x80,
      0x3E, 0x3C, 0xD3, 0x00,  // screen at FC00h
      0x3E, 0xAA, 0x32, 0x00, 0xFC},
     0, 1},
    {86, 13,
     {0x3E, 0x56, 0xD3, 0x04,  // the TI-86 boot entry: LD A,56h
      0x31, 0x00, 0x00,
      0x3E, 0x41, 0xD3, 0x06,  // RAM page 1 at 8000h
      0x3E, 0x42, 0x32, 0x00, 0x80,
      0x3E, 0x0D, 0xD3, 0x05,  // ROM page 13 at 4000h
      0x3A, 0x00, 0x40, 0x32, 0x01, 0xC0,  // to C001h: RAM page 0
      0x3E, 0x3C, 0xD3, 0x00, 0x3E, 0xAA, 0x32, 0x00, 0xFC},
     0x4000, 1},
};
// clang-format on

TEST(Boot, EachModelRunsItsRom) {
  for (const Boot& b : kBoots) {
    SCOPED_TRACE("TI-" + std::to_string(b.calc));
    TempDir dir;
    std::vector<uint8_t> rom(b.calc == 82 || b.calc == 85 ? 0x20000 : 0x40000, HALT);
    std::copy(kHandler.begin(), kHandler.end(), rom.begin() + 0x38);
    std::copy(b.code.begin(), b.code.end(), rom.begin() + BOOT);
    std::copy(kIdle.begin(), kIdle.end(), rom.begin() + BOOT + static_cast<long>(b.code.size()));
    rom[b.page * MEM_PAGE_BYTES] = PAGE_MARK;
    const std::string rom_name = dir / "ti.rom";
    write_file(rom_name, rom);

    Z80_Reset();
    SetCalc(b.calc);
    ResetHardware();
    keypad_release_all();
    InitRAM = 0;
    SpeedPercent = 0;
    LoadMEM(rom_name.c_str(), (dir / "image").c_str());
    InitDisplay();
    ASSERT_EQ(R.PC.D, BOOT) << "cold start at the boot entry";

    constexpr int PERIODS = 6;
    for (int i = 0; i < PERIODS; ++i) Z80_Execute();

    EXPECT_EQ(RAM[b.ram_42], 0x42);
    EXPECT_EQ(RAM[b.ram_mark], PAGE_MARK) << "the code read the switched-in ROM page";
    EXPECT_EQ(Sector1_Page, b.page);
    if (b.calc == 82 || b.calc == 83) {
      EXPECT_EQ(VidRAM[0], 0xAA);
      EXPECT_EQ(VidY, 0);
      EXPECT_EQ(VidX, 1);
    } else {
      EXPECT_EQ(VidOffset, 0x3C);
      EXPECT_EQ(Z80_RDMEM(0xFC00), 0xAA) << "display memory at FC00h";
    }
    // The first period ends at the HALT with interrupts on; every period's end takes the
    // service's request as RST 38h. Five have run the handler, the sixth has just been taken.
    EXPECT_EQ(Z80_RDMEM(0x8010), PERIODS - 1) << "timer interrupts counted";
    EXPECT_EQ(R.PC.D, 0x38u);
    ASSERT_EQ(R.SP.D, 0xFFFEu);
    const unsigned after_halt = BOOT + static_cast<unsigned>(b.code.size()) + kIdleHalt + 1;
    EXPECT_EQ(Z80_RDMEM(0xFFFE) | (Z80_RDMEM(0xFFFF) << 8), after_halt) << "return address";
  }
}

}  // namespace
