// zelkora_fuzz_script.cpp: the script reader on arbitrary text.
//
// Input: byte 0 picks the model (bits 0-1: TI-82, 83, 85, 86), the rest is the script. Whatever
// the text, parse_script gives commands or one message per bad line, and every command it
// gives is one the runner can carry out: its line is one of the text's, a key is a key of the
// model, a file is named, a quit status is 0 to 255, and the lines come in order. A message
// carries no byte of the text that a terminal would act on (a control byte, one from 7Fh).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "machine/keypad.h"
#include "script/script.h"

namespace {

constexpr uint8_t kModels[] = {82, 83, 85, 86};

[[noreturn]] void fail(const char* what, int line) {
  std::fprintf(stderr, "zelkora_fuzz_script: line %d: %s\n", line, what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return -1;
  const uint8_t calc = kModels[data[0] & 3];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  int lines = 1;
  for (char c : text) lines += c == '\n';

  const Result<Script> script = parse_script(text, calc, "fuzz", "");
  if (!script.ok()) {
    if (script.error().rfind("fuzz:", 0) != 0) fail("a message that names no line", 0);
    for (char c : script.error()) {
      const unsigned char b = static_cast<unsigned char>(c);
      if ((b < 0x20 && c != '\n') || b >= 0x7F)
        fail("a message with a byte a terminal takes as a control", 0);
    }
    return 0;
  }
  int last = 0;
  for (const Command& c : script.value().commands) {
    if (c.line <= last || c.line > lines) fail("a command out of order or past the text", c.line);
    last = c.line;
    for (int key : c.keys)
      if (key <= 0 || key >= KB_KEYS || !calc_key_of(calc, key))
        fail("a key the model has not", c.line);
    switch (c.op) {
      case Op::Press:
      case Op::Hold:
      case Op::Release:
        if (c.keys.size() != 1) fail("not one key", c.line);
        break;
      case Op::Type:
        if (c.keys.empty()) fail("nothing to type", c.line);
        break;
      case Op::Send:
      case Op::Screenshot:
      case Op::ExpectLcd:
        if (c.file.empty()) fail("no file", c.line);
        break;
      case Op::Get:
        if (c.file.empty() || c.name.empty()) fail("no variable or no file", c.line);
        break;
      case Op::Quit:
        if (c.status < 0 || c.status > 255) fail("an exit status out of range", c.line);
        break;
      default: break;
    }
  }
  return 0;
}
