// zelkora_fuzz_link.cpp: the value of -link on arbitrary text.
//
// Input: the value as the command line gives it (up to its first NUL). SetLinkValue takes K
// (alone or with one character after it), or G, P or S with one digit 1 to 9, in either case,
// and nothing longer; everything else is refused. What it takes sets LINK to the letter and,
// for P and S, LinkPort to the port of that digit.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "machine/link.h"
#include "shell/startup.h"

namespace {

[[noreturn]] void fail(const std::string& value, const char* what) {
  std::fprintf(stderr, "zelkora_fuzz_link: %zu bytes: %s\n", value.size(), what);
  std::abort();
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string value(reinterpret_cast<const char*>(data), size);
  const std::string word = value.substr(0, value.find('\0'));
  const char letter = word.empty() ? 0 : upper(word[0]);
  const bool digit = word.size() == 2 && word[1] >= '1' && word[1] <= '9';
  const bool valid = (letter == 'K' && word.size() <= 2) ||
                     ((letter == 'G' || letter == 'P' || letter == 'S') && digit);
  LINK = 'K';
  LinkPort = 0;
  const bool taken = SetLinkValue(word.c_str());
  if (taken != valid) fail(word, taken ? "a value taken that is none" : "a good value refused");
  if (!taken) return 0;
  if (LINK != letter) fail(word, "LINK is not the letter");
  const int n = word.size() == 2 ? word[1] - '1' : 0;
  if (letter == 'P' && LinkPort != static_cast<uint16_t>(0x378 - 0x100 * n)) fail(word, "P's port");
  if (letter == 'S' && LinkPort != 0x3F8 - 0x100 * (n & 1) - 0x10 * ((n >> 1) & 1))
    fail(word, "S's port");
  return 0;
}
