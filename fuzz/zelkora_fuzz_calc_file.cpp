// zelkora_fuzz_calc_file.cpp: the checks of a calculator file before it is sent, on arbitrary
// bytes.
//
// Input: byte 0 picks the model (bits 0-1: TI-82, 83, 85, 86), byte 1 the file's suffix (a
// variable, a group, a backup, or none of the model's); the rest is the file, written to a
// scratch directory. Whatever the bytes, check_file accepts the file or gives a reason that
// names it, and nothing crashes: neither our checks nor the libraries behind them, which read
// files that anyone may drop on the window.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "transfer/link.h"

namespace {

constexpr int kModels[] = {82, 83, 85, 86};
// A program, a real number, a group, a backup, and a suffix no model has.
constexpr const char* kSuffixes[] = {"p", "n", "g", "b", "x"};

std::string scratch;

void remove_scratch() {
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "zelkora_fuzz_calc_file: %s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/zelkora-fuzz-file-XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  scratch = pattern;
  std::atexit(remove_scratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return -1;
  const int model = kModels[data[0] & 3];
  const std::string path =
      scratch + "/file.8" + std::to_string(model % 10) + kSuffixes[data[1] % 5];
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) fail("cannot write the scratch file");
  const bool written = std::fwrite(data + 2, 1, size - 2, f) == size - 2;
  if (std::fclose(f) != 0 || !written) fail("cannot write the scratch file");

  const std::optional<std::string> why = transfer::check_file(path, model);
  if (why && why->find(path) == std::string::npos) fail("a reason that names no file: " + *why);
  std::remove(path.c_str());
  return 0;
}
