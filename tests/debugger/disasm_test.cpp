// The disassembler against two independent judges: binutils' Z80 objdump for the text and
// the length of every slot of every page, and the real core for the length, the flow and
// the slots where the core runs something other than what objdump shows.
//
// objdump rather than z80dasm: objdump shows a DD or FD in front of a byte without an index
// form as a one-byte entry and goes on with that byte, as this core runs it, and ED slots
// without an instruction as two bytes of data. z80dasm folds such a prefix and the bytes
// after it into one "illegal sequence" of up to three bytes, so its lengths are not the
// core's.
#include "debugger/disasm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "debugger/symbols.h"
#include "flat_machine.h"
#include "tests/lib/tempdir.h"

using debugger::disassemble;
using debugger::Flow;
using debugger::Instruction;

namespace {

// --- the slots --------------------------------------------------------------------------------
// Every opcode of every page, each in a 16-byte slot of its own: the prefixes, the opcode and
// two operand bytes, then NOPs. The operand bytes decode as one-byte instructions whatever
// the slot makes of them, so a linear sweep is back in step at the next slot.

struct Page {
  const char* name;
  std::vector<uint8_t> prefix;
  bool displacement_first;  // DD CB d op
  uint8_t operand;          // the byte after the opcode: n, the low byte of nn, e or d
};

// FD pages take a negative displacement, DD pages a positive one.
const Page kPages[] = {
    {"main", {}, false, 0x34},           {"CB", {0xCB}, false, 0x34},
    {"ED", {0xED}, false, 0x34},         {"DD", {0xDD}, false, 0x34},
    {"FD", {0xFD}, false, 0xF0},         {"DD CB", {0xDD, 0xCB}, true, 0x34},
    {"FD CB", {0xFD, 0xCB}, true, 0xF0},
};
constexpr uint8_t OPERAND_HIGH = 0x12;  // nn = 1234h, or 12F0h on the FD page

constexpr uint16_t CODE_AT = 0x8000;
constexpr int SLOT_BYTES = 16;

struct Slot {
  const Page* page;
  uint8_t op;
  uint16_t address;
  std::vector<uint8_t> bytes;  // SLOT_BYTES
};

std::vector<Slot> all_slots() {
  std::vector<Slot> slots;
  for (const Page& page : kPages) {
    for (int op = 0; op < 256; ++op) {
      Slot s{&page, uint8_t(op), uint16_t(CODE_AT + slots.size() * SLOT_BYTES), page.prefix};
      if (page.displacement_first)
        s.bytes.insert(s.bytes.end(), {page.operand, uint8_t(op), OPERAND_HIGH});
      else
        s.bytes.insert(s.bytes.end(), {uint8_t(op), page.operand, OPERAND_HIGH});
      s.bytes.resize(SLOT_BYTES, 0x00);
      slots.push_back(std::move(s));
    }
  }
  return slots;
}

std::string hex_bytes(std::span<const uint8_t> bytes) {
  std::string s;
  for (uint8_t b : bytes) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%s%02x", s.empty() ? "" : " ", b);
    s += buf;
  }
  return s;
}

// --- the oracle -------------------------------------------------------------------------------

struct OracleLine {
  std::string bytes;  // "dd 21 34 12"
  std::string text;
};

// objdump's listing of `code` placed at `origin`, by address.
std::map<uint16_t, OracleLine> objdump(const std::vector<uint8_t>& code, uint16_t origin) {
  TempDir dir;
  const std::string file = dir / "code.bin";
  write_file(file, code);
  char vma[16];
  std::snprintf(vma, sizeof vma, "0x%04X", origin);
  const std::string command =
      std::string(Z80_OBJDUMP) + " -D -z -b binary -m z80-full --adjust-vma=" + vma + " " + file;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::map<uint16_t, OracleLine> lines;
  if (!pipe) return lines;
  char buf[512];
  // "    8000:\tdd 21 34 12 \tld ix,0x1234"
  while (std::fgets(buf, sizeof buf, pipe.get())) {
    std::string line(buf);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    const size_t colon = line.find(":\t");
    const size_t tab = line.find('\t', colon + 2);
    if (colon == std::string::npos || tab == std::string::npos) continue;
    std::string bytes = line.substr(colon + 2, tab - colon - 2);
    while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
    lines[uint16_t(std::stoul(line.substr(0, colon), nullptr, 16))] = {bytes, line.substr(tab + 1)};
  }
  return lines;
}

// Both texts in one spelling: lower case, no blank after a comma, no comment, every number
// as $ and its hexadecimal digits. objdump writes 0x1234 and (ix+52), Zelkora 1234h and
// (ix+34h); objdump calls SLL "sli".
std::string number_as(unsigned v) {
  char buf[12];
  std::snprintf(buf, sizeof buf, "$%x", v);
  return buf;
}

std::string replace_numbers(const std::string& s, const std::regex& pattern, int base,
                            const char* before = "", const char* after = "") {
  std::string out;
  auto last = s.cbegin();
  for (std::sregex_iterator m(s.begin(), s.end(), pattern), end; m != end; ++m) {
    out.append(last, s.cbegin() + m->position());
    out += before + number_as(unsigned(std::stoul((*m)[1].str(), nullptr, base))) + after;
    last = s.cbegin() + m->position() + m->length();
  }
  return out.append(last, s.cend());
}

std::string lowered(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string normal_ours(const std::string& text) {
  static const std::regex number(R"(\b([0-9][0-9a-f]*)h\b)"), sll("^sll ");
  const std::string s = replace_numbers(lowered(text.substr(0, text.find(" ;"))), number, 16);
  return std::regex_replace(s, sll, "sli ");
}

std::string normal_objdump(const std::string& text) {
  static const std::regex comma(", "), plus(R"(\+(\d+)\))"), minus(R"(-(\d+)\))"),
      number("0x([0-9a-f]+)");
  std::string s = std::regex_replace(lowered(text), comma, ",");
  s = replace_numbers(s, plus, 10, "+", ")");
  s = replace_numbers(s, minus, 10, "-", ")");
  return replace_numbers(s, number, 16);
}

// --- where this core and objdump part ---------------------------------------------------------
// objdump shows what silicon does with an undocumented slot, or data where silicon's
// behaviour is not pinned down; the disassembler shows what this core executes. Each entry
// is checked against the core: with a twin, the slot runs exactly as the twin does (and is
// shown as the twin is); without one, it runs as a no-op of its length.

struct Difference {
  const char* page;
  std::vector<uint8_t> ops;
  int twin;  // the documented slot it runs as, or NO_TWIN for a no-op
  const char* reason;
};
constexpr int NO_TWIN = -1;

// DD CB d op outside the BIT slots and the (IX+d) column: silicon also copies the result to
// a register; this core does nothing.
std::vector<uint8_t> register_copy_slots() {
  std::vector<uint8_t> ops;
  for (int op = 0; op < 256; ++op)
    if ((op & 7) != 6 && (op < 0x40 || op >= 0x80)) ops.push_back(uint8_t(op));
  return ops;
}

const std::vector<Difference>& differences() {
  static const std::vector<Difference> kDifferences = {
      {"ED",
       {0x4C, 0x54, 0x5C, 0x64, 0x6C, 0x74, 0x7C},
       0x44,
       "NEG mirrors: objdump shows data, this core runs NEG"},
      {"ED", {0x55, 0x65, 0x75}, 0x45, "RETN mirrors: objdump shows data, this core runs RETN"},
      {"ED",
       {0x5D, 0x6D, 0x7D},
       0x4D,
       "RETI mirrors: objdump shows data, this core runs RETI with its notice to the host"},
      {"ED", {0x4E, 0x66, 0x6E}, 0x46, "IM 0 mirrors: objdump shows data, this core sets mode 0"},
      {"ED", {0x76}, 0x56, "IM 1 mirror: objdump shows data, this core sets mode 1"},
      {"ED", {0x7E}, 0x5E, "IM 2 mirror: objdump shows data, this core sets mode 2"},
      {"DD CB", register_copy_slots(), NO_TWIN,
       "register-copy forms: objdump shows silicon's operation and copy, this core does nothing"},
      {"FD CB", register_copy_slots(), NO_TWIN, "register-copy forms, as on the DD CB page"},
  };
  return kDifferences;
}

const Difference* difference_for(const std::string& page, uint8_t op) {
  for (const Difference& d : differences())
    if (page == d.page && std::find(d.ops.begin(), d.ops.end(), op) != d.ops.end()) return &d;
  return nullptr;
}

// The page and slot of an instruction, from its bytes.
std::pair<std::string, uint8_t> slot_of(std::span<const uint8_t> code) {
  const bool index = code[0] == 0xDD || code[0] == 0xFD;
  if (index && code.size() == 4 && code[1] == 0xCB)
    return {code[0] == 0xDD ? "DD CB" : "FD CB", code[3]};
  if (code[0] == 0xED) return {"ED", code[1]};
  return {"", code[0]};
}

// --- the core as judge ------------------------------------------------------------------------

constexpr uint16_t STACK = 0x2000, RETURN_TO = 0x6789;

// Data pointers far from the code; BC and B count more than one step, A differs from (HL)
// so the repeating block instructions repeat.
Z80_RegisterSet judge_state(uint16_t pc, uint8_t f) {
  Z80_RegisterSet r{};
  r.AF.W = uint16_t(0x1100 | f), r.BC.W = 0x0202, r.DE.W = 0x5000, r.HL.W = 0x4000;
  r.IX.W = 0x3000, r.IY.W = 0x3100, r.SP.W = STACK, r.PC.W = pc;
  r.AltAF.W = 0x0A0B, r.AltBC.W = 0x0C0D, r.AltDE.W = 0x0E0F, r.AltHL.W = 0x1011;
  r.IFF1 = r.IFF2 = 1, r.IM = 1, r.I = 0x3F;
  return r;
}

struct CoreRun {
  Z80_RegisterSet before, after;
  flat::Machine machine;
};

CoreRun run(const Slot& s, uint8_t f) {
  CoreRun out;
  out.before = judge_state(s.address, f);
  flat::reset(out.before);
  std::copy(s.bytes.begin(), s.bytes.end(), flat::machine.memory.begin() + s.address);
  flat::machine.memory[STACK] = RETURN_TO & 0xFF, flat::machine.memory[STACK + 1] = RETURN_TO >> 8;
  flat::machine.memory[0x4000] = 0x22;
  flat::step();
  out.after = R;
  out.machine = flat::machine;
  return out;
}

// How many bytes the core took: PC's step when it lands just past the opcode's bytes (an
// ordinary instruction, a branch not taken, a prefix stepped back from), else how far it read
// into the slot (a taken jump, a call, a return, a repeat, HALT).
int core_length(const Slot& s, const CoreRun& r) {
  const int step = uint16_t(r.after.PC.W - s.address);
  if (step >= 1 && step <= debugger::MAX_INSTRUCTION_BYTES) return step;
  int length = 0;
  for (uint16_t a : r.machine.reads)
    if (a >= s.address && a < s.address + SLOT_BYTES) length = std::max(length, a - s.address + 1);
  return length;
}

uint16_t word_at(const flat::Machine& m, uint16_t a) {
  return uint16_t(m.memory[a] | m.memory[uint16_t(a + 1)] << 8);
}

// A call pushes the address after itself; a return takes the stack's top into PC; a
// repeating block instruction steps PC back onto itself without halting.
Flow core_flow(const Slot& s, int length) {
  for (uint8_t f : {0x00, 0xFF}) {
    const CoreRun r = run(s, f);
    const uint16_t next = uint16_t(s.address + length);
    if (r.after.SP.W == STACK - 2 && word_at(r.machine, r.after.SP.W) == next &&
        r.after.PC.W != next)
      return Flow::CALL;
    if (r.after.SP.W == STACK + 2 && r.after.PC.W == RETURN_TO) return Flow::RETURN;
    if (r.after.PC.W == s.address && !r.after.Halted) return Flow::REPEAT;
  }
  return Flow::NEXT;
}

bool same_state(Z80_RegisterSet a, Z80_RegisterSet b) { return std::memcmp(&a, &b, sizeof a) == 0; }

const char* flow_name(Flow f) {
  switch (f) {
    case Flow::NEXT: return "next";
    case Flow::CALL: return "call";
    case Flow::REPEAT: return "repeat";
    case Flow::RETURN: return "return";
  }
  return "?";
}

// Failures are gathered and the first few shown, so one wrong rule does not bury the rest.
struct Failures {
  std::vector<std::string> all;
  void add(const Slot& s, const std::string& what) {
    char head[48];
    std::snprintf(head, sizeof head, "%s %02X [%s]: ", s.page->name, s.op,
                  hex_bytes({s.bytes.data(), 4}).c_str());
    all.push_back(head + what);
  }
  void report() const {
    std::string shown;
    for (size_t i = 0; i < all.size() && i < 40; ++i) shown += all[i] + "\n";
    EXPECT_TRUE(all.empty()) << all.size() << " slots wrong:\n" << shown;
  }
};

class Slots : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    slots = all_slots();
    memory.assign(0x10000, 0);
    std::vector<uint8_t> stream;
    for (const Slot& s : slots) {
      stream.insert(stream.end(), s.bytes.begin(), s.bytes.end());
      std::copy(s.bytes.begin(), s.bytes.end(), memory.begin() + s.address);
    }
    oracle = objdump(stream, CODE_AT);
    InitTables();
  }
  static Instruction ours(const Slot& s) {
    return disassemble([](uint16_t a) { return memory[a]; }, s.address);
  }

  inline static std::vector<Slot> slots;
  inline static std::vector<uint8_t> memory;
  inline static std::map<uint16_t, OracleLine> oracle;
};

TEST_F(Slots, AgreeWithObjdumpOnEverySlotOfEveryPage) {
  ASSERT_GT(oracle.size(), slots.size()) << "objdump gave no listing";
  Failures failures;
  int agreed = 0;
  for (const Slot& s : slots) {
    const Instruction ins = ours(s);
    const auto line = oracle.find(s.address);
    if (line == oracle.end()) {
      failures.add(s, "objdump lost step before this slot");
      continue;
    }
    const auto [page, op] = slot_of(ins.code());
    const Difference* listed = difference_for(page, op);
    const bool texts_agree = normal_ours(ins.text) == normal_objdump(line->second.text);
    const bool bytes_agree = hex_bytes(ins.code()) == line->second.bytes;
    if (!bytes_agree)
      failures.add(s, "bytes " + hex_bytes(ins.code()) + ", objdump " + line->second.bytes);
    else if (listed && texts_agree)
      failures.add(s, std::string("listed as a difference, yet both say ") + ins.text);
    else if (!listed && !texts_agree)
      failures.add(s, "\"" + ins.text + "\", objdump \"" + line->second.text + "\"");
    else if (!listed)
      ++agreed;
  }
  failures.report();
  // Every slot but the listed ones: 7 pages, less 18 ED mirrors and 2 x 169 register copies
  // (168 on each DD CB page, and the CB slot of the DD page, which is one of them).
  EXPECT_EQ(agreed, 7 * 256 - 18 - 2 * 169);
}

TEST_F(Slots, LengthAndFlowAreWhatTheCoreDoes) {
  Failures failures;
  for (const Slot& s : slots) {
    const Instruction ins = ours(s);
    const int length = core_length(s, run(s, 0x00));
    if (ins.length != length)
      failures.add(s, ins.text + ": length " + std::to_string(ins.length) + ", the core " +
                          std::to_string(length));
    const Flow flow = core_flow(s, length);
    if (ins.flow != flow)
      failures.add(s, ins.text + ": flow " + flow_name(ins.flow) + ", the core " + flow_name(flow));
  }
  failures.report();
}

// What the disassembler calls a no-op, an ignored prefix or the patch hook changes nothing in
// the core but PC (past the bytes shown) and the refresh count.
TEST_F(Slots, WhatIsShownAsDoingNothingDoesNothing) {
  Failures failures;
  int checked = 0;
  for (const Slot& s : slots) {
    const Instruction ins = ours(s);
    if (ins.text.find(" ; ") == std::string::npos) continue;
    ++checked;
    CoreRun r = run(s, 0x00);
    r.before.PC.W = uint16_t(s.address + ins.length);
    r.before.Refresh = r.after.Refresh;
    if (!same_state(r.before, r.after) || !r.machine.writes.empty())
      failures.add(s, ins.text + ": the core changed the state");
  }
  failures.report();
  // ED 34 on the main page; 177 ED no-ops and the patch hook; on the DD page 170 ignored
  // prefixes and DD CB 34 12; the same on the FD page; 168 on each DD CB page.
  EXPECT_EQ(checked, 1 + 178 + 2 * 171 + 2 * 168);
}

TEST_F(Slots, ListedDifferencesRunAsTheirTwins) {
  Failures failures;
  for (const Difference& d : differences()) {
    if (d.twin == NO_TWIN) continue;
    for (uint8_t op : d.ops) {
      SCOPED_TRACE(d.reason);
      const Slot* slot = nullptr;
      const Slot* twin = nullptr;
      for (const Slot& s : slots) {
        if (s.page->name != std::string(d.page)) continue;
        if (s.op == op) slot = &s;
        if (s.op == d.twin) twin = &s;
      }
      ASSERT_TRUE(slot && twin);
      const Instruction a = ours(*slot), b = ours(*twin);
      if (a.text != b.text || a.length != b.length || a.flow != b.flow)
        failures.add(*slot, "shown as " + a.text + ", its twin as " + b.text);
      // The same run from the same state, at the twin's address.
      Slot moved = *slot;
      moved.address = twin->address;
      CoreRun ra = run(moved, 0x00), rb = run(*twin, 0x00);
      ra.after.Refresh = rb.after.Refresh;
      if (!same_state(ra.after, rb.after) || ra.machine.writes != rb.machine.writes ||
          ra.machine.reti != rb.machine.reti || ra.machine.retn != rb.machine.retn)
        failures.add(*slot, "the core does not run it as its twin");
    }
  }
  failures.report();
}

// --- real code ---------------------------------------------------------------------------------

// The firmware's first ROM page, swept from 0000h by both disassemblers: code, vectors, the
// font and the fill between them.
TEST(Firmware, PageZeroDisassemblesAsObjdumpSaysBesideTheListedSlots) {
  const std::vector<uint8_t> rom = read_file(std::string(ZELKORA_FIRMWARE_DIR) + "/ti83.rom");
  ASSERT_GE(rom.size(), 0x4000u);
  const std::vector<uint8_t> page(rom.begin(), rom.begin() + 0x4000);
  const auto oracle = objdump(page, 0);
  const auto read = [&](uint16_t a) { return a < page.size() ? page[a] : uint8_t(0); };
  int shown = 0;
  for (uint16_t at = 0; at < 0x4000 - debugger::MAX_INSTRUCTION_BYTES;) {
    const Instruction ins = disassemble(read, at);
    const auto line = oracle.find(at);
    ASSERT_NE(line, oracle.end()) << "out of step at " << at;
    const auto [page_name, op] = slot_of(ins.code());
    if (!difference_for(page_name, op)) {
      EXPECT_EQ(normal_ours(ins.text), normal_objdump(line->second.text)) << "at " << at;
      EXPECT_EQ(hex_bytes(ins.code()), line->second.bytes) << "at " << at;
    }
    at = ins.next();
    ++shown;
  }
  EXPECT_GT(shown, 1000);
}

// --- names and addresses ------------------------------------------------------------------------

struct NamedCase {
  const char* name;
  uint16_t at;
  std::vector<uint8_t> bytes;
  const char* text;
};

TEST(Disassemble, NamesJumpTargetsAndWordsThatMatchASymbol) {
  debugger::SymbolTable symbols;
  ASSERT_FALSE(
      symbols.load_text("VARS = 0C000h\nticks = 0C000h\nmain = 9Dh\nprint_line = 1E3h\n"
                        "FIVE = 5\nVECTOR = 38h\n",
                        "test"));
  const NamedCase cases[] = {
      {"call", 0x0100, {0xCD, 0xE3, 0x01}, "call print_line"},
      {"conditional call", 0x0100, {0xDC, 0xE3, 0x01}, "call c,print_line"},
      {"jump", 0x0100, {0xC3, 0x9D, 0x00}, "jp main"},
      {"relative jump, by its target", 0x00A4, {0x18, 0xF7}, "jr main"},
      {"djnz", 0x00A0, {0x10, 0xFB}, "djnz main"},
      {"address in parentheses, the label before the constant",
       0x0100,
       {0x2A, 0x00, 0xC0},
       "ld hl,(ticks)"},
      {"immediate word", 0x0100, {0xDD, 0x21, 0x00, 0xC0}, "ld ix,ticks"},
      {"the stack's top, the constant before the label", 0x0100, {0x31, 0x00, 0xC0}, "ld sp,VARS"},
      {"the stack's top where no constant has the value",
       0x0100,
       {0x31, 0xE3, 0x01},
       "ld sp,print_line"},
      {"the stack pointer loaded from memory: a variable",
       0x0100,
       {0xED, 0x7B, 0x00, 0xC0},
       "ld sp,(ticks)"},
      {"a word one off a symbol stays a number", 0x0100, {0xC3, 0x9E, 0x00}, "jp 009Eh"},
      {"a jump to a constant's value stays a number", 0x0100, {0xC3, 0x38, 0x00}, "jp 0038h"},
      {"a relative jump too", 0x0036, {0x18, 0x00}, "jr 0038h"},
      {"an immediate word may be a constant", 0x0100, {0x21, 0x38, 0x00}, "ld hl,VECTOR"},
      {"8-bit immediate", 0x0100, {0x3E, 0x05}, "ld a,05h"},
      {"port", 0x0100, {0xD3, 0x05}, "out (05h),a"},
      {"displacement", 0x0100, {0xDD, 0x7E, 0x05}, "ld a,(ix+05h)"},
      {"restart vector", 0x0100, {0xFF}, "rst 38h"},
  };
  for (const NamedCase& c : cases) {
    const auto read = [&](uint16_t a) {
      return uint16_t(a - c.at) < c.bytes.size() ? c.bytes[uint16_t(a - c.at)] : uint8_t(0);
    };
    EXPECT_EQ(disassemble(read, c.at, &symbols).text, c.text) << c.name;
  }
}

// The firmware's listings with their own symbol files: each load of the stack pointer, and each
// word load or store through an address, that the source writes with one name reads back as
// the source has it in one model's listing at least (some code is one model's only). Each ROM
// page is read from its start and from every label in it, so that data between code does not
// hide what follows.
TEST(Firmware, NamedOperandsReadAsTheSourceWritesThem) {
  std::set<std::string> listed;
  std::vector<debugger::SymbolTable> tables(4);
  for (int n = 0; n < 4; ++n) {
    const std::string base = std::string(ZELKORA_FIRMWARE_DIR) + "/ti8" + "2356"[n];
    const std::vector<uint8_t> rom = read_file(base + ".rom");
    debugger::SymbolTable& symbols = tables[size_t(n)];
    ASSERT_EQ(symbols.load_file(base + ".sym"), std::nullopt) << base;
    for (size_t page = 0; page * 0x4000 < rom.size(); ++page) {
      const unsigned lo = page == 0 ? 0 : 0x4000;
      const auto read = [&](uint16_t a) {
        const size_t at = a < 0x4000 ? a : page * 0x4000 + (a - 0x4000u);
        return a < 0x8000 && at < rom.size() ? rom[at] : uint8_t(0);
      };
      // From the page's start to its end, and from each label to the next.
      for (unsigned start = lo; start < lo + 0x4000; ++start) {
        if (start != lo && !symbols.label_at(uint16_t(start))) continue;
        for (unsigned at = start; at < lo + 0x4000;) {
          const Instruction ins = disassemble(read, uint16_t(at), &symbols);
          listed.insert(ins.text);
          at += ins.length;
          if (start != lo && symbols.label_at(uint16_t(at))) break;
        }
      }
    }
  }
  // ld sp,NAME  ld sp,(NAME)  ld hl,(NAME)  ld (NAME),hl ... as the source writes them.
  const std::regex form(R"(^\s+(ld\s+(sp|hl|de|bc|ix|iy),\(?[A-Za-z_][A-Za-z0-9_]*\)?|)"
                        R"(ld\s+\([A-Za-z_][A-Za-z0-9_]*\),(hl|de|bc|ix|iy|sp|a)|)"
                        R"(ld\s+(hl|de|bc|ix|iy|a),\([A-Za-z_][A-Za-z0-9_]*\))\s*(;.*)?$)");
  int checked = 0, stack = 0;
  for (const auto& entry : std::filesystem::directory_iterator(FIRMWARE_SOURCE_DIR)) {
    if (entry.path().extension() != ".asm") continue;
    std::istringstream source(read_text(entry.path().string()));
    for (std::string line; std::getline(source, line);) {
      std::smatch m;
      if (!std::regex_match(line, m, form)) continue;
      std::string text = std::regex_replace(m[1].str(), std::regex(R"(\s+)"), " ");
      const bool through = text.find('(') != std::string::npos;
      if (!through && !text.starts_with("ld sp,")) continue;  // an immediate may be a constant
      std::smatch name;
      std::regex_search(text, name, std::regex(R"([(,]\(?([A-Za-z_]\w*))"));
      if (!tables[1].find(name[1].str()).value && !tables[3].find(name[1].str()).value) continue;
      EXPECT_EQ(listed.count(text), 1u) << entry.path().filename().string() << ": " << line;
      ++checked;
      stack += text.starts_with("ld sp,") && !through;
    }
  }
  EXPECT_GT(checked, 50);
  EXPECT_GT(stack, 0) << "ld sp,STACK at power-on";
}

TEST(Disassemble, AddressesWrapAroundTheTopOfMemory) {
  std::vector<uint8_t> m(0x10000, 0);
  m[0xFFFF] = 0xC3, m[0x0000] = 0x34, m[0x0001] = 0x12;  // jp 1234h across the top
  m[0x0002] = 0x18, m[0x0003] = 0xFC;                    // jr back past 0000h
  const auto read = [&](uint16_t a) { return m[a]; };
  const Instruction jp = disassemble(read, 0xFFFF);
  EXPECT_EQ(jp.text, "jp 1234h");
  EXPECT_EQ(jp.length, 3);
  EXPECT_EQ(jp.next(), 0x0002);
  EXPECT_EQ(disassemble(read, 0x0002).text, "jr 0000h");
  m[0x0003] = 0xFA;
  EXPECT_EQ(disassemble(read, 0x0002).text, "jr 0FFFEh");
}

TEST(Disassemble, LengthAndFlowForSteppingOver) {
  const std::vector<uint8_t> code = {0xCD, 0x00, 0x10,   // call 1000h
                                     0xED, 0xB0,         // ldir
                                     0xC9,               // ret
                                     0xDD, 0x00,         // an ignored prefix, then nop
                                     0xC3, 0x00, 0x10};  // jp 1000h
  const auto read = [&](uint16_t a) { return a < code.size() ? code[a] : uint8_t(0); };
  EXPECT_EQ(debugger::instruction_length(read, 0), 3);
  EXPECT_EQ(debugger::instruction_flow(read, 0), Flow::CALL);
  EXPECT_EQ(debugger::instruction_flow(read, 3), Flow::REPEAT);
  EXPECT_EQ(debugger::instruction_flow(read, 5), Flow::RETURN);
  EXPECT_EQ(debugger::instruction_length(read, 6), 1);
  EXPECT_EQ(debugger::instruction_flow(read, 8), Flow::NEXT);
  EXPECT_TRUE(debugger::steps_over(Flow::CALL) && debugger::steps_over(Flow::REPEAT));
  EXPECT_FALSE(debugger::steps_over(Flow::RETURN) || debugger::steps_over(Flow::NEXT));
}

}  // namespace
