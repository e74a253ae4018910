// format.h: the debugger's text lines: memory dump, disassembly listing, register line, trace
// line and interrupt line.
//
// Owns nothing. Offers one function per kind of line; each returns the text without a line
// end. Calls only the byte reader it is given and the disassembler.
//
//   memory_line    8000  41 42 43 00 FF 7E 20 61 62 63 0D 0A 80 7F 5A 5A  ABC..~ abc....ZZ
//   listing_line   > 8000  DD 21 34 12  ld ix,1234h         (">" marks the instruction at PC)
//   register_line  AF=0102 BC=0304 ... SP=8000 PC=0D0E F=----H-N- IM1 EI
//   trace_line     8000  DD 21 34 12  AF=0102 BC=0304 ... IFF=11 IM1  ld ix,1234h
//   interrupt_line interrupt IM 1: 009E -> 0038
//
// Hexadecimal is upper case, as in the monitor's register dump. Every column of the dump
// and trace lines but the last stands at a fixed position, so two traces can be compared
// line by line and column by column.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/z80.h"
#include "debugger/disasm.h"

namespace debugger {

constexpr int DUMP_BYTES_PER_LINE = 16;

// One line of the memory dump: the address, up to 16 bytes in hexadecimal and the same bytes
// as ASCII ('.' for a byte outside 20h-7Eh). A shorter last line keeps the ASCII column in
// place.
std::string memory_line(uint16_t address, std::span<const uint8_t> bytes);

// `count` bytes from `address` (at most the 64 KB of the address space, wrapping at 0FFFFh),
// 16 to a line.
std::vector<std::string> memory_dump(const ByteReader& read, uint16_t address, uint32_t count);

// One instruction of a listing: marker, address, bytes (a column four bytes wide), text.
std::string listing_line(const Instruction& instruction, bool at_pc);

struct Listing {
  std::vector<std::string> lines;  // a "name:" line before each instruction a symbol names
  uint16_t next = 0;               // where the following listing goes on
};

// `count` instructions from `address`, names from `symbols` when it is given.
Listing listing(const ByteReader& read, uint16_t address, int count, uint16_t pc,
                const SymbolTable* symbols = nullptr);

// The registers a step changes, the flags spelled out (a '-' for each clear one of
// S Z 5 H 3 P N C), the interrupt mode and whether interrupts are enabled.
std::string register_line(const Z80_RegisterSet& r);

// An interrupt the CPU took between two instructions: its kind, the address it will return
// to and where it went ("interrupt IM 1: 009E -> 0038"). `request` is what Z80_Interrupt gave.
std::string interrupt_line(const Z80_RegisterSet& before, int request,
                           const Z80_RegisterSet& after);

// One executed instruction: address, bytes and the registers as the instruction found them
// (main and alternate pairs, IX, IY, SP, I, the two interrupt flip-flops, the mode), then its
// text. The refresh register is left out: it only counts fetches.
std::string trace_line(const Instruction& instruction, const Z80_RegisterSet& before);

}  // namespace debugger
