// memory.cpp: the model, its sizes, and the Z80's view of ROM and RAM.
//
// The Z80 sees four windows of 16 KB. Address() is the one place that says which byte of ROM
// or RAM a CPU address reaches; RefreshPaging() asks it once per window after every paging
// change and keeps the answer as an offset per window (machine/memory.h), so that a CPU
// access is one shift and one indexed load.
#include "machine/memory.h"

#include <cstddef>

#include "core/z80.h"
#include "machine/hardware.h"

uint8_t CALC;
uint32_t ROMSIZE, RAMSIZE, SAVSIZE;
uint8_t Sector1_Page, Sector1_Type, Sector2_Page, Sector2_Type, Mem_Type;

// --- per-model sizes ------------------------------------------------------------------------
struct ModelSizes {
  uint8_t calc;
  uint32_t rom, ram_top, sav;
};

// RAM image = RAM + state trailer (811, 812, 40 and 41 bytes).
constexpr ModelSizes kModels[] = {
    // CALC  ROM      RAM top  RAM image
    {82, 0x20000, 0x7FFF, 33579},
    {83, 0x40000, 0x7FFF, 33580},
    {85, 0x20000, 0x7FFF, 32808},
    {86, 0x40000, 0x1FFFF, 131113},
};

static_assert([] {
  for (const ModelSizes& m : kModels) {
    if (m.rom > ROM_BYTES || m.ram_top >= RAM_BYTES || m.sav <= m.ram_top + 1) return false;
  }
  return true;
}());

bool IsModel(uint8_t calc) { return calc == 82 || calc == 83 || calc == 85 || calc == 86; }

void SetCalc(int model) {
  CALC = static_cast<uint8_t>(model);
  RefreshPaging();
}

void SetModelSizes() {
  for (const ModelSizes& m : kModels) {
    if (m.calc != CALC) continue;
    ROMSIZE = m.rom;
    RAMSIZE = m.ram_top;
    SAVSIZE = m.sav;
  }
  RefreshPaging();
}

// --- address translation --------------------------------------------------------------------
constexpr unsigned PAGE_MASK = MEM_PAGE_BYTES - 1;

// A TI-86 middle window: ROM page 0..15, or a RAM page. The 128 KB of RAM decode only three
// page bits, so RAM pages 8 to 15 are RAM pages 0 to 7 again.
static unsigned window86(uint8_t page, uint8_t type, unsigned in_page) {
  Mem_Type = type;
  if (type) return (page & 7u) * MEM_PAGE_BYTES + in_page;
  return (page & 0x0Fu) * MEM_PAGE_BYTES + in_page;
}

unsigned Address(unsigned a) {
  const unsigned in_page = a & PAGE_MASK;
  switch ((a >> 14) & 3) {
    case 0:  // 0000-3FFF: ROM page 0 on every model
      Mem_Type = 0;
      return in_page;
    case 1:  // 4000-7FFF: the switched ROM page (TI-86: ROM or RAM)
      if (CALC == 86) return window86(Sector1_Page, Sector1_Type, in_page);
      Mem_Type = 0;
      return (Sector1_Page & 0x0Fu) * MEM_PAGE_BYTES + in_page;
    case 2:  // 8000-BFFF: RAM 0000-3FFF (TI-86: ROM or RAM page Sector2_Page)
      if (CALC == 86) return window86(Sector2_Page, Sector2_Type, in_page);
      Mem_Type = 1;
      return in_page;
    default:  // C000-FFFF: RAM 4000-7FFF (TI-86: RAM page 0)
      Mem_Type = 1;
      return (CALC == 86 ? 0 : MEM_PAGE_BYTES) + in_page;
  }
}

// --- the windows the CPU uses ---------------------------------------------------------------
constexpr uint32_t ROM_AT = offsetof(MemoryArrays, rom);
constexpr uint32_t RAM_AT = offsetof(MemoryArrays, ram);
constexpr uint32_t SINK_AT = offsetof(MemoryArrays, rom_sink);

// Before the first RefreshPaging: the TI-82/83/85 map with ROM page 0 in both ROM windows.
MemoryArrays memory_arrays = {
    {ROM_AT, ROM_AT - MEM_PAGE_BYTES, RAM_AT - 2 * MEM_PAGE_BYTES,
     RAM_AT + MEM_PAGE_BYTES - 3 * MEM_PAGE_BYTES},
    {SINK_AT, SINK_AT - MEM_PAGE_BYTES, RAM_AT - 2 * MEM_PAGE_BYTES,
     RAM_AT + MEM_PAGE_BYTES - 3 * MEM_PAGE_BYTES},
    {},
    {},
    {},
};
uint8_t (&ROM)[ROM_BYTES] = memory_arrays.rom;
uint8_t (&RAM)[RAM_BYTES] = memory_arrays.ram;

uint32_t memory_map_version;

void RefreshPaging() {
  ++memory_map_version;
  for (uint32_t w = 0; w < 4; ++w) {
    const uint32_t offset = Address(w * MEM_PAGE_BYTES);
    const uint32_t at = w * MEM_PAGE_BYTES;
    memory_arrays.read_window[w] = (Mem_Type ? RAM_AT : ROM_AT) + offset - at;
    memory_arrays.write_window[w] = (Mem_Type ? RAM_AT + offset : SINK_AT) - at;
  }
}

int Z80_RDMEM(int address) { return memory_read(address); }
void Z80_WRMEM(int address, int value) { memory_write(address, value); }
