// format.cpp: the debugger's text lines, built with snprintf into fixed columns.
#include "debugger/format.h"

#include <algorithm>
#include <cstdio>

#include "debugger/symbols.h"

namespace debugger {
namespace {

constexpr uint32_t ADDRESS_SPACE = 0x10000;
constexpr char kFlagLetters[] = "SZ5H3PNC";  // F from bit 7 down to bit 0

// Output is cut at 159 characters. The longest piece, the registers in trace_line, takes 111, and
// callers append instruction text outside this call, so its length cannot push a line over the
// limit.
std::string printed(const char* format, auto... values) {
  char buf[160];
  std::snprintf(buf, sizeof buf, format, values...);
  return buf;
}

char ascii(uint8_t b) { return b >= 0x20 && b <= 0x7E ? char(b) : '.'; }

// The bytes column of listings and traces: four bytes wide, whatever the length.
std::string byte_column(const Instruction& ins) {
  std::string s;
  for (int i = 0; i < MAX_INSTRUCTION_BYTES; ++i)
    s += i < ins.length ? printed("%02X ", unsigned(ins.bytes[i])) : "   ";
  // Drops the last cell's trailing space, so a one-byte and a four-byte instruction both give 11
  // characters.
  s.pop_back();
  return s;
}

// Index 0 tests 80h, so the string reads from bit 7 down like the letters: 41h gives "-Z-----C".
std::string flags(uint8_t f) {
  std::string s(8, '-');
  for (int bit = 0; bit < 8; ++bit)
    if (f & (0x80 >> bit)) s[bit] = kFlagLetters[bit];
  return s;
}

}  // namespace

std::string memory_line(uint16_t address, std::span<const uint8_t> bytes) {
  // Bytes beyond one line's worth are ignored; an empty span gives blanks and no ASCII text.
  bytes = bytes.first(std::min<size_t>(bytes.size(), DUMP_BYTES_PER_LINE));
  std::string hex, text;
  for (int i = 0; i < DUMP_BYTES_PER_LINE; ++i) {
    if (i < int(bytes.size())) {
      hex += printed(" %02X", unsigned(bytes[i]));
      text += ascii(bytes[i]);
    } else {
      // As wide as " %02X", so the ASCII text starts 55 characters in however few bytes there are.
      hex += "   ";
    }
  }
  return printed("%04X ", unsigned(address)) + hex + "  " + text;
}

std::vector<std::string> memory_dump(const ByteReader& read, uint16_t address, uint32_t count) {
  // The cap also keeps done from wrapping around 32 bits, which a count near the top of the range
  // would otherwise cause, and the loop might not end.
  count = std::min(count, ADDRESS_SPACE);
  std::vector<std::string> lines;
  uint8_t line[DUMP_BYTES_PER_LINE];
  for (uint32_t done = 0; done < count; done += DUMP_BYTES_PER_LINE) {
    const uint32_t n = std::min<uint32_t>(DUMP_BYTES_PER_LINE, count - done);
    const uint16_t start = uint16_t(address + done);
    // The cast wraps each byte's address, not just the line's start: a line at FFF8 reads FFF8 to
    // FFFF, then 0000 to 0007.
    for (uint32_t i = 0; i < n; ++i) line[i] = read(uint16_t(start + i));
    lines.push_back(memory_line(start, {line, n}));
  }
  return lines;
}

std::string listing_line(const Instruction& ins, bool at_pc) {
  return printed("%c %04X  ", at_pc ? '>' : ' ', unsigned(ins.address)) + byte_column(ins) + "  " +
         ins.text;
}

Listing listing(const ByteReader& read, uint16_t address, int count, uint16_t pc,
                const SymbolTable* symbols) {
  Listing out;
  for (int i = 0; i < count; ++i) {
    const Instruction ins = disassemble(read, address, symbols);
    if (symbols != nullptr)
      if (auto name = symbols->label_at(address)) out.lines.push_back(std::string(*name) + ":");
    // Only an instruction that starts at pc is marked; if decoding from address steps across pc,
    // no line gets the ">".
    out.lines.push_back(listing_line(ins, address == pc));
    address = ins.next();
  }
  // With a count of zero or less this is the address passed in.
  out.next = address;
  return out;
}

std::string register_line(const Z80_RegisterSet& r) {
  return printed("AF=%04X BC=%04X DE=%04X HL=%04X IX=%04X IY=%04X SP=%04X PC=%04X F=",
                 unsigned(r.AF.W), unsigned(r.BC.W), unsigned(r.DE.W), unsigned(r.HL.W),
                 unsigned(r.IX.W), unsigned(r.IY.W), unsigned(r.SP.W), unsigned(r.PC.W)) +
         flags(r.AF.B.l) + printed(" IM%u %s", unsigned(r.IM), r.IFF1 ? "EI" : "DI");
}

// A halted CPU returns past its HALT: the interrupt step moves PC on before the push.
std::string interrupt_line(const Z80_RegisterSet& before, int request,
                           const Z80_RegisterSet& after) {
  // Halted at 009D, the CPU returns to 009E; the mask turns a HALT at FFFF into 0000.
  const unsigned from = (before.PC.W + (before.Halted ? 1 : 0)) & 0xFFFF;
  const std::string kind = request == Z80_INT_NMI ? "NMI" : printed("IM %u", unsigned(before.IM));
  return "interrupt " + kind + printed(": %04X -> %04X", from, unsigned(after.PC.W));
}

// IFF1, IFF2 and IM are masked to one digit each, which keeps the columns after them in place.
std::string trace_line(const Instruction& ins, const Z80_RegisterSet& r) {
  return printed("%04X  ", unsigned(ins.address)) + byte_column(ins) +
         printed(
             "  AF=%04X BC=%04X DE=%04X HL=%04X IX=%04X IY=%04X SP=%04X "
             "AF'=%04X BC'=%04X DE'=%04X HL'=%04X I=%02X IFF=%u%u IM%u  ",
             unsigned(r.AF.W), unsigned(r.BC.W), unsigned(r.DE.W), unsigned(r.HL.W),
             unsigned(r.IX.W), unsigned(r.IY.W), unsigned(r.SP.W), unsigned(r.AltAF.W),
             unsigned(r.AltBC.W), unsigned(r.AltDE.W), unsigned(r.AltHL.W), r.I & 0xFF, r.IFF1 & 1,
             r.IFF2 & 1, r.IM & 3) +
         ins.text;
}

}  // namespace debugger
