// flat.h: bench_core's host, 64 KB of flat memory, as the run functions see it: the benchmark
// compiles the core's run functions with it in view (flat_run.cpp), as the calculator does
// with its memory map (machine/run.cpp), so that its accesses inline into the handlers.
#pragma once

#include <array>
#include <cstdint>

#include "core/z80.h"

extern std::array<uint8_t, 0x10000> flat_memory;

// What Z80_RDMEM, Z80_WRMEM, Z80_In and Z80_Out do (bench_core.cpp); the memory callbacks
// touch nothing but the memory, one window of 64 KB that the ports never change, so the fast
// run decodes it (core/decoded.h).
struct FlatMemory {
  static constexpr bool plain_memory = true;
  static constexpr bool decoded = true;
  static constexpr uint32_t memory_bytes = 0x10000;
  static constexpr unsigned window_bytes = 0x10000;
  static constexpr bool paged = false;
  static uint8_t* memory() { return flat_memory.data(); }
  static uint32_t read_offset(unsigned address) { return address; }
  static uint32_t write_offset(unsigned address) { return address; }
  static int read(int address) { return flat_memory[static_cast<uint16_t>(address)]; }
  static void write(int address, int value) {
    flat_memory[static_cast<uint16_t>(address)] = static_cast<uint8_t>(value);
  }
  static int in(int port) { return Z80_In(port); }
  static void out(int port, int value) { Z80_Out(port, value); }
};
