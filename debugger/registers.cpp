// registers.cpp: the table of register names and the reads and writes through it.
#include "debugger/registers.h"

namespace debugger {
namespace {

using Set = Z80_RegisterSet;
using K = RegisterName;

// Ties each register name to its place in the core's register record, and reads and writes through
// that place. Pairs and halves reach a whole word or one of its bytes through one member pointer,
// control registers use the other, and the pointer a row doesn't use is null, so the kind must be
// looked at before either is followed. A caller gets a row from find_register and passes it on
// with the record; nothing is remembered between calls. R is spread over two fields, which both
// accessors handle apart.
constexpr RegisterName kNames[] = {
    {"AF", K::PAIR, &Set::AF, nullptr, 0xFFFF},     {"BC", K::PAIR, &Set::BC, nullptr, 0xFFFF},
    {"DE", K::PAIR, &Set::DE, nullptr, 0xFFFF},     {"HL", K::PAIR, &Set::HL, nullptr, 0xFFFF},
    {"AF'", K::PAIR, &Set::AltAF, nullptr, 0xFFFF}, {"BC'", K::PAIR, &Set::AltBC, nullptr, 0xFFFF},
    {"DE'", K::PAIR, &Set::AltDE, nullptr, 0xFFFF}, {"HL'", K::PAIR, &Set::AltHL, nullptr, 0xFFFF},
    {"IX", K::PAIR, &Set::IX, nullptr, 0xFFFF},     {"IY", K::PAIR, &Set::IY, nullptr, 0xFFFF},
    {"PC", K::PAIR, &Set::PC, nullptr, 0xFFFF},     {"SP", K::PAIR, &Set::SP, nullptr, 0xFFFF},
    {"A", K::HIGH, &Set::AF, nullptr, 0xFF},        {"F", K::LOW, &Set::AF, nullptr, 0xFF},
    {"B", K::HIGH, &Set::BC, nullptr, 0xFF},        {"C", K::LOW, &Set::BC, nullptr, 0xFF},
    {"D", K::HIGH, &Set::DE, nullptr, 0xFF},        {"E", K::LOW, &Set::DE, nullptr, 0xFF},
    {"H", K::HIGH, &Set::HL, nullptr, 0xFF},        {"L", K::LOW, &Set::HL, nullptr, 0xFF},
    {"A'", K::HIGH, &Set::AltAF, nullptr, 0xFF},    {"F'", K::LOW, &Set::AltAF, nullptr, 0xFF},
    {"B'", K::HIGH, &Set::AltBC, nullptr, 0xFF},    {"C'", K::LOW, &Set::AltBC, nullptr, 0xFF},
    {"D'", K::HIGH, &Set::AltDE, nullptr, 0xFF},    {"E'", K::LOW, &Set::AltDE, nullptr, 0xFF},
    {"H'", K::HIGH, &Set::AltHL, nullptr, 0xFF},    {"L'", K::LOW, &Set::AltHL, nullptr, 0xFF},
    {"IXH", K::HIGH, &Set::IX, nullptr, 0xFF},      {"IXL", K::LOW, &Set::IX, nullptr, 0xFF},
    {"IYH", K::HIGH, &Set::IY, nullptr, 0xFF},      {"IYL", K::LOW, &Set::IY, nullptr, 0xFF},
    {"I", K::CONTROL, nullptr, &Set::I, 0xFF},      {"R", K::CONTROL, nullptr, &Set::Refresh, 0xFF},
    {"IM", K::CONTROL, nullptr, &Set::IM, 2},       {"IFF1", K::CONTROL, nullptr, &Set::IFF1, 1},
    {"IFF2", K::CONTROL, nullptr, &Set::IFF2, 1},
};

bool is_refresh(const RegisterName& n) { return n.control == &Set::Refresh; }

}  // namespace

std::span<const RegisterName> register_names() { return kNames; }

// The match is exact, so `hl` finds nothing and gives null. The pointer leads into the constant
// table and stays valid.
const RegisterName* find_register(std::string_view name) {
  for (const RegisterName& n : kNames)
    if (name == n.name) return &n;
  return nullptr;
}

uint32_t register_value(const Z80_RegisterSet& r, const RegisterName& n) {
  switch (n.kind) {
    case K::PAIR: return (r.*n.word).W;
    case K::HIGH: return (r.*n.word).B.h;
    case K::LOW: return (r.*n.word).B.l;
    case K::CONTROL: break;
  }
  // With Refresh 0x1A5 and RefreshLoaded 0x80 this gives 0x25 | 0x80 = 0xA5; the count's own bit 7
  // never shows.
  if (is_refresh(n)) return (r.Refresh & 0x7F) | (r.RefreshLoaded & 0x80);
  return r.*n.control;
}

// A pair keeps its upper 16 bits at zero, as the core expects of every register word.
bool set_register(Z80_RegisterSet& r, const RegisterName& n, uint32_t value) {
  switch (n.kind) {
    case K::PAIR: (r.*n.word).D = value & 0xFFFF; return true;
    // Only one byte of the word is written: setting B to 0x112 stores 0x12 and leaves C alone.
    case K::HIGH: (r.*n.word).B.h = static_cast<uint8_t>(value); return true;
    case K::LOW: (r.*n.word).B.l = static_cast<uint8_t>(value); return true;
    case K::CONTROL: break;
  }
  // Tested before any write, so a refusal leaves the record untouched.
  if (value > n.most) return false;
  r.*n.control = value;
  // Reading takes bit 7 from here, so without this a new R would keep the old top bit.
  if (is_refresh(n)) r.RefreshLoaded = value;
  return true;
}

}  // namespace debugger
