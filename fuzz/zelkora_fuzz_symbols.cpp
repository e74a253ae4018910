// zelkora_fuzz_symbols.cpp: the symbol file reader on arbitrary text.
//
// Input: the text of a symbol file. Whatever it holds, load_text reads it whole or not at
// all: a table that does not load is left as it was; one that loads answers its lookups
// consistently: the name shown for a value finds that value again, and each name the text
// defines finds a value it is a name of.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "debugger/symbols.h"

namespace {

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "zelkora_fuzz_symbols: %s\n", what.c_str());
  std::abort();
}

// The name a line begins with, after its blanks: in a text that loaded, the name it defines.
std::string_view name_on(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  size_t n = 0;
  const auto in_name = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '?' || c == '@' || c == '$';
  };
  while (n < line.size() && in_name(line[n])) ++n;
  return line.substr(0, n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  debugger::SymbolTable table;
  if (table.load_text("old = 1234h", "seed")) fail("the seed does not load");
  if (const std::optional<std::string> error = table.load_text(text, "fuzz")) {
    if (error->rfind("fuzz: line ", 0) != 0) fail("a message that names no line: " + *error);
    if (table.size() != 1 || table.find("old").value != 0x1234)
      fail("a failed load changed the table");
    return 0;
  }
  // Every value the text's bytes name, and a name for each, if it has one.
  for (size_t i = 0; i + 1 < size && i < 64; i += 2) {
    const uint16_t value = static_cast<uint16_t>(data[i] | data[i + 1] << 8);
    const std::optional<std::string_view> name = table.name_at(value);
    // A code label at a value is a name of it, and then the name shown (labels come first).
    if (const std::optional<std::string_view> label = table.label_at(value))
      if (label != name) fail("a label that is not the name shown for its value");
    if (!name) continue;
    if (table.find(*name).value != value) fail("the name shown for a value finds another");
    bool listed = false;
    for (std::string_view n : table.names_at(value)) listed = listed || n == *name;
    if (!listed) fail("the name shown for a value is not among its names");
  }
  // In a text that loads, a line that begins with a name defines it: the name finds a value
  // that has it among its names.
  size_t at = 0;
  for (int line = 0; line < 64 && at < text.size(); ++line) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view name = name_on(text.substr(at, end - at));
    at = end + 1;
    if (name.empty()) continue;
    const debugger::SymbolLookup found = table.find(name);
    if (!found.value) fail("a defined name is not found: " + std::string(name));
    bool listed = false;
    for (std::string_view n : table.names_at(*found.value)) listed = listed || n == name;
    if (!listed) fail("a name finds a value it is not a name of: " + std::string(name));
  }
  return 0;
}
