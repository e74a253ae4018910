// disasm.h: the debugger's Z80 disassembler, which shows what Zelkora's core executes.
//
// Owns the mnemonic tables of the seven pages (main, CB, ED, DD, FD, DD CB, FD CB).
// Offers disassemble (one instruction: address, length, bytes, text and how control leaves
// it), and instruction_length and instruction_flow for stepping over calls and block loops.
// Calls only the byte reader it is given (the monitor passes the CPU's memory read, so the
// paging in force is seen) and the symbol table it is given, for names.
//
// The text is lower case, with numbers in hexadecimal as the firmware's assembler writes them
// (05h, 0FC00h), so a listing can be assembled again. Where the core differs from what an
// assembler would make of the bytes, the text shows what the core does:
//
//   bytes            core                                 text
//   DD xx, FD xx     prefix ignored, xx runs on its own    defb 0DDh ; prefix ignored
//   (xx without an index form, e.g. DD DD 21: the first DD alone, then ld ix,nn)
//   ED xx            two-byte no-op (the empty ED slots)   defb 0EDh,00h ; no-op
//   ED FE            the host's patch hook                 defb 0EDh,0FEh ; patch hook
//   DD CB d xx       the register-copy slots do nothing    defb 0DDh,0CBh,05h,00h ; no-op
//   DD CB d 40-7F    every slot is BIT n,(IX+d)            bit 0,(ix+05h)
//   CB 30-37         SLL                                   sll b
//   ED 4C/54/...     NEG, RETN, RETI and IM mirrors        neg, retn, reti, im 0
//   ED 70, ED 71     IN (C) sets flags only; OUT (C),0     in f,(c), out (c),0
//
// Names: with a symbol table, the target of JP, JR, DJNZ and CALL and every 16-bit operand
// (an immediate word or an address in parentheses) is shown by its name when a symbol has
// exactly that value ("call print_line", "ld hl,(ticks)", "ld sp,STACK": symbols.h says which
// name a value shared by several takes); 8-bit operands, ports,
// displacements and RST vectors stay numbers.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace debugger {

class SymbolTable;

// Reads the byte the CPU would see at an address.
using ByteReader = std::function<uint8_t(uint16_t)>;

// How control leaves an instruction, as far as stepping over it cares.
enum class Flow : uint8_t {
  NEXT,    // on to the next instruction, or a jump that does not come back
  CALL,    // CALL, CALL cc, RST: comes back to the instruction after it
  REPEAT,  // LDIR, LDDR, CPIR, CPDR, INIR, INDR, OTIR, OTDR: runs again until it is done
  RETURN,  // RET, RET cc, RETI, RETN and their mirrors
};

// Stepping over runs to the instruction after this one instead of into it.
constexpr bool steps_over(Flow f) { return f == Flow::CALL || f == Flow::REPEAT; }

constexpr int MAX_INSTRUCTION_BYTES = 4;

struct Instruction {
  uint16_t address = 0;
  uint8_t length = 0;  // 1 to 4
  std::array<uint8_t, MAX_INSTRUCTION_BYTES> bytes{};
  std::string text;  // "ld ix,1234h", "call print_line", "defb 0DDh ; prefix ignored"
  Flow flow = Flow::NEXT;

  std::span<const uint8_t> code() const { return {bytes.data(), length}; }
  uint16_t next() const { return uint16_t(address + length); }
};

// The instruction at `address`; addresses wrap from 0FFFFh to 0000h.
Instruction disassemble(const ByteReader& read, uint16_t address,
                        const SymbolTable* symbols = nullptr);

int instruction_length(const ByteReader& read, uint16_t address);
Flow instruction_flow(const ByteReader& read, uint16_t address);

}  // namespace debugger
