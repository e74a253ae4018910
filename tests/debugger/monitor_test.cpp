// The monitor, by transcript: a script of typed words goes in, the exact console text and the
// machine state after it come out. The machine is the real TI-8x memory map and ports.
#include "debugger/monitor.h"

#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "console_io.h"
#include "core/z80.h"
#include "display/display.h"
#include "machine/hardware.h"
#include "shell/ramimage.h"
#include "shell/session.h"

namespace {

// The register dump of the machine that every transcript starts from, with the instruction
// at PC (ROM there is zero) marked after it.
const std::string kDump =
    "AF :0102 BC :0304 DE :0506 HL :0708 PC :0D0E SP :8000 IX :090A IY :0B0C\n"
    "AF':1112 BC':1314 DE':1516 HL':1718\n"
    "STACK: 2120 2322 2524 2726 2928 2B2A 2D2C 2F2E 3130 3332 \n"
    "> 0D0E  00           nop\n";

std::string dump_with(const std::string& from, const std::string& to) {
  std::string d = kDump;
  d.replace(d.find(from), from.size(), to);
  return d;
}

// Calculator bytes the transcripts read back.
constexpr uint8_t ROM_0000 = 0xC3, ROM_2345 = 0xA5, ROM_PAGE5 = 0x5A;
constexpr uint8_t LCD_ROW0 = 0xAA, LCD_ROW63 = 0x3C;

Z80_RegisterSet start_registers() {
  Z80_RegisterSet r{};
  r.AF.D = 0x0102, r.BC.D = 0x0304, r.DE.D = 0x0506, r.HL.D = 0x0708;
  r.IX.D = 0x090A, r.IY.D = 0x0B0C, r.PC.D = 0x0D0E, r.SP.D = 0x8000;
  r.AltAF.D = 0x1112, r.AltBC.D = 0x1314, r.AltDE.D = 0x1516, r.AltHL.D = 0x1718;
  r.IFF1 = r.IFF2 = 1, r.IM = 1, r.I = 0x22, r.Refresh = 0x33, r.RefreshLoaded = 0x80;
  return r;
}

// A machine of the given model with End held, as the periodic service calls the monitor.
void set_up_machine(int model) {
  CALC = static_cast<uint8_t>(model);
  SetModelSizes();
  ResetHardware();
  std::memset(ROM, 0, sizeof ROM);
  ROM[0] = ROM_0000, ROM[0x2345] = ROM_2345, ROM[5 * MEM_PAGE_BYTES] = ROM_PAGE5;
  std::memset(RAM, 0, sizeof RAM);
  for (int i = 0; i < 20; ++i) RAM[i] = static_cast<uint8_t>(0x20 + i);  // the stack at 8000
  std::memset(VidRAM, 0, sizeof VidRAM);
  VidRAM[0] = LCD_ROW0, VidRAM[63 * 12] = LCD_ROW63;
  R = start_registers();
}

const MonitorHost kHost{SaveRAM, SAVfilename};

bool same_registers(const Z80_RegisterSet& a, const Z80_RegisterSet& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string registers_text(const Z80_RegisterSet& r) {
  char s[160];
  std::snprintf(s, sizeof s,
                "AF %04X BC %04X DE %04X HL %04X IX %08X IY %08X PC %08X SP %04X "
                "AF' %04X BC' %04X DE' %04X HL' %04X",
                r.AF.D, r.BC.D, r.DE.D, r.HL.D, r.IX.D, r.IY.D, r.PC.D, r.SP.D, r.AltAF.D,
                r.AltBC.D, r.AltDE.D, r.AltHL.D);
  return s;
}

class Monitor : public ::testing::Test {
 protected:
  void SetUp() override {
    set_up_machine(83);
    alarm(30);  // a monitor that never leaves must fail the test, not hang it
  }
  void TearDown() override { alarm(0); }

  // Runs the monitor on the script; returns the console text after the entry dump.
  std::string run(const std::string& script) {
    feed_stdin(dir, script);
    const std::string out = capture_stdout(dir, [] { EXPECT_FALSE(TICalcDebug(kHost)); });
    EXPECT_EQ(out.substr(0, kDump.size() + 1), kDump + "\n") << "entry";
    return out.substr(std::min(out.size(), kDump.size() + 1));
  }

  TempDir dir;
};

// --- transcripts that return to the calculator -----------------------------------------------

struct Transcript {
  const char* name;
  std::string script;
  std::string output;                   // after the entry dump and its line end
  void (*registers)(Z80_RegisterSet&);  // the changes E makes; null: none
  bool (*machine)();                    // memory and ports afterwards; null: not looked at
};

const std::string kEdit = ": \nREG   : VALUE : 0x\n";
const std::string kBadNumber = "\nInvalid number!\n\n";

// clang-format off
const Transcript kTranscripts[] = {
    // Leaving, and the commands that only print.
    {"q resumes", "q", ": ", nullptr, nullptr},
    {"Q resumes", "Q", ": ", nullptr, nullptr},
    {"quit is Q", "quit", ": ", nullptr, nullptr},
    {"dump is D", "dump q", ": \n" + kDump + "\n: ", nullptr, nullptr},
    {"c clears, then dumps", "c q", ": " + kDump + "\n: ", nullptr, nullptr},
    {"an unknown first character", "zap 5 q", ": \nInvalid command!\n\n: \nInvalid command!\n\n: ",
     nullptr, nullptr},

    // E: pairs, halves, the alternate set; values cut to the register's width.
    {"e hl 1234 sets H and L", "e hl 1234 d q",
     kEdit + ": \n" + dump_with("HL :0708", "HL :1234") + "\n: ",
     [](Z80_RegisterSet& r) { r.HL.D = 0x1234; }, nullptr},
    {"e ixh 12 keeps IXL", "e ixh 12 q", kEdit + ": ",
     [](Z80_RegisterSet& r) { r.IX.D = 0x120A; }, nullptr},
    {"e a 1ff sets A to FF and keeps F", "e a 1ff q", kEdit + ": ",
     [](Z80_RegisterSet& r) { r.AF.D = 0xFF02; }, nullptr},
    {"e pc 12345 takes the low 16 bits", "E PC 12345 q", kEdit + ": ",
     [](Z80_RegisterSet& r) { r.PC.D = 0x2345; }, nullptr},
    {"e c' sets the alternate C", "e c' 99 q", kEdit + ": ",
     [](Z80_RegisterSet& r) { r.AltBC.D = 0x1399; }, nullptr},
    {"e Af' sets the alternate pair", "e Af' 0xBEEF q", kEdit + ": ",
     [](Z80_RegisterSet& r) { r.AltAF.D = 0xBEEF; }, nullptr},
    {"e iyl with a 0x prefix", "e iyl 0X7e q", kEdit + ": ",
     [](Z80_RegisterSet& r) { r.IY.D = 0x0B7E; }, nullptr},
    {"e f and e sp", "e f ff e sp fffe q", kEdit + kEdit + ": ",
     [](Z80_RegisterSet& r) { r.AF.D = 0x01FF, r.SP.D = 0xFFFE; }, nullptr},
    {"e ir 5 is no register", "e ir 5 q", ": \nREG   : VALUE : 0x\nInvalid register!\n\n: ",
     nullptr, nullptr},
    {"I, R and IM cannot be set", "e i 5 e r 5 e im 1 q",
     ": \nREG   : VALUE : 0x\nInvalid register!\n\n"
     ": \nREG   : VALUE : 0x\nInvalid register!\n\n"
     ": \nREG   : VALUE : 0x\nInvalid register!\n\n: ",
     nullptr, nullptr},

    // R and W: the address space as the CPU sees it.
    {"r 12345 reads address 2345", "r 12345 q", ": \nADDR  : 0xVALUE : 0xA5\n\n: ", nullptr,
     nullptr},
    {"w 8000 writes RAM, seen by r and the dump", "w 8000 1ab r 8000 d q",
     ": \nADDR  : 0xVALUE : 0x\n: \nADDR  : 0xVALUE : 0xAB\n\n: \n" +
         dump_with("STACK: 2120", "STACK: 21AB") + "\n: ",
     nullptr, [] { return RAM[0] == 0xAB && RAM[1] == 0x21; }},

    // I and O: the ports with every side effect of IN and OUT.
    {"o 1 selects a keypad group, i 1 reads it (no key held)", "o 1 fe i 1 q",
     ": \nPORT  : 0xVALUE : 0x\n: \nPORT  : 0xVALUE : 0xFF\n\n: ", nullptr,
     [] { return KeypadMask == 0xFE; }},
    {"o 2 5 pages ROM 5 in at 4000", "o 2 105 i 2 r 4000 q",
     ": \nPORT  : 0xVALUE : 0x\n: \nPORT  : 0xVALUE : 0x8D\n\n: \nADDR  : 0xVALUE : 0x5A\n\n: ",
     nullptr, [] { return Sector1_Page == 5; }},
    {"i 11 reads the LCD and moves its cursor", "o 10 1 o 10 5 o 10 80 o 10 20 i 11 i 11 q",
     ": \nPORT  : 0xVALUE : 0x\n: \nPORT  : 0xVALUE : 0x\n: \nPORT  : 0xVALUE : 0x\n"
     ": \nPORT  : 0xVALUE : 0x\n"
     ": \nPORT  : 0xVALUE : 0x3C\n\n: \nPORT  : 0xVALUE : 0xAA\n\n: ",
     nullptr, [] { return VidY == 2 && VidX == 0; }},

    // Answers that are not hexadecimal numbers cancel the command and change nothing; the rest
    // of its line goes with it (the x of w qq x is no order to quit).
    {"a bad value leaves memory alone", "w 8000 zz\nq", ": \nADDR  : 0xVALUE : 0x" + kBadNumber + ": ",
     nullptr, [] { return RAM[0] == 0x20; }},
    {"a bad address cancels at once", "w zz 55\nq", ": \nADDR  : 0x" + kBadNumber + ": ", nullptr,
     [] { return RAM[0] == 0x20; }},
    {"the rest of a cancelled command's line is dropped", "w qq x\nw 8000 zz s\nq",
     ": \nADDR  : 0x" + kBadNumber + ": \nADDR  : 0xVALUE : 0x" + kBadNumber + ": ", nullptr,
     [] { return RAM[0] == 0x20; }},
    {"digits with a letter in them", "e hl 12g4\nq", ": \nREG   : VALUE : 0x" + kBadNumber + ": ",
     nullptr, nullptr},
    {"a sign or a bare 0x", "o 1 +5\nr 0x\nq",
     ": \nPORT  : 0xVALUE : 0x" + kBadNumber + ": \nADDR  : 0x" + kBadNumber + ": ", nullptr,
     [] { return KeypadMask == 0; }},

    // The end of the input resumes the calculator, also inside a command.
    {"no input at all", "", ": \n", nullptr, nullptr},
    {"input ends after a command", "d", ": \n" + kDump + "\n: \n", nullptr, nullptr},
    {"input ends before W's value", "w 8000", ": \nADDR  : 0xVALUE : 0x\n", nullptr,
     [] { return RAM[0] == 0x20; }},
    {"input ends before E's value", "e hl", ": \nREG   : VALUE : 0x\n", nullptr, nullptr},

    // Over-long words are cut; their rest is not read as more words.
    {"a 300-letter command word", "d" + std::string(299, 'x') + " q", ": \n" + kDump + "\n: ",
     nullptr, nullptr},
    {"a number cut by the buffer is refused", "r " + std::string(299, '0') + "1\nq",
     ": \nADDR  : 0x" + kBadNumber + ": ", nullptr, nullptr},
    {"a 300-letter register name", "e " + std::string(300, 'h') + " 5 q",
     ": \nREG   : VALUE : 0x\nInvalid register!\n\n: ", nullptr, nullptr},
};
// clang-format on

TEST_F(Monitor, Transcripts) {
  for (const Transcript& t : kTranscripts) {
    SCOPED_TRACE(t.name);
    set_up_machine(83);
    SetVideoMode(MODE_TEXT);
    Z80_RegisterSet expected = start_registers();
    if (t.registers) t.registers(expected);

    EXPECT_EQ(run(t.script), t.output);
    EXPECT_TRUE(same_registers(R, expected))
        << "got      " << registers_text(R) << "\nexpected " << registers_text(expected);
    if (t.machine) { EXPECT_TRUE(t.machine()) << "memory or ports"; }
    // Back to the calculator: the screen in graphics mode.
    EXPECT_EQ(video_mode, MODE_GRAPHICS);
  }
}

// Address 0 is ROM page 0 on every model.
TEST_F(Monitor, WriteToRomChangesNothing) {
  for (int model : {82, 83, 85, 86}) {
    SCOPED_TRACE(model);
    set_up_machine(model);
    feed_stdin(dir, "w 0 55 r 0 q");
    const std::string out = capture_stdout(dir, [] { TICalcDebug(kHost); });
    const std::string tail = ": \nADDR  : 0xVALUE : 0x\n: \nADDR  : 0xVALUE : 0xC3\n\n: ";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    EXPECT_EQ(ROM[0], ROM_0000);
  }
}

// --- S and X end the program ----------------------------------------------------------------

constexpr int RETURNED = 7;  // stands for "the monitor returned to the calculator"

struct Ending {
  int status;  // the exit status S or X asked for, or RETURNED
  std::string output;
};

int monitor_status() {
  const std::optional<int> ended = TICalcDebug(kHost);
  return ended ? *ended : RETURNED;
}

Ending run_monitor(const TempDir& dir, const std::string& script) {
  feed_stdin(dir, script);
  int status = 0;
  const std::string out = capture_stdout(dir, [&] { status = monitor_status(); });
  return {status, out};
}

// The same with standard output on a terminal (a raw pseudo-terminal, so the text arrives
// byte for byte), where the monitor clears the screen.
Ending run_on_terminal(const TempDir& dir, const std::string& script) {
  feed_stdin(dir, script);
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) std::abort();
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  termios raw;
  if (slave < 0 || tcgetattr(slave, &raw) != 0) std::abort();
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  dup2(slave, STDOUT_FILENO);
  close(slave);
  const int status = monitor_status();
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  std::string out;
  fcntl(master, F_SETFL, O_NONBLOCK);
  char buf[256];
  for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(master);
  return {status, out};
}

TEST_F(Monitor, XEndsWithoutSaving) {
  const std::string image = dir / "image.83";
  std::snprintf(SAVfilename, sizeof SAVfilename, "%s", image.c_str());
  const Ending e = run_monitor(dir, "w 8000 ab x q");
  EXPECT_EQ(e.status, 0);
  EXPECT_EQ(e.output, kDump + "\n: \nADDR  : 0xVALUE : 0x\n: RAM image not saved\n");
  EXPECT_FALSE(std::filesystem::exists(image));
}

TEST_F(Monitor, SSavesTheImageAndEnds) {
  const std::string image = dir / "image.83";
  std::snprintf(SAVfilename, sizeof SAVfilename, "%s", image.c_str());
  const Ending e = run_monitor(dir, "w 8000 ab s q");
  EXPECT_EQ(e.status, 0);
  EXPECT_EQ(e.output, kDump + "\n: \nADDR  : 0xVALUE : 0x\n: RAM image saved to: " + image + "\n");
  const std::string saved = read_text(image);
  ASSERT_EQ(saved.size(), SAVSIZE);
  EXPECT_EQ(static_cast<uint8_t>(saved[0]), 0xAB) << "the monitor's write is in the image";
}

// A save that fails must not claim success, nor end the program and lose the calculator.
TEST_F(Monitor, SWithAFailingSaveStaysInTheMonitor) {
  const std::string image = dir / "no-such-directory/image.83";
  std::snprintf(SAVfilename, sizeof SAVfilename, "%s", image.c_str());
  const Ending e = run_monitor(dir, "s q");
  EXPECT_EQ(e.status, RETURNED);
  const std::string said = kDump + "\n: RAM image not saved: could not write " + image + ": ";
  EXPECT_EQ(e.output.substr(0, said.size()), said);
  const std::string then = "\n\n: ";
  ASSERT_GT(e.output.size(), said.size() + then.size()) << "a reason is given";
  EXPECT_EQ(e.output.substr(e.output.size() - then.size()), then);
  EXPECT_EQ(e.output.find("saved to"), std::string::npos);
}

// On a terminal the monitor starts on a cleared screen, C clears it again, and S and X clear
// it once more before their last word.
TEST_F(Monitor, ClearsTheTerminalOnEntryAndBeforeLeaving) {
  const std::string clear = "\x1b[H\x1b[2J";
  const std::string image = dir / "image.83";
  std::snprintf(SAVfilename, sizeof SAVfilename, "%s", image.c_str());
  struct Row {
    const char* name;
    std::string script;
    int status;
    std::string output;
  };
  const Row rows[] = {
      {"q", "q", RETURNED, clear + kDump + "\n: "},
      {"c", "c q", RETURNED, clear + kDump + "\n: " + clear + kDump + "\n: "},
      {"x", "x", 0, clear + kDump + "\n: " + clear + "RAM image not saved\n"},
      {"s", "s", 0, clear + kDump + "\n: " + clear + "RAM image saved to: " + image + "\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Ending e = run_on_terminal(dir, row.script);
    EXPECT_EQ(e.status, row.status);
    EXPECT_EQ(e.output, row.output);
  }
}

}  // namespace
