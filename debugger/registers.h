// registers.h: the CPU's registers by the names the debugger's faces use for them.
//
// Owns the table of names. Offers find_register (by name, upper case), register_value and
// set_register on the register record R, and the table itself for the panes to list.
// Calls nothing; the record is the core's.
//
//   pairs    AF BC DE HL  AF' BC' DE' HL'  IX IY PC SP      16 bits
//   halves   A F B C D E H L  A' ... L'  IXH IXL IYH IYL    8 bits; in a pair the first letter
//                                                          names the high byte
//   control  I, R, IM, IFF1, IFF2                           the monitor's E leaves these alone
//
// R reads as the CPU's LD A,R reads it: the low 7 bits count opcode fetches, bit 7 is what
// LD R,A last loaded. Setting it sets both, as LD R,A does.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/z80.h"

namespace debugger {

struct RegisterName {
  enum Kind : uint8_t { PAIR, HIGH, LOW, CONTROL };
  const char* name;
  Kind kind;
  Z80_Word Z80_RegisterSet::*word;     // PAIR, HIGH, LOW
  uint32_t Z80_RegisterSet::*control;  // CONTROL
  uint32_t most;                       // the largest value it holds
};

std::span<const RegisterName> register_names();
const RegisterName* find_register(std::string_view name);

uint32_t register_value(const Z80_RegisterSet& r, const RegisterName& name);
// A pair or half takes the low 16 or 8 bits of the value; a control register refuses a value
// it cannot hold (IM 3, IFF1 2): false, and nothing changes.
bool set_register(Z80_RegisterSet& r, const RegisterName& name, uint32_t value);

}  // namespace debugger
