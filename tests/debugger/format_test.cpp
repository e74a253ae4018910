// The debugger's text lines, exactly as a user reads them, and the listing of the firmware
// with its own symbols.
#include "debugger/format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debugger/symbols.h"
#include "tests/lib/tempdir.h"

using namespace debugger;

namespace {

// The reader keeps a reference to `m`, so the vector must outlive it. Reads past the end give 0,
// which decodes as NOP.
ByteReader reader(const std::vector<uint8_t>& m) {
  return [&m](uint16_t a) { return a < m.size() ? m[a] : uint8_t(0); };
}

TEST(MemoryDump, LinesOfSixteenBytesWithTheirCharacters) {
  const std::vector<uint8_t> bytes = {0x41, 0x42, 0x43, 0x00, 0xFF, 0x7E, 0x20, 0x61,
                                      0x62, 0x63, 0x0D, 0x0A, 0x80, 0x7F, 0x5A, 0x5A};
  // The bytes sit on the edges of the printable range: 20h and 7Eh appear as themselves, while
  // 00h, 0Ah, 0Dh, 7Fh, 80h and FFh become dots.
  EXPECT_EQ(memory_line(0x8000, bytes),
            "8000  41 42 43 00 FF 7E 20 61 62 63 0D 0A 80 7F 5A 5A  ABC..~ abc....ZZ");
  // A short line keeps the characters where a full line has them.
  EXPECT_EQ(memory_line(0x0A5F, std::span(bytes).first(3)),
            "0A5F  41 42 43" + std::string(13 * 3, ' ') + "  ABC");
}

TEST(MemoryDump, CountsAndTheTopOfMemory) {
  std::vector<uint8_t> m(0x10000);
  // Each cell holds the low byte of its own address, so a dump that wraps wrongly shows wrong
  // data.
  for (size_t i = 0; i < m.size(); ++i) m[i] = uint8_t(i);
  const auto read = [&m](uint16_t a) { return m[a]; };
  const auto lines = memory_dump(read, 0xFFF8, 20);
  // Twenty bytes make one line of 16 and one of 4. The first runs from FFF8 through FFFF into
  // 0000-0007, so the second is labelled 0008.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "FFF8  F8 F9 FA FB FC FD FE FF 00 01 02 03 04 05 06 07  ................");
  EXPECT_EQ(lines[1], "0008  08 09 0A 0B" + std::string(12 * 3, ' ') + "  ....");
  // A count of zero yields no lines at all, not a bare address.
  EXPECT_TRUE(memory_dump(read, 0, 0).empty());
  // No more than the whole address space, once.
  EXPECT_EQ(memory_dump(read, 0x1234, 0x30000).size(), 0x10000u / 16);
}

TEST(Listing, AddressesBytesTextLabelsAndThePC) {
  const std::vector<uint8_t> code = {
      0xDD, 0x21, 0x34, 0x12,  // 0000 ld ix,1234h
      0xCD, 0x08, 0x00,        // 0004 call print
      0xC9,                    // 0007 ret
      0x3E, 0x05,              // 0008 print: ld a,05h
      0xDD, 0x00,              // 000A an ignored prefix, then nop
  };
  SymbolTable symbols;
  ASSERT_EQ(symbols.load_text("print = 8\n", "t"), std::nullopt);
  // Six counts instructions, not lines: the label line comes on top, giving seven. DD 00 takes two
  // of the six, because the ignored prefix is an entry of its own.
  const Listing l = listing(reader(code), 0x0000, 6, 0x0004, &symbols);
  EXPECT_EQ(l.lines, (std::vector<std::string>{
                         "  0000  DD 21 34 12  ld ix,1234h",
                         "> 0004  CD 08 00     call print",
                         "  0007  C9           ret",
                         "print:",
                         "  0008  3E 05        ld a,05h",
                         "  000A  DD           defb 0DDh ; prefix ignored",
                         "  000B  00           nop",
                     }));
  // The address after the last instruction shown, the one-byte nop at 000B, from which a following
  // listing can go on.
  EXPECT_EQ(l.next, 0x000C);
  // Without symbols the call target stays a number, and with the PC outside the listed range no
  // line gets the marker.
  EXPECT_EQ(listing(reader(code), 0x0004, 1, 0x0000).lines,
            std::vector<std::string>{"  0004  CD 08 00     call 0008h"});
}

// The firmware as a user lists it: its main loop from the symbol file the build wrote.
TEST(Listing, TheFirmwaresMainLoopByName) {
  const std::string dir = ZELKORA_FIRMWARE_DIR;
  const std::vector<uint8_t> rom = read_file(dir + "/ti83.rom");
  SymbolTable symbols;
  ASSERT_EQ(symbols.load_file(dir + "/ti83.sym"), std::nullopt);
  const uint16_t main = *symbols.find("main").value;
  const auto lines = listing(reader(rom), main, 5, main, &symbols).lines;
  // Five instructions and the label line in front of them, so instruction i is at lines[i + 1].
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "main:");
  EXPECT_EQ(lines[1].substr(0, 2), "> ");
  const char* texts[] = {"halt", "call status", "call keys", "call link_poll", "jr main"};
  // The text starts at column 21: marker 2, address 4, two blanks, 11 for up to four bytes, two
  // blanks.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(lines[i + 1].substr(21), texts[i]) << lines[i + 1];
}

// From the reset vector on, as the debugger lists the firmware: the constants that share the
// first addresses' values (P_LINK 0, E_SYNTAX 3, K_VARS 5) label no line, with the build's
// file that marks its labels and with pasmo's own, which does not.
TEST(Listing, TheFirmwaresConstantsLabelNoCode) {
  const std::string dir = ZELKORA_FIRMWARE_DIR;
  const std::vector<uint8_t> rom = read_file(dir + "/ti83.rom");
  std::string unmarked = read_text(dir + "/ti83.sym");
  std::erase(unmarked, ':');
  for (const bool marked : {true, false}) {
    SymbolTable symbols;
    ASSERT_EQ(marked ? symbols.load_file(dir + "/ti83.sym") : symbols.load_text(unmarked, "pasmo"),
              std::nullopt);
    ASSERT_EQ(symbols.find("E_SYNTAX").value, 3u);
    const auto lines = listing(reader(rom), 0x0000, 8, 0x0000, &symbols).lines;
    ASSERT_EQ(lines.size(), 8u) << marked << ": " << lines[0] << " / " << lines[1];
    EXPECT_EQ(lines[0].substr(21), "jp boot") << marked;
    for (const std::string& line : lines)
      EXPECT_EQ(line.back() == ':', false) << marked << ": " << line;
  }
}

// Every register pair has a value of its own, so a swapped pair shows up in the text. IFF1 and
// IFF2 differ for the same reason.
Z80_RegisterSet sample() {
  Z80_RegisterSet r{};
  r.AF.W = 0x0195, r.BC.W = 0x0304, r.DE.W = 0x0506, r.HL.W = 0x0708;
  r.IX.W = 0x090A, r.IY.W = 0x0B0C, r.SP.W = 0x8000, r.PC.W = 0x0D0E;
  r.AltAF.W = 0x1112, r.AltBC.W = 0x1314, r.AltDE.W = 0x1516, r.AltHL.W = 0x1718;
  r.IFF1 = 1, r.IFF2 = 0, r.IM = 2, r.I = 0x22, r.Refresh = 0x33;
  return r;
}

TEST(RegisterLine, PairsFlagsAndInterrupts) {
  // F is 95h, bits 7, 4, 2 and 0, hence S, H, P and C. EI follows IFF1, as IFF2 is 0 here.
  Z80_RegisterSet r = sample();
  EXPECT_EQ(register_line(r),
            "AF=0195 BC=0304 DE=0506 HL=0708 IX=090A IY=0B0C SP=8000 PC=0D0E F=S--H-P-C IM2 EI");
  r.AF.B.l = 0xFF, r.IFF1 = 0, r.IM = 0;
  // Eight fields of eight characters each, such as "AF=0195 ", put the flags at column 64.
  EXPECT_EQ(register_line(r).substr(64), "F=SZ5H3PNC IM0 DI");
  r.AF.B.l = 0x00;
  EXPECT_EQ(register_line(r).substr(64, 10), "F=--------");
}

TEST(TraceLine, FixedColumnsWhateverTheInstruction) {
  const std::vector<uint8_t> code = {0xDD, 0x36, 0xFB, 0x12, 0xC9};
  // The longest and the shortest encoding, to show that the registers start in the same column.
  // FBh is -5 as a displacement, hence ix-05h.
  const Instruction four = disassemble(reader(code), 0), one = disassemble(reader(code), 4);
  Z80_RegisterSet r = sample();
  const std::string registers =
      "AF=0195 BC=0304 DE=0506 HL=0708 IX=090A IY=0B0C SP=8000 "
      "AF'=1112 BC'=1314 DE'=1516 HL'=1718 I=22 IFF=10 IM2";
  // The address comes from the instruction, not from the register set, whose PC is 0D0E.
  EXPECT_EQ(trace_line(four, r), "0000  DD 36 FB 12  " + registers + "  ld (ix-05h),12h");
  EXPECT_EQ(trace_line(one, r), "0004  C9           " + registers + "  ret");
  // The refresh count differs between two runs that do the same thing; it is left out.
  r.Refresh = 0x7F;
  EXPECT_EQ(trace_line(one, r), "0004  C9           " + registers + "  ret");
}

}  // namespace
