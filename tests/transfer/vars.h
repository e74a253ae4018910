// vars.h: the variables the transfer tests move, for each model, and the files they go in.
#pragma once

#include <string>
#include <vector>

#include "tests/transfer/harness.h"

namespace vars {

inline std::string suffix(int model, char kind) {
  return "." + std::to_string(model) + std::string(1, kind);
}

// A program of n bytes of data: its token count, then a pattern.
inline std::vector<uint8_t> program(size_t n) {
  std::vector<uint8_t> d(n);
  for (size_t i = 2; i < n; ++i) d[i] = static_cast<uint8_t>(i * 7 + i / 251);
  d[0] = static_cast<uint8_t>((n - 2) & 0xFF);
  d[1] = static_cast<uint8_t>((n - 2) >> 8);
  return d;
}

struct Kind {
  harness::Var var;
  std::string plain;  // the name as a user types it
  char ext;           // the last letter of the file suffix
};

// A program, a real number, a list and (where the model has them) a string.
inline std::vector<Kind> kinds(int model) {
  const bool small = model == 82 || model == 83;  // TI-82/83 reals are 9 bytes, TI-85/86 10
  const std::vector<uint8_t> real =
      small ? std::vector<uint8_t>{0x00, 0x80, 0x31, 0x41, 0x59, 0x26, 0x53, 0x58, 0x98}
            : std::vector<uint8_t>{0x00, 0x00, 0xFC, 0x31, 0x41, 0x59, 0x26, 0x53, 0x58, 0x98};
  std::vector<uint8_t> list = {2, 0};
  for (int i = 0; i < 2; ++i) list.insert(list.end(), real.begin(), real.end());
  if (small) {
    std::vector<Kind> k = {{{"PROG", 0x05, program(500)}, "PROG", 'p'},
                           {{"A", 0x00, real}, "A", 'n'},
                           {{"\x5D", 0x01, list}, "L1", 'l'}};
    if (model == 83) k.push_back({{"\xAA", 0x04, {3, 0, 0x48, 0x49, 0x2A}}, "Str1", 's'});
    return k;
  }
  return {{{"PROG", 0x12, program(500)}, "PROG", 'p'},
          {{"X", 0x00, real}, "X", 'n'},
          {{"LST", 0x04, list}, "LST", 'l'},
          {{"STR", 0x0C, {3, 0, 'H', 'I', '!'}}, "STR", 's'}};
}

}  // namespace vars
