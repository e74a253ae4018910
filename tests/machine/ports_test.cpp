// ports_test.cpp: port decoding, the status port, paging, power and contrast bytes, and the
// TI-82/83 LCD controller, as sequences of port accesses with the state they leave.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/z80.h"
#include "machine/hardware.h"
#include "machine/keypad.h"
#include "machine/link.h"
#include "model.h"

namespace {

// One action of a sequence. An IN step is also an assertion, and it can change the machine:
// reading the LCD data port moves the cursor, so its place among the other steps matters.
struct Step {
  enum Kind { OUT, IN, PRESS, POKE } kind;
  int a, b;  // OUT port value; IN port expected; PRESS key; POKE VidRAM index value
};
Step out(int port, int v) { return {Step::OUT, port, v}; }
Step in(int port, int expected) { return {Step::IN, port, expected}; }
Step press(int key) { return {Step::PRESS, key, 0}; }
Step poke(int index, int v) { return {Step::POKE, index, v}; }

// Holds the address of a machine variable, not its value, because the table is built before a test
// runs; the byte is read through the pointer once the steps are done.
struct Check {
  const uint8_t* state;
  const char* what;
  int expected;
};
// Takes the address of the variable and keeps its source text for the failure message, so
// IS(VidRAM[12], 0x55) reports itself as "VidRAM[12]". The argument has to be a uint8_t that
// outlives the table, such as a global or an element of a global array.
#define IS(var, value) \
  Check { &(var), #var, value }

// A case starts from power-on, runs its steps in order and then compares the state in checks.
// Either list may do the whole job: the cases for unassigned ports have only IN steps and an empty
// checks list.
struct PortCase {
  const char* name;
  uint8_t calc;
  std::vector<Step> steps;
  std::vector<Check> checks;
};

// LCD set-up: 8-bit words, row increment, row 0, column 0.
const std::vector<Step> kLcd8Down = {out(0x10, 0x01), out(0x10, 0x05), out(0x10, 0x80),
                                     out(0x10, 0x20)};

// The first list is taken by value and extended, so a shared prefix such as kLcd8Down stays as it
// is for the next case. Calls nest: the read-lag case joins the set-up, its data writes and then
// its reads.
std::vector<Step> join(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// clang-format off
const PortCase kPorts[] = {
    // --- decoding and unassigned ports ---
    {"TI-82 unassigned ports read 0x08", 82,
     {in(4, 0x08), in(5, 0x08), in(6, 0x08), in(7, 0x08), in(0x10, 0x08), in(0x12, 0x08),
      in(0x17, 0x08)},
     {}},
    {"TI-86 unassigned ports read 0x78", 86, {in(0, 0x78), in(2, 0x78), in(0x25, 0x78)}, {}},
    {"TI-85 ports 0, 2 and 4 read 0x78", 85, {in(0, 0x78), in(2, 0x78), in(4, 0x78)}, {}},
    {"TI-83 port 0x18 is the LCD command port", 83, {out(0x18, 0x05), out(0xB8, 0x93)},
     {IS(VidDir, 5), IS(VidY, 19)}},
    {"TI-83 port 0x08 is the link port with page bit 3", 83, {out(0x08, 0x10), out(2, 5)},
     {IS(Sector1_Page, 13)}},
    {"TI-85 port 0x10 is the screen base port", 85, {out(0x10, 0x34), in(0, 0x78)},
     {IS(VidOffset, 0x34)}},
    {"TI-85 port 0x11 is the keypad port", 85, {out(0x11, 0xFE)}, {IS(KeypadMask, 0xFE)}},
    {"TI-86 writes to unassigned ports change nothing", 86,
     {out(0x20, 0xFF), out(0x23, 0xFF), out(0x27, 0xFF)},
     {IS(ONmask, 0), IS(LCDon, 8), IS(VidOffset, 0x3C)}},

    // --- status port 3 ---
    {"status with ON up at power-on", 83, {in(3, 0x08)}, {}},
    {"status: ON held, ON and LCD interrupts enabled", 83,
     {out(3, 0x0B), press(KEY_BACKSLASH), in(3, 0x03)},
     {IS(ONmask, 1), IS(LCDmask, 2), IS(LCDon, 8)}},
    {"status: ON held, all off", 85, {out(3, 0x00), press(KEY_BACKSLASH), in(3, 0x00)}, {}},
    {"status: LCD interrupt shows only while the LCD is on", 86,
     {out(3, 0x02), in(3, 0x08), out(3, 0x0A), in(3, 0x0A), out(3, 0xF5), in(3, 0x08)},
     {IS(ONmask, 1), IS(LCDmask, 0), IS(LCDon, 0)}},

    // --- paging and power ---
    {"TI-83 port 2 shows page bits 0-2 only", 83, {out(0, 0x10), out(2, 0x05), in(2, 0x8D)},
     {IS(Sector1_Page, 13)}},
    {"TI-82 port 2 reads page OR 0x88", 82, {out(2, 0xFE), in(2, 0x8E)}, {IS(Sector1_Page, 6)}},
    {"TI-85 port 5 keeps bits 0-2", 85, {out(5, 0xFF), in(5, 0x07)}, {IS(Sector1_Page, 7)}},
    {"TI-85 port 6 is power", 85, {out(6, 0xFF), in(6, 0xC1)}, {IS(PowerReg, 0xC1)}},
    {"TI-85 port 4 is unassigned", 85, {out(4, 0xFF), in(4, 0x78)}, {IS(PowerReg, 0)}},
    {"TI-86 port 4 is power", 86, {out(4, 0x3F), in(4, 0x01)}, {IS(PowerReg, 0x01)}},
    {"TI-86 port 5 reads type and page", 86, {out(5, 0x4A), in(5, 0x4A)},
     {IS(Sector1_Page, 10), IS(Sector1_Type, 0x40)}},
    {"TI-86 port 6 = 0xFF", 86, {out(6, 0xFF), in(6, 0x4F)},
     {IS(Sector2_Page, 15), IS(Sector2_Type, 0x40)}},
    {"TI-85/86 port 2 is the contrast byte", 86, {out(2, 0xE7)}, {IS(Contrast, 0xE7)}},
    {"TI-82 ports 4 to 7 are ignored", 82, {out(4, 0xFF), out(5, 0x41), out(6, 0x41)},
     {IS(PowerReg, 0), IS(Sector1_Page, 0)}},

    // --- keypad and link ---
    {"port 1 keeps the mask and reads the keypad", 83, {out(1, 0xFE), press(KEY_DOWN), in(1, 0xFE)},
     {IS(KeypadMask, 0xFE)}},
    {"TI-82 link lines are bits 2 and 3 of port 0", 82, {out(0, 0x0C)}, {IS(LinkReg, 3)}},
    {"TI-83 link lines are bits 0 and 1 of port 0", 83, {out(0, 0x02)}, {IS(LinkReg, 2)}},
    {"TI-85 link lines are bits 2 and 3 of port 7", 85, {out(7, 0x04)}, {IS(LinkReg, 1)}},

    // --- LCD commands ---
    {"LCD command ranges", 82,
     {out(0x10, 0x07), out(0x10, 0x30), out(0x10, 0x7F), out(0x10, 0xBF), out(0x10, 0xFF)},
     {IS(VidDir, 7), IS(VidX, 16), IS(VidScroll, 63), IS(VidY, 63), IS(Contrast, 39)}},
    {"LCD command range starts", 83,
     {out(0x10, 0x01), out(0x10, 0x04), out(0x10, 0x3F), out(0x10, 0x40), out(0x10, 0x80),
      out(0x10, 0xD8)},
     {IS(VidMode, 1), IS(VidDir, 4), IS(VidX, 0), IS(VidScroll, 0), IS(VidY, 0),
      IS(Contrast, 0)}},

    // --- LCD data, 8-bit words ---
    {"8-bit writes step down a column", 82, join(kLcd8Down, {out(0x11, 0xAA), out(0x11, 0x55)}),
     {IS(VidRAM[0], 0xAA), IS(VidRAM[12], 0x55), IS(VidY, 2), IS(VidX, 0)}},
    {"8-bit reads lag one step behind the cursor", 82,
     join(join(kLcd8Down, {poke(63 * 12, 0x3C), out(0x11, 0xAA), out(0x11, 0x55)}),
          {out(0x10, 0x80), out(0x10, 0x20), in(0x11, 0x3C), in(0x11, 0xAA), in(0x11, 0x55)}),
     {IS(VidY, 3)}},
    {"a write between reads stores at the cursor", 83,
     join(kLcd8Down, {out(0x11, 0x11), in(0x11, 0x11), out(0x11, 0x22)}),
     {IS(VidRAM[0], 0x11), IS(VidRAM[24], 0x22), IS(VidY, 3)}},
    {"8-bit read moving up lags from below", 83,
     {out(0x10, 0x01), out(0x10, 0x04), out(0x10, 0x85), out(0x10, 0x22), poke(6 * 12 + 2, 0x66),
      in(0x11, 0x66)},
     {IS(VidY, 4)}},
    {"8-bit read moving left lags from the right", 83,
     {out(0x10, 0x01), out(0x10, 0x06), out(0x10, 0x80), out(0x10, 0x2F), poke(0, 0x77),
      in(0x11, 0x77)},
     {IS(VidX, 14)}},
    {"column increment at 15 wraps in the same row", 82,
     {out(0x10, 0x01), out(0x10, 0x07), out(0x10, 0x83), out(0x10, 0x2F), out(0x11, 0x99)},
     {IS(VidRAM[3 * 12 + 15], 0x99), IS(VidX, 0), IS(VidY, 3)}},
    {"column decrement at 0 wraps to 15", 82,
     {out(0x10, 0x01), out(0x10, 0x06), out(0x10, 0x20), out(0x11, 0x99)}, {IS(VidX, 15)}},
    {"row increment at 63 wraps to row 0", 83,
     {out(0x10, 0x01), out(0x10, 0x05), out(0x10, 0xBF), out(0x11, 0x99)},
     {IS(VidRAM[63 * 12], 0x99), IS(VidY, 0)}},
    {"row decrement at 0 wraps to 63", 83,
     {out(0x10, 0x01), out(0x10, 0x04), out(0x10, 0x80), out(0x11, 0x99)}, {IS(VidY, 63)}},
    {"column 16 falls on the next row", 82,
     {out(0x10, 0x01), out(0x10, 0x07), out(0x10, 0x80), out(0x10, 0x30), out(0x11, 0x42)},
     {IS(VidRAM[12 + 4], 0x42), IS(VidX, 1), IS(VidY, 0)}},
    {"column 16 of row 63 lands behind the shown display", 83,
     {out(0x10, 0x01), out(0x10, 0x05), out(0x10, 0xBF), out(0x10, 0x30), out(0x11, 0x42)},
     {IS(VidRAM[63 * 12 + 16], 0x42), IS(VidX, 0), IS(VidY, 0)}},

    // --- LCD data, 6-bit words ---
    {"6-bit column 1 sets the two low bits and the four high bits", 82,
     {out(0x10, 0x00), out(0x10, 0x80), out(0x10, 0x21), out(0x11, 0x3F)},
     {IS(VidRAM[0], 0x03), IS(VidRAM[1], 0xF0), IS(VidRAM[2], 0), IS(VidX, 2)}},
    {"6-bit column 1 clears only its own pixels", 82,
     {poke(0, 0xFF), poke(1, 0xFF), out(0x10, 0x00), out(0x10, 0x80), out(0x10, 0x21),
      out(0x11, 0xC0)},
     {IS(VidRAM[0], 0xFC), IS(VidRAM[1], 0x0F)}},
    {"6-bit column 0 writes bits 7-2 and reads back 0x3F", 83,
     {poke(5 * 12, 0x01), out(0x10, 0x00), out(0x10, 0x07), out(0x10, 0x85), out(0x10, 0x20),
      out(0x11, 0xFF), in(0x11, 0x3F)},
     {IS(VidRAM[5 * 12], 0xFD), IS(VidRAM[5 * 12 + 1], 0), IS(VidX, 2)}},
    {"6-bit column 2 starts at bit position 4", 82,
     {out(0x10, 0x00), out(0x10, 0x80), out(0x10, 0x22), out(0x11, 0x2D)},
     {IS(VidRAM[1], 0x0B), IS(VidRAM[2], 0x40)}},
    {"6-bit read carries the two pixels before the cell", 83,
     {poke(0, 0x0B), poke(1, 0xC0), out(0x10, 0x00), out(0x10, 0x07), out(0x10, 0x80),
      out(0x10, 0x22), in(0x11, 0xBC)},
     {IS(VidX, 3)}},
    {"6-bit column 15 ends the row", 82,
     {out(0x10, 0x00), out(0x10, 0x80), out(0x10, 0x2F), out(0x11, 0x3F)},
     {IS(VidRAM[11], 0x3F), IS(VidRAM[12], 0), IS(VidX, 0)}},
    {"6-bit column 16 is the next row's first byte", 82,
     {out(0x10, 0x00), out(0x10, 0x80), out(0x10, 0x30), out(0x11, 0x3F)},
     {IS(VidRAM[12], 0xFC), IS(VidRAM[11], 0)}},
};
// clang-format on

TEST(Ports, Sequences) {
  for (const PortCase& c : kPorts) {
    SCOPED_TRACE(c.name);
    // Puts paging, LCD cursor and display memory back for each case, and lets go of held keys: the
    // status case that follows one holding KEY_BACKSLASH expects ON to read as up.
    use_model(c.calc);
    int n = 0;
    for (const Step& s : c.steps) {
      // Counts from 1 and includes PRESS and POKE steps as well as a joined prefix, so in a case
      // built on kLcd8Down the first step of its own is step 5.
      ++n;
      switch (s.kind) {
        case Step::OUT: Z80_Out(s.a, s.b); break;
        case Step::IN:
          // The value is checked at once because later steps may change it. In the read-lag case
          // the cursor is set to row 0, yet the first read gives 0x3C, poked into row 63, the row
          // one step before; the next two give rows 0 and 1, and VidY ends at 3.
          EXPECT_EQ(Z80_In(s.a), s.b) << "step " << n << ": IN 0x" << std::hex << s.a;
          break;
        case Step::PRESS: keypad_press(s.a); break;
        // Writes display memory directly, past the LCD controller, so neither the cursor nor the
        // mode changes. The index is row * 12 + byte column: 6 * 12 + 2 is the third byte of row
        // 6.
        case Step::POKE: VidRAM[s.a] = static_cast<uint8_t>(s.b); break;
      }
    }
    // The conversion to int makes a failure print a number; a uint8_t would be shown as a
    // character.
    for (const Check& k : c.checks) EXPECT_EQ(int{*k.state}, k.expected) << k.what;
  }
  keypad_release_all();
}

TEST(Ports, LcdCommandsOutsideTheRangesChangeNothing) {
  for (uint8_t calc : {82, 83}) {
    use_model(calc);
    // Gives four registers values other than zero, so that a stray command clearing one would
    // show: VidX 7, VidScroll 5, VidY 9 and Contrast 0xE0 - 0xD8 = 8.
    Z80_Out(0x10, 0x27);
    Z80_Out(0x10, 0x45);
    Z80_Out(0x10, 0x89);
    Z80_Out(0x10, 0xE0);
    const uint8_t before[] = {VidX, VidY, VidDir, VidMode, VidScroll, Contrast};
    for (int v = 0; v < 256; ++v) {
      // Mirrors the ranges the controller accepts. What remains to be sent is 0x02-0x03,
      // 0x08-0x1F, 0x31-0x3F and 0xC0-0xD7; a command newly given a meaning has to be added here.
      const bool assigned = v <= 0x01 || (v >= 0x04 && v <= 0x07) || (v >= 0x20 && v <= 0x30) ||
                            (v >= 0x40 && v <= 0xBF) || v >= 0xD8;
      if (assigned) continue;
      Z80_Out(0x10, v);
      // Compared with the one snapshot taken before the loop, so after a first change the later
      // commands fail too; the first one reported is the one to look at.
      const uint8_t after[] = {VidX, VidY, VidDir, VidMode, VidScroll, Contrast};
      EXPECT_EQ(0, std::memcmp(before, after, sizeof before)) << "command 0x" << std::hex << v;
    }
  }
}

// A cursor restored from a RAM image can hold any byte; data accesses stay inside VidRAM
// (AddressSanitizer would see an overrun) and the next step brings it back in range.
TEST(Ports, LcdCursorFromAnyStateStaysInDisplayMemory) {
  use_model(83);
  for (int mode = 0; mode < 2; ++mode) {
    // Steps of 5 and 3 thin out the 65536 cursor positions but still include 0 and 255 on both
    // axes. As 5 is odd, x & 7 goes through all eight values, including the directions 0 to 3 that
    // no LCD command sets.
    for (int x = 0; x < 256; x += 5) {
      for (int y = 0; y < 256; y += 3) {
        VidMode = static_cast<uint8_t>(mode);
        VidDir = static_cast<uint8_t>(x & 7);
        VidX = static_cast<uint8_t>(x);
        VidY = static_cast<uint8_t>(y);
        Z80_Out(0x11, 0xFF);
        // In range means column 0 to 15 and row 0 to 63, whatever the cursor held before the
        // write.
        EXPECT_LT(VidX, 16);
        EXPECT_LT(VidY, 64);
        // The write has just brought the cursor into range, so the same odd position is set again
        // for the read to start from. Its result does not matter, only where it reaches in memory.
        VidX = static_cast<uint8_t>(x);
        VidY = static_cast<uint8_t>(y);
        Z80_In(0x11);
      }
    }
  }
}

TEST(Ports, ResetHardwareRestoresPowerOnState) {
  use_model(86);
  // Fills the TI-86 registers with values other than their power-on ones, so that the reset has
  // something to undo.
  for (int port : {0, 1, 2, 3, 4, 5, 6}) Z80_Out(port, 0xFF);
  // Only the model number changes, with no power-on, so the TI-86 register values stay while ports
  // 0x10 and 0x11 now reach the LCD controller. There 0x55 is first a scroll command (0x55 - 0x40
  // = 21) and then a data byte for VidRAM.
  CALC = 83;
  for (int port : {0x10, 0x11}) Z80_Out(port, 0x55);
  ResetHardware();
  const uint8_t state[] = {KeypadMask,   ONmask,       LCDmask,      LCDon,
                           PowerReg,     VidOffset,    Contrast,     VidX,
                           VidY,         VidDir,       VidMode,      VidScroll,
                           Sector1_Page, Sector1_Type, Sector2_Page, Sector2_Type};
  // Matches the state array position by position, so a register added to one needs its value at
  // the same place in the other. Not all are zero: LCDon is 8, VidOffset 0x3C and VidDir 7.
  const uint8_t power_on[] = {0, 0, 0, 8, 0, 0x3C, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(state, power_on, sizeof state));
  // ASSERT stops at the first byte left over instead of reporting each one.
  for (uint8_t b : VidRAM) ASSERT_EQ(b, 0);
}

}  // namespace
