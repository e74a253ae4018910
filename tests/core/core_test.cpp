// core_test.cpp: the flat test machine and the table runner.
#include "tests/core/core_test.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace core_test {

// The host callbacks are free functions that take no context, so what they record and how they
// answer lives in these globals. CoreTest::SetUp resets them before each test, except
// at_return_hook, which means something only once reti_calls or retn_calls is above 0.
std::array<uint8_t, 0x10000> memory;
std::vector<Access> accesses;
int interrupt_value = Z80_INT_NONE;
int interrupt_calls = 0;
int stop_at_interrupt = 0;
int patch_calls = 0, reti_calls = 0, retn_calls = 0;
Z80_RegisterSet* patch_record = nullptr;
Z80_RegisterSet at_return_hook;
void (*on_access)(const Access&) = nullptr;

// The entry is in `accesses` before the hook runs, so a hook finds its own access last in the log.
// `a` is a copy and stays valid if the hook clears the log.
static void logged(Access a) {
  accesses.push_back(a);
  if (on_access) on_access(a);
}

std::vector<Access> accesses_of(char kind) {
  std::vector<Access> out;
  for (const Access& a : accesses)
    if (a.kind == kind) out.push_back(a);
  return out;
}

}  // namespace core_test

using namespace core_test;

int Z80_RDMEM(int address) {
  if (address < 0 || address > 0xFFFF) {
    ADD_FAILURE() << "read outside memory: " << address;
    return 0;
  }
  // Read before the hook runs: a hook that changes this byte affects the next read, not this one.
  uint8_t v = memory[address];
  logged({'r', address, v});
  return v;
}

void Z80_WRMEM(int address, int value) {
  if (address < 0 || address > 0xFFFF || value < 0 || value > 0xFF) {
    ADD_FAILURE() << "write outside memory or range: " << address << " " << value;
    return;
  }
  memory[address] = uint8_t(value);
  logged({'w', address, value});
}

int Z80_In(int port) {
  // A bad port fails the test but is still logged and answered, as no array is indexed by it. Port
  // FE answers FE XOR A5 = 5B.
  if (port < 0 || port > 0xFF) ADD_FAILURE() << "port out of range: " << port;
  logged({'i', port, port_value(port)});
  return port_value(port);
}

void Z80_Out(int port, int value) {
  if (port < 0 || port > 0xFF || value < 0 || value > 0xFF)
    ADD_FAILURE() << "port or value out of range: " << port << " " << value;
  logged({'o', port, value});
}

int Z80_Interrupt() {
  ++interrupt_calls;
  // The count is raised first, so the first call is 1 and a stop_at_interrupt of 0 never matches.
  if (interrupt_calls == stop_at_interrupt) Z80_Running = 0;
  return interrupt_value;
}

void Z80_Patch(Z80_RegisterSet* regs) {
  ++patch_calls;
  patch_record = regs;
  // A patch reaches the hook as kind 'p' but is not put in `accesses`.
  if (on_access) on_access({'p', 0, 0});
}
void Z80_Reti() {
  ++reti_calls;
  at_return_hook = R;
}
void Z80_Retn() {
  ++retn_calls;
  at_return_hook = R;
}

namespace core_test {

static uint32_t* word(Z80_RegisterSet& r, Reg reg) {
  switch (reg) {
    case AF: return &r.AF.D;
    case BC: return &r.BC.D;
    case DE: return &r.DE.D;
    case HL: return &r.HL.D;
    case IX: return &r.IX.D;
    case IY: return &r.IY.D;
    case SP: return &r.SP.D;
    case PC: return &r.PC.D;
    case AF_: return &r.AltAF.D;
    case BC_: return &r.AltBC.D;
    case DE_: return &r.AltDE.D;
    case HL_: return &r.AltHL.D;
    case IFF1: return &r.IFF1;
    case IFF2: return &r.IFF2;
    case IM: return &r.IM;
    case I: return &r.I;
    case HALTED: return &r.Halted;
    case REFRESH: return &r.Refresh;
    case RLOADED: return &r.RefreshLoaded;
    default: return nullptr;
  }
}

// Null means the name is not an 8-bit half; put and get then turn to word(), so each Reg must be
// known to one of the two.
static uint8_t* byte(Z80_RegisterSet& r, Reg reg) {
  switch (reg) {
    case A: return &r.AF.B.h;
    case F: return &r.AF.B.l;
    case B: return &r.BC.B.h;
    case C: return &r.BC.B.l;
    case D: return &r.DE.B.h;
    case E: return &r.DE.B.l;
    case H: return &r.HL.B.h;
    case L: return &r.HL.B.l;
    case IXH: return &r.IX.B.h;
    case IXL: return &r.IX.B.l;
    case IYH: return &r.IY.B.h;
    case IYL: return &r.IY.B.l;
    default: return nullptr;
  }
}

// An 8-bit name changes its half of the pair and leaves the other; any other name replaces the
// full 32-bit word, upper bits included.
void put(Z80_RegisterSet& r, Reg reg, unsigned v) {
  if (uint8_t* b = byte(r, reg))
    *b = uint8_t(v);
  else
    *word(r, reg) = v;
}

unsigned get(const Z80_RegisterSet& r, Reg reg) {
  auto& m = const_cast<Z80_RegisterSet&>(r);
  if (uint8_t* b = byte(m, reg)) return *b;
  return *word(m, reg);
}

std::string differences(const Z80_RegisterSet& expected, const Z80_RegisterSet& actual) {
  // Must follow the order of the record's fields, each taken as one 32-bit word: the comparison
  // goes by position, so a moved or added field needs the same change here.
  static const char* const names[19] = {
      "AF",  "BC",  "DE",   "HL",   "IX",     "IY", "PC", "SP",      "AF'",          "BC'",
      "DE'", "HL'", "IFF1", "IFF2", "Halted", "IM", "I",  "Refresh", "RefreshLoaded"};
  uint32_t e[19], a[19];
  std::memcpy(e, &expected, sizeof e);
  std::memcpy(a, &actual, sizeof a);
  std::string out;
  for (int i = 0; i < 19; ++i) {
    if (e[i] == a[i]) continue;
    char line[96];
    std::snprintf(line, sizeof line, " %s expected %04X got %04X;", names[i], unsigned(e[i]),
                  unsigned(a[i]));
    out += line;
  }
  return out;
}

Z80_RegisterSet sample_state() {
  Z80_RegisterSet r{};
  r.AF.W = 0x7700;
  r.BC.W = 0x1122;
  r.DE.W = 0x3344;
  r.HL.W = 0x2000;
  r.IX.W = 0x4000;
  r.IY.W = 0x5000;
  r.SP.W = 0x6000;
  r.PC.W = kCodeAt;
  r.AltAF.W = 0x8899;
  r.AltBC.W = 0xAABB;
  r.AltDE.W = 0xCCDD;
  r.AltHL.W = 0xEEFF;
  r.I = 0x3F;
  return r;
}

void load(uint16_t at, const std::vector<uint8_t>& code) {
  // The address wraps at 16 bits: code placed at FFFF goes on at 0000.
  for (size_t i = 0; i < code.size(); ++i) memory[uint16_t(at + i)] = code[i];
}

void place(const std::vector<uint8_t>& code) {
  load(kCodeAt, code);
  R.PC.W = kCodeAt;
}

int step() {
  // With no budget left, the first instruction ends the period, and the new period's budget is
  // added to what was overspent. A 7 T-state instruction leaves Z80_IPeriod - 7, so 7 is returned.
  Z80_ICount = 0;
  Z80_Execute();
  return Z80_IPeriod - Z80_ICount;
}

void run_case(const Case& c) {
  SCOPED_TRACE(c.name);
  memory.fill(0);
  Z80_Reset();
  R.Refresh = 0;
  R.PC.W = kCodeAt;
  for (auto [reg, v] : c.before) put(R, reg, v);
  // Taken after `before` is applied, since that may have moved PC.
  uint16_t start = R.PC.W;
  load(start, c.code);
  for (auto [address, v] : c.memory_before) memory[address] = v;
  accesses.clear();

  // Copied once the starting state is complete, so a register the case does not name must come out
  // unchanged. `after` goes on last and can override the default PC and Refresh: two bytes at 0100
  // expect PC 0102 unless it says otherwise.
  Z80_RegisterSet expected = R;
  expected.PC.W = uint16_t(start + c.code.size());
  expected.Refresh += unsigned(c.refresh);
  for (auto [reg, v] : c.after) put(expected, reg, v);

  int tstates = 0;
  for (int i = 0; i < c.steps; ++i) tstates += step();

  EXPECT_EQ(tstates, c.tstates);
  EXPECT_EQ(differences(expected, R), "");
  // Writes are checked both ways: none outside `written`, and none of those missing. The log is
  // needed for the second, as writing 0 to cleared memory leaves no trace in the memory itself.
  // Repeated writes to one address pass if the last value is right.
  std::map<unsigned, uint8_t> wanted(c.written.begin(), c.written.end());
  for (const Access& a : accesses_of('w'))
    EXPECT_TRUE(wanted.count(unsigned(a.address))) << "stray write at " << std::hex << a.address;
  for (auto [address, v] : c.written) {
    bool seen = false;
    for (const Access& a : accesses_of('w')) seen |= unsigned(a.address) == address;
    EXPECT_TRUE(seen) << "no write at " << std::hex << address;
    EXPECT_EQ(memory[address], v) << "at " << std::hex << address;
  }
  Ports out;
  for (const Access& a : accesses_of('o')) out.push_back({a.address, a.value});
  EXPECT_EQ(out, c.out);
}

void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) run_case(c);
}

void CoreTest::SetUp() {
  memory.fill(0);
  accesses.clear();
  interrupt_value = Z80_INT_NONE;
  interrupt_calls = stop_at_interrupt = 0;
  patch_calls = reti_calls = retn_calls = 0;
  patch_record = nullptr;
  // Cleared before Z80_Reset, so a hook left by an earlier test, perhaps pointing at its dead
  // locals, cannot run in this one.
  on_access = nullptr;
  Z80_Reset();
  InitTables();
  R.Refresh = 0;
}

}  // namespace core_test
