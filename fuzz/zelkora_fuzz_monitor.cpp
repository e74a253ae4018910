// zelkora_fuzz_monitor.cpp: the monitor's command line on arbitrary text.
//
// Input: the text typed at the monitor's prompt, read as from a pipe. The monitor runs on a
// TI-83 with an empty ROM until the text is used up (it is entered again after each command
// that resumes the calculator, as the service would enter it at the next stop). Whatever the
// text, the monitor returns, S and X end with status 0, nothing is written into ROM, and the
// breakpoints stay as B lists them: numbered from 1 in order, each place once.
// Texts with a "/" are skipped, so that L and Y name only files of the scratch directory the
// monitor runs in (a crash found while it runs goes where fuzz/run.sh says, an absolute path).
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/z80.h"
#include "debugger/debugger.h"
#include "debugger/monitor.h"
#include "display/display.h"
#include "machine/hardware.h"
#include "machine/link.h"
#include "shell/session.h"

namespace {

constexpr int MAX_ENTRIES = 64;  // the monitor entered again at most this often per input

std::string scratch;
std::vector<uint8_t> rom_before;

void remove_scratch() {
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "zelkora_fuzz_monitor: %s\n", what);
  std::abort();
}

bool saved() { return true; }

void check_breakpoints() {
  const auto& list = debugger::the_debugger().breakpoints();
  std::set<std::tuple<int, int, bool, bool, int>> places;
  for (size_t i = 0; i < list.size(); ++i) {
    const debugger::Breakpoint& b = list[i];
    if (b.number < 1 || (i > 0 && list[i - 1].number >= b.number)) fail("breakpoints out of order");
    const bool paged = b.page.has_value();
    if (!places
             .emplace(static_cast<int>(b.access), b.address, paged, paged && b.page->ram,
                      paged ? b.page->number : 0)
             .second)
      fail("two breakpoints on one place");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/zelkora-fuzz-monitor-XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  scratch = pattern;
  std::atexit(remove_scratch);
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  std::snprintf(SAVfilename, sizeof SAVfilename, "%s/image", scratch.c_str());
  link_attach(nullptr);
  SetCalc(83);
  SetModelSizes();
  rom_before.assign(ROM, ROM + ROM_BYTES);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (std::memchr(data, '/', size)) return -1;
  const std::string input = scratch + "/input";
  std::FILE* f = std::fopen(input.c_str(), "wb");
  if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
    fail("cannot write the input");
  if (!std::freopen(input.c_str(), "rb", stdin)) fail("cannot read the input");

  // L and Y name files of the scratch directory while the monitor runs; libFuzzer's own
  // files are named from the directory it was started in.
  const std::filesystem::path started = std::filesystem::current_path();
  if (chdir(scratch.c_str()) != 0) fail("cannot work in the scratch directory");
  Z80_Reset();
  ResetHardware();
  debugger::the_debugger().reset();
  const MonitorHost host{saved, SAVfilename};
  for (int entry = 0; entry < MAX_ENTRIES; ++entry) {
    const std::optional<int> ended = TICalcDebug(host);
    check_breakpoints();
    if (ended) {
      if (*ended != 0) fail("S or X ended with another status than 0");
      break;
    }
    const int c = std::getc(stdin);
    if (c == EOF) break;
    std::ungetc(c, stdin);
  }
  if (chdir(started.c_str()) != 0) fail("cannot go back to the directory libFuzzer started in");
  if (!std::equal(rom_before.begin(), rom_before.end(), ROM)) fail("the monitor wrote into ROM");
  return 0;
}
