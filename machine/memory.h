// memory.h: the Z80's four windows onto ROM and RAM, for the files that access memory the way
// the CPU does (memory.cpp's callbacks and the run functions compiled in machine/run*.cpp).
//
// ROM, RAM and the sink for writes into ROM are one array, and a window is an offset into
// it rather than a pointer: the compiler then knows that a CPU access reaches only that array,
// never the core's register record or budget, and keeps them in host registers across it.
#pragma once

#include <cstdint>

#include "core/z80.h"
#include "machine/hardware.h"

// For window w (CPU addresses w * 4000h ...), the window's offset is the offset in
// memory_arrays of its first byte less w * 4000h, modulo 2^32: the byte of CPU address a is at
// offset window[a >> 14] + a. The windows lead the array, so one base address reaches both.
struct MemoryArrays {
  uint32_t read_window[4];
  uint32_t write_window[4];
  uint8_t rom[ROM_BYTES];
  uint8_t ram[RAM_BYTES];
  uint8_t rom_sink[MEM_PAGE_BYTES];  // writes into a ROM window land here; nothing reads it
};
extern MemoryArrays memory_arrays;
extern uint32_t memory_map_version;  // moves on with every RefreshPaging

// A byte of CPU address a, 0..FFFF.
[[gnu::always_inline]] inline int memory_read_cpu(uint32_t a) {
  return reinterpret_cast<const uint8_t*>(&memory_arrays)[memory_arrays.read_window[a >> 14] + a];
}
[[gnu::always_inline]] inline void memory_write_cpu(uint32_t a, int value) {
  reinterpret_cast<uint8_t*>(&memory_arrays)[memory_arrays.write_window[a >> 14] + a] =
      static_cast<uint8_t>(value);
}

// Z80_RDMEM and Z80_WRMEM, for any int.
[[gnu::always_inline]] inline int memory_read(int address) {
  return memory_read_cpu(static_cast<uint32_t>(address) & 0xFFFF);
}
[[gnu::always_inline]] inline void memory_write(int address, int value) {
  memory_write_cpu(static_cast<uint32_t>(address) & 0xFFFF, value);
}

// The core's access to the calculator, for its run functions (core/run.h): what Z80_RDMEM,
// Z80_WRMEM, Z80_In and Z80_Out do, with the memory accesses inline; the ports are calls. The
// core's addresses are always within 0..FFFF. Memory is one array in four windows of 16 KB,
// which only the paging ports change (and never memory itself), so the fast run decodes it
// (core/decoded.h).
struct CalculatorAccess {
  static constexpr bool plain_memory = true;
  static constexpr bool decoded = true;
  static constexpr uint32_t memory_bytes = sizeof(MemoryArrays);
  static constexpr unsigned window_bytes = MEM_PAGE_BYTES;
  static constexpr bool paged = true;
  static uint8_t* memory() { return reinterpret_cast<uint8_t*>(&memory_arrays); }
  static uint32_t read_offset(unsigned address) {
    return memory_arrays.read_window[address >> 14] + address;
  }
  static uint32_t write_offset(unsigned address) {
    return memory_arrays.write_window[address >> 14] + address;
  }
  static uint32_t map_version() { return memory_map_version; }
  static int read(int address) { return memory_read_cpu(static_cast<uint32_t>(address)); }
  static void write(int address, int value) {
    memory_write_cpu(static_cast<uint32_t>(address), value);
  }
  static int in(int port) { return Z80_In(port); }
  static void out(int port, int value) { Z80_Out(port, value); }
};
