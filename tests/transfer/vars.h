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

// The name of a received file, as the calculator spells the variable (L1 with its subscript).
inline std::string file_stem(const Kind& k) { return k.plain == "L1" ? "L\u2081" : k.plain; }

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

// n bytes of a variable's data: a pattern that differs by type.
inline std::vector<uint8_t> pattern(size_t n, uint8_t type) {
  std::vector<uint8_t> d(n);
  for (size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(i * 13 + type * 31 + i / 256);
  return d;
}

struct Typed {
  uint8_t type;
  std::string name;  // raw, as the link carries it ("" for the settings, as the library names
                     // them by their type)
  size_t size;       // of the data, about as the calculator makes it
};

// One variable of each type the model has (no backups). On the TI-82/83 the program bears the
// name of the real number: the calculator keeps both.
inline std::vector<Typed> every_type(int model) {
  switch (model) {
    case 82:
      return {{0x00, "A", 9},          {0x01, "\x5D\x01", 29}, {0x02, "\x5C\x00", 38},
              {0x03, "\x5E\x10", 7},   {0x05, "A", 120},       {0x06, "SECRET", 60},
              {0x07, "\x60\x00", 758}, {0x08, "\x61\x00", 90}, {0x0B, "", 104},
              {0x0C, "", 104},         {0x0D, "", 20}};
    case 83:
      return {{0x00, "A", 9},        {0x01, "\x5D\x01", 29},  {0x02, "\x5C\x00", 38},
              {0x03, "\x5E\x10", 7}, {0x04, "\xAA\x00", 8},   {0x05, "A", 120},
              {0x06, "ASM", 300},    {0x07, "\x60\x00", 758}, {0x08, "\x61\x00", 96},
              {0x0C, "C", 18},       {0x0F, "", 210},         {0x10, "", 210},
              {0x11, "", 20}};
    default:
      return {{0x00, "R", 10},   {0x01, "C", 20},     {0x02, "V", 33},   {0x03, "CV", 63},
              {0x04, "L", 42},   {0x05, "CL", 82},    {0x06, "M", 44},   {0x07, "CM", 84},
              {0x08, "K", 10},   {0x09, "CK", 20},    {0x0A, "y1", 9},   {0x0C, "S", 12},
              {0x0D, "GF", 140}, {0x0E, "GP", 140},   {0x0F, "GA", 150}, {0x10, "GD", 160},
              {0x11, "P", 1010}, {0x12, "PROG", 200}, {0x17, "", 114},   {0x18, "", 94},
              {0x19, "", 124},   {0x1A, "", 130},     {0x1B, "", 154}};
  }
}

inline harness::Var var_of(const Typed& t) { return {t.name, t.type, pattern(t.size, t.type)}; }

}  // namespace vars
