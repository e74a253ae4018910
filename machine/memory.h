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

struct MemoryArrays {
  uint8_t rom[ROM_BYTES];
  uint8_t ram[RAM_BYTES];
  uint8_t rom_sink[MEM_PAGE_BYTES];  // writes into a ROM window land here; nothing reads it
};
extern MemoryArrays memory_arrays;

// For window w (CPU addresses w * 4000h ...), the offset in memory_arrays of its first byte
// less w * 4000h, modulo 2^32: the byte of CPU address a is at offset window[a >> 14] + a.
extern uint32_t read_window[4];
extern uint32_t write_window[4];

[[gnu::always_inline]] inline int memory_read(int address) {
  const uint32_t a = static_cast<uint32_t>(address) & 0xFFFF;
  return reinterpret_cast<const uint8_t*>(&memory_arrays)[read_window[a >> 14] + a];
}

[[gnu::always_inline]] inline void memory_write(int address, int value) {
  const uint32_t a = static_cast<uint32_t>(address) & 0xFFFF;
  reinterpret_cast<uint8_t*>(&memory_arrays)[write_window[a >> 14] + a] =
      static_cast<uint8_t>(value);
}

// The core's access to the calculator, for its run functions (core/run.h): what Z80_RDMEM,
// Z80_WRMEM, Z80_In and Z80_Out do, with the memory accesses inline; the ports are calls.
struct CalculatorAccess {
  static int read(int address) { return memory_read(address); }
  static void write(int address, int value) { memory_write(address, value); }
  static int in(int port) { return Z80_In(port); }
  static void out(int port, int value) { Z80_Out(port, value); }
};
