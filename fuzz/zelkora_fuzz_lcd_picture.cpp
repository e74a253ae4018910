// zelkora_fuzz_lcd_picture.cpp: the pictures expect-lcd compares with, from arbitrary bytes.
//
// Input: byte 0 picks the model (bits 0-1: TI-82, 83, 85, 86) and the kind (bit 7: text as
// lcd prints it, else PNG); the rest is the file. Whatever the bytes, the picture is read or
// refused with a message naming the file, never taking more memory than a picture of the
// window's largest scale (the fuzzer's memory limit watches), and one that is read has the
// LCD's 64 rows of its width in '#' and '.'.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "calculator/calculator.h"
#include "display/display.h"
#include "display/geometry.h"
#include "machine/hardware.h"
#include "script/lcd_text.h"

namespace {

constexpr uint8_t kModels[] = {82, 83, 85, 86};
constexpr uint8_t TEXT = 0x80;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "zelkora_fuzz_lcd_picture: TI-%d: %s\n", CALC, what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return -1;
  calculator_set_model(kModels[data[0] & 3]);
  InitDisplay();
  const bool png = !(data[0] & TEXT);
  const std::string name = png ? "fuzz.png" : "fuzz.txt";
  const Result<LcdText> read = parse_lcd_picture(
      std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), name, png);
  if (!read.ok()) {
    if (read.error().find(name) == std::string::npos)
      fail("a message that names no file: " + read.error());
    return 0;
  }
  if (read.value().size() != LCD_ROWS) fail("not 64 rows");
  for (const std::string& row : read.value()) {
    if (static_cast<int>(row.size()) != lcd_shape().width) fail("a row of another width");
    if (row.find_first_not_of("#.") != std::string::npos) fail("a row of other characters");
  }
  return 0;
}
