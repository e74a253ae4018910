// session.h: the debugger tests' machine and the monitor's session through the program's
// main loop. The machine is a TI-83 with a small program of known code in ROM (program.asm,
// assembled by pasmo with its symbol file).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/z80.h"
#include "debugger/debugger.h"
#include "debugger/monitor.h"
#include "display/display.h"
#include "machine/hardware.h"
#include "machine/keypad.h"
#include "shell/app.h"
#include "shell/ramimage.h"
#include "shell/session.h"
#include "tests/debugger/console_io.h"

using debugger::the_debugger;

inline const std::string kSymbols = PROGRAM_DIR "/program.sym";

// A TI-83 just reset, with the program in ROM page 0 and nothing else in memory.
inline void load_program() {
  Z80_Reset();
  CALC = 83;
  SetModelSizes();
  ResetHardware();
  std::memset(ROM, 0, sizeof ROM);
  std::memset(RAM, 0, sizeof RAM);
  const std::vector<uint8_t> code = read_file(PROGRAM_DIR "/program.bin");
  ASSERT_FALSE(code.empty());
  std::copy(code.begin(), code.end(), ROM);
  keypad_release_all();
  InitDisplay();
}

struct MonitorSession {
  std::string out;  // after the monitor's entry dump
  int status;
};

inline const MonitorHost kHost{SaveRAM, SAVfilename};

// The monitor opened as End opens it, then the calculator run by the main loop whenever the
// script leaves the monitor, until X ends the program.
inline MonitorSession run_session(const TempDir& dir, const std::string& script) {
  feed_stdin(dir, script);
  int status = -1;
  const std::string out = capture_stdout(dir, [&] {
    const std::optional<int> ended = TICalcDebug(kHost);
    status = ended ? *ended : RunCalculator();
  });
  const size_t entry_end = out.find("\n\n: ");
  return {entry_end == std::string::npos ? out : out.substr(entry_end + 2), status};
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    the_debugger().reset();
    SpeedPercent = 0;
    load_program();
    alarm(30);  // a run that never stops again must fail the test, not hang it
  }
  void TearDown() override {
    alarm(0);
    the_debugger().reset();
  }

  // A fresh machine and debugger, for the next row of a table.
  void restart() {
    the_debugger().reset();
    load_program();
  }

  // The console text of a script, which must end the program with X.
  std::string session(const std::string& script) {
    const MonitorSession s = run_session(dir, script);
    EXPECT_EQ(s.status, 0);
    const std::string end = ": RAM image not saved\n";
    EXPECT_GE(s.out.size(), end.size());
    EXPECT_EQ(s.out.substr(s.out.size() - std::min(s.out.size(), end.size())), end);
    return s.out.substr(0, s.out.size() - std::min(s.out.size(), end.size()));
  }

  TempDir dir;
};
