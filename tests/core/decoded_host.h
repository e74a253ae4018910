// decoded_host.h: a paged 64 KB machine for the decoded run's tests, as the run functions see
// it (decoded_run.cpp compiles them with it in view, as the calculator does with its own).
//
// Eight pages of 16 KB behind four windows; pages 0 and 1 are ROM (a write to a window that
// shows one lands in a sink nobody reads). OUT to ports 10h-13h maps page (value & 7) into
// window (port & 3); the same page may be in two windows at once. Every port access, interrupt
// request and hook is logged with the whole register record and the budget, so that two runs
// can be compared callback by callback.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/z80.h"

namespace decoded_test {

constexpr uint32_t kPage = 0x4000;
constexpr uint32_t kPages = 8;

struct Memory {
  uint8_t pages[kPages * kPage];
  uint8_t sink[kPage];
};
extern Memory memory;
extern uint32_t read_window[4], write_window[4];  // offsets in memory, less w * 4000h
extern uint32_t map_version;

void map(unsigned window, unsigned page);

// What the host did, callback by callback.
struct Event {
  char kind;  // 'i' in, 'o' out, 'n' interrupt request, 'p' ED FE, 'r' RETI, 'n' RETN
  int port, value;
  Z80_RegisterSet regs;
  int icount;
};
inline bool operator==(const Z80_RegisterSet& a, const Z80_RegisterSet& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}
inline bool operator==(const Event& a, const Event& b) {
  return a.kind == b.kind && a.port == b.port && a.value == b.value && a.regs == b.regs &&
         a.icount == b.icount;
}
extern std::vector<Event> events;

// The host's answers. An IN of port 7Fh also changes registers (PC among them) and the budget;
// ED FE writes the byte at HL + 1 (so possibly into the code after it) and steps PC over it.
struct Behaviour {
  uint32_t in_seed = 1;         // IN returns the next value of a generator from this
  uint32_t interrupt_seed = 0;  // 0: no request; else the generator picks NMI, IM 0-2 values
  bool port_7f_changes_registers = false;
};
extern Behaviour behaviour;

struct TestHost {
  static constexpr bool plain_memory = true;
  static constexpr bool decoded = true;
  static constexpr uint32_t memory_bytes = sizeof(Memory);
  static constexpr unsigned window_bytes = kPage;
  static constexpr bool paged = true;
  static uint8_t* memory() { return reinterpret_cast<uint8_t*>(&decoded_test::memory); }
  static uint32_t read_offset(unsigned a) { return read_window[a >> 14] + a; }
  static uint32_t write_offset(unsigned a) { return write_window[a >> 14] + a; }
  static uint32_t map_version() { return decoded_test::map_version; }
  static int read(int a) { return memory()[read_offset(unsigned(a))]; }
  static void write(int a, int v) { memory()[write_offset(unsigned(a))] = uint8_t(v); }
  static int in(int port) { return Z80_In(port); }
  static void out(int port, int value) { Z80_Out(port, value); }
};

}  // namespace decoded_test
