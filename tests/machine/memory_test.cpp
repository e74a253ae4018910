// memory_test.cpp: every CPU address of every model lands on the ROM or RAM byte the memory
// map says, for the paging states the ports can set; ROM never changes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/z80.h"
#include "machine/hardware.h"
#include "model.h"

namespace {

// What one 16 KB window shows.
struct Window {
  // Tells which array the page number counts in: rom(1) and ram(1) are different memory.
  bool ram;
  unsigned page;
};
constexpr Window rom(unsigned page) { return {false, page}; }
constexpr Window ram(unsigned page) { return {true, page}; }

struct PortWrite {
  int port, value;
};

// The writes are made in order from the power-on state, and the windows describe what the last one
// leaves. Order matters: on the TI-83, 5 and then 2 written to port 2 end on page 10, because bit
// 3 set earlier through port 0 stays.
struct MapCase {
  const char* name;
  uint8_t calc;
  std::vector<PortWrite> writes;
  Window windows[4];  // 0000, 4000, 8000, C000
};

// clang-format off
const MapCase kMaps[] = {
    {"TI-82 at power-on", 82, {}, {rom(0), rom(0), ram(0), ram(1)}},
    {"TI-82 port 2 = 0xFF selects page 7", 82, {{2, 0xFF}}, {rom(0), rom(7), ram(0), ram(1)}},
    {"TI-82 port 0 bit 4 is no page bit", 82, {{0, 0x10}, {2, 5}},
     {rom(0), rom(5), ram(0), ram(1)}},
    {"TI-83 port 0 bit 4 and port 2 = 5 select page 13", 83, {{0, 0x10}, {2, 5}},
     {rom(0), rom(13), ram(0), ram(1)}},
    {"TI-83 port 2 = 2 keeps page bit 3", 83, {{0, 0x10}, {2, 5}, {2, 2}},
     {rom(0), rom(10), ram(0), ram(1)}},
    {"TI-83 port 0 without bit 4 clears page bit 3", 83, {{0, 0x10}, {2, 5}, {0, 0}},
     {rom(0), rom(5), ram(0), ram(1)}},
    {"TI-85 port 5 = 0xFF selects page 7", 85, {{5, 0xFF}}, {rom(0), rom(7), ram(0), ram(1)}},
    {"TI-85 port 6 is no page register", 85, {{6, 0x41}}, {rom(0), rom(0), ram(0), ram(1)}},
    {"TI-86 at power-on", 86, {}, {rom(0), rom(0), rom(0), ram(0)}},
    {"TI-86 port 5 = 0x40 shows RAM page 0 twice", 86, {{5, 0x40}},
     {rom(0), ram(0), rom(0), ram(0)}},
    {"TI-86 ports 5 and 6 = 0x41 show RAM page 1 twice", 86, {{5, 0x41}, {6, 0x41}},
     {rom(0), ram(1), ram(1), ram(0)}},
    {"TI-86 ROM pages 15 and 9", 86, {{5, 0x0F}, {6, 0x09}}, {rom(0), rom(15), rom(9), ram(0)}},
    {"TI-86 RAM pages 8 to 15 are RAM pages 0 to 7", 86, {{5, 0x4F}, {6, 0x49}},
     {rom(0), ram(7), ram(1), ram(0)}},
    {"TI-86 bits 4, 5 and 7 of ports 5 and 6 are ignored", 86, {{5, 0xB3}, {6, 0xF2}},
     {rom(0), rom(3), ram(2), ram(0)}},
    {"TI-86 RAM back to ROM", 86, {{6, 0x47}, {6, 0x07}}, {rom(0), rom(0), rom(7), ram(0)}},
};
// clang-format on

// Every byte of ROM and RAM different from its neighbours and from the byte at the same
// offset of the other array, so that a read from the wrong place shows.
uint8_t rom_byte(unsigned i) { return static_cast<uint8_t>((i * 2654435761u) >> 13); }
uint8_t ram_byte(unsigned i) { return static_cast<uint8_t>(((i + 0x55555) * 40503u) >> 7); }

void fill_memory() {
  for (unsigned i = 0; i < ROM_BYTES; ++i) ROM[i] = rom_byte(i);
  for (unsigned i = 0; i < RAM_BYTES; ++i) RAM[i] = ram_byte(i);
}

// Power-on comes first so that no case inherits the paging of the one before; after the writes it
// would undo them.
void set_up(const MapCase& c) {
  use_model(c.calc);
  for (const PortWrite& w : c.writes) Z80_Out(w.port, w.value);
}

// The top two address bits pick the window, the low 14 the place in its page. With TI-83 page 13
// at 4000h, address 0x4123 gives window 1 and 13 * 0x4000 + 0x123 = 0x34123.
unsigned expected_offset(const MapCase& c, unsigned a) {
  return c.windows[a >> 14].page * MEM_PAGE_BYTES + (a & (MEM_PAGE_BYTES - 1));
}

TEST(MemoryMap, EveryAddressReadsTheMappedByte) {
  fill_memory();
  for (const MapCase& c : kMaps) {
    SCOPED_TRACE(c.name);
    set_up(c);
    int failures = 0;
    // Three failures end a case, since one wrongly mapped window would otherwise report thousands
    // of addresses.
    for (unsigned a = 0; a <= 0xFFFF && failures < 3; ++a) {
      const Window& w = c.windows[a >> 14];
      const unsigned offset = expected_offset(c, a);
      // Address gives an offset within one array and Mem_Type names the array, so both are
      // checked: offset 0 alone fits ROM page 0 and RAM page 0 alike.
      const unsigned got = Address(a);
      const bool ok = got == offset && (Mem_Type != 0) == w.ram &&
                      Z80_RDMEM(static_cast<int>(a)) == (w.ram ? RAM[offset] : ROM[offset]);
      if (!ok) {
        ++failures;
        ADD_FAILURE() << std::hex << "address 0x" << a << ": Address 0x" << got << " Mem_Type "
                      << int{Mem_Type} << ", expected " << (w.ram ? "RAM" : "ROM") << " 0x"
                      << offset;
      }
    }
  }
}

TEST(MemoryMap, WritesReachRamAndNeverRom) {
  for (const MapCase& c : kMaps) {
    SCOPED_TRACE(c.name);
    // Refilled for each case because the writes of the case before have changed RAM.
    fill_memory();
    set_up(c);
    std::vector<uint8_t> rom_before(ROM, ROM + ROM_BYTES);
    std::vector<uint8_t> ram_expected(RAM, RAM + RAM_BYTES);
    // Ascending order counts when one RAM page shows in two windows: the write through the higher
    // address comes last and its value must remain, in RAM as in ram_expected. Writes to ROM
    // windows are made too but leave ram_expected alone.
    for (unsigned a = 0; a <= 0xFFFF; ++a) {
      const uint8_t v = static_cast<uint8_t>(~ram_byte(a ^ 0x1234));
      Z80_WRMEM(static_cast<int>(a), v);
      if (c.windows[a >> 14].ram) ram_expected[expected_offset(c, a)] = v;
    }
    EXPECT_EQ(0, std::memcmp(rom_before.data(), ROM, ROM_BYTES)) << "ROM changed";
    EXPECT_EQ(0, std::memcmp(ram_expected.data(), RAM, RAM_BYTES)) << "RAM differs";
    // The step gives 0, 0x3FFF, 0x7FFE, 0xBFFD and 0xFFFC, so each of the four windows is read
    // back at least once.
    for (unsigned a = 0; a <= 0xFFFF; a += 0x3FFF) {
      const Window& w = c.windows[a >> 14];
      const unsigned offset = expected_offset(c, a);
      EXPECT_EQ(Z80_RDMEM(static_cast<int>(a)), w.ram ? RAM[offset] : ROM[offset]) << a;
    }
  }
}

TEST(MemoryMap, Ti86RamPageSeenThroughTwoWindowsIsOneMemory) {
  use_model(86);
  Z80_Out(6, 0x41);
  Z80_Out(5, 0x41);
  Z80_WRMEM(0x8000, 0x5A);
  EXPECT_EQ(RAM[0x4000], 0x5A);
  EXPECT_EQ(Z80_RDMEM(0x4000), 0x5A);
  // Moves the 4000h window to RAM page 0, which the TI-86 also shows at C000h, so 0x4123 and
  // 0xC123 are one byte.
  Z80_Out(5, 0x40);
  Z80_WRMEM(0x4123, 0xA5);
  EXPECT_EQ(Z80_RDMEM(0xC123), 0xA5);
}

TEST(MemoryMap, ModelChangeAndResetRemapTheWindows) {
  fill_memory();
  use_model(86);
  Z80_Out(6, 0x43);
  EXPECT_EQ(Z80_RDMEM(0x8000), RAM[3 * MEM_PAGE_BYTES]);
  ResetHardware();
  EXPECT_EQ(Z80_RDMEM(0x8000), ROM[0]);
  // Changes the model without a power-on: SetModelSizes alone has to remap the windows, here from
  // ROM page 0 at 8000h to RAM page 0.
  CALC = 85;
  SetModelSizes();
  EXPECT_EQ(Z80_RDMEM(0x8000), RAM[0]);
  EXPECT_EQ(Z80_RDMEM(0xC000), RAM[MEM_PAGE_BYTES]);
}

}  // namespace
