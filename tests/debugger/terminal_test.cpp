// The monitor in the real program, as its user meets it in a terminal: zelkora -debugger with
// no window, its standard input and output a pseudo-terminal, keys typed as a person types
// them. Lines are edited and come back from the history; an answer typed on the command's
// line shows at its prompt; Ctrl-C at the prompt ends the program as F11 does. The same
// words through a pipe read exactly as they always did.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "tests/lib/exec.h"
#include "tests/lib/tempdir.h"

namespace {

const std::string kRom = ZELKORA_FIRMWARE_DIR "/ti83.rom";
const std::string kSymbolFile = ZELKORA_FIRMWARE_DIR "/ti83.sym";

// The firmware's first byte, which "r 0" reads back.
std::string first_rom_byte() {
  const std::vector<uint8_t> rom = read_file(kRom);
  char s[8];
  std::snprintf(s, sizeof s, "%02X", rom.empty() ? 0u : unsigned(rom[0]));
  return s;
}

// zelkora on the far side of a pseudo-terminal, 80 x 24, as a terminal emulator runs it.
class Terminal {
 public:
  Terminal(const TempDir& dir, const std::vector<std::string>& args) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (chdir(dir.path.c_str()) != 0) _exit(127);
      setenv("ZELKORA_VIDEO", "headless", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      setenv("TERM", "xterm", 1);
      setenv("HOME", dir.path.c_str(), 1);  // no ~/.editrc of the user's
      exec_zelkora(args);
    }
  }
  ~Terminal() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void type(const std::string& keys) {
    for (char c : keys) {  // one key at a time, as typed
      ASSERT_EQ(write(master_, &c, 1), 1);
      read_for(std::chrono::milliseconds(5));
    }
  }

  // Waits up to 20 s for the screen's text (line ends without their carriage returns) to
  // hold `text` `times` times.
  bool shows(const std::string& text, int times = 1) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (count(text) < times) {
      if (std::chrono::steady_clock::now() > deadline || !read_for(std::chrono::milliseconds(50)))
        return count(text) >= times;
    }
    return true;
  }

  // The exit status once the program has ended (within 20 s), or -1.
  int status() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (status_ < 0 && std::chrono::steady_clock::now() < deadline) {
      read_for(std::chrono::milliseconds(50));
      int w;
      if (waitpid(pid_, &w, WNOHANG) == pid_)
        status_ = WIFEXITED(w) ? WEXITSTATUS(w) : 128 + WTERMSIG(w);
    }
    return status_;
  }

  const std::string& text() const { return text_; }

 private:
  int count(const std::string& text) const {
    int n = 0;
    for (size_t at = text_.find(text); at != std::string::npos; at = text_.find(text, at + 1)) ++n;
    return n;
  }

  // Takes what the program wrote within `wait`; false once the terminal has closed.
  bool read_for(std::chrono::milliseconds wait) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(wait.count())) <= 0) return true;
    char buf[4096];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    for (ssize_t i = 0; i < n; ++i)
      if (buf[i] != '\r') text_ += buf[i];
    return true;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  std::string text_;
};

const std::vector<std::string> kArgs = {"83", "-rom", kRom, "-debugger"};
const std::string kAtBoot = "> 0068  3E 16        ld a,16h\n";  // the firmware's boot entry

TEST(Terminal, LinesAreEditedAndComeBackFromTheHistory) {
  TempDir dir;
  Terminal t(dir, kArgs);
  ASSERT_TRUE(t.shows(kAtBoot)) << t.text();
  const std::string value = "VALUE : 0x" + first_rom_byte() + "\n";

  // An answer on the command's own line shows at its prompt, as if typed there.
  t.type("r 0\r");
  ASSERT_TRUE(t.shows("\nADDR  : 0x0\n" + value)) << t.text();

  // Up brings the line back; Enter runs it again.
  t.type("\x1b[A\r");
  EXPECT_TRUE(t.shows(value, 2)) << t.text();

  // Typed out of order and mended: Ctrl-A goes to the start of the line, where "w " goes in.
  t.type("8000 5a");
  t.type("\x01w \r");
  t.type("r 8000\r");
  EXPECT_TRUE(t.shows("\nADDR  : 0x8000\nVALUE : 0x5A\n")) << t.text();

  // Left, Delete and a digit typed over: "r 8001" becomes "r 8000".
  t.type("r 8001\x1b[D\x1b[3~0\r");
  EXPECT_TRUE(t.shows("\nADDR  : 0x8000\nVALUE : 0x5A\n", 2)) << t.text();

  t.type("x\r");
  EXPECT_EQ(t.status(), 0) << t.text();
  EXPECT_NE(t.text().find("RAM image not saved"), std::string::npos) << t.text();
}

// Tab completes a symbol's name, and lists the names when several fit; `u` names operands.
TEST(Terminal, TabCompletesSymbols) {
  TempDir dir;
  std::vector<std::string> args = kArgs;
  args.insert(args.end(), {"-symbols", kSymbolFile});
  Terminal t(dir, args);
  ASSERT_TRUE(t.shows(kAtBoot + "\n: ")) << t.text();
  // The firmware's names that begin with "sc" in any case, in the order of its symbol file,
  // and where main is (pasmo writes "main:\t\tEQU 000A3H").
  std::string names, main_at;
  std::istringstream sym(read_text(kSymbolFile));
  for (std::string line; std::getline(sym, line);) {
    if (line.size() > 2 && (line[0] | 0x20) == 's' && (line[1] | 0x20) == 'c')
      names +=
          line.substr(0, line.find_first_of(" \t:")) + "  ";  // a label's name ends at its colon
    if (line.rfind("main:", 0) == 0 && line.size() >= 6) main_at = line.substr(line.size() - 5, 4);
  }
  ASSERT_EQ(main_at.size(), 4u) << "no main in " << kSymbolFile;
  // The breakpoint lands on main ("mai" alone is no symbol and no number). How libedit redraws
  // the completed word (in full, or from the cursor on) depends on how fast the keys come.
  t.type("b mai\t\r");
  EXPECT_TRUE(t.shows("\nBreak 1: exec " + main_at + " main\n")) << t.text();
  t.type("u sc\t");
  EXPECT_TRUE(t.shows(names)) << names << "\n" << t.text();
  t.type("an 1\r");
  EXPECT_TRUE(t.shows("scan:\n")) << t.text();
  // The power-on code as its source has it: the stack's top by its constant, not by the
  // variable of the same address.
  t.type("u boot 4\r");
  EXPECT_TRUE(t.shows("ld sp,STACK\n")) << t.text();
  t.type("x\r");
  EXPECT_EQ(t.status(), 0) << t.text();
}

// SIGINT from the terminal while the monitor waits at its prompt: saved and ended, as F11.
TEST(Terminal, CtrlCAtThePromptEndsAsF11Does) {
  TempDir dir;
  Terminal t(dir, kArgs);
  ASSERT_TRUE(t.shows(kAtBoot + "\n: ")) << t.text();
  t.type("\x03");
  EXPECT_EQ(t.status(), 0) << t.text();
  EXPECT_NE(t.text().find("RAM image saved to: image.83"), std::string::npos) << t.text();
}

// Not a terminal: the words and prompts exactly as before, the answers not repeated.
TEST(Terminal, APipeReadsAsItAlwaysDid) {
  TempDir dir;
  write_text(dir / "input", "r 0\nw 8000 5a r 8000\nx\n");
  const std::string cmd = "cd " + dir.path.string() + " && ZELKORA_VIDEO=headless " +
                          ZELKORA_BINARY + " 83 -rom " + kRom + " -debugger < input > output 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string out = read_text(dir / "output");
  const std::string after_dump = out.substr(out.find(kAtBoot) + kAtBoot.size());
  EXPECT_EQ(after_dump, "\n: \nADDR  : 0xVALUE : 0x" + first_rom_byte() +
                            "\n\n: \nADDR  : 0xVALUE : 0x\n: \nADDR  : 0xVALUE : 0x5A\n\n: "
                            "RAM image not saved\n");
}

// A breakpoint on each of the 65536 addresses is set as the monitor numbers them (1 to
// 10000h, a removed number given again), each in about the same time, so that all of them are
// in long before the test's time-out; and a cancelled command drops the rest of its line:
// the x of "w qq x" does not end the program.
TEST(Terminal, EveryAddressABreakpointAndACancelledLine) {
  TempDir dir;
  std::string input = "w qq x\n";
  for (unsigned a = 0; a <= 0xFFFF; ++a) {
    char line[16];
    std::snprintf(line, sizeof line, "b %X\n", a);
    input += line;
  }
  write_text(dir / "input", input + "k 5\nb 4\nb\nx\n");
  const std::string cmd = "cd " + dir.path.string() + " && ZELKORA_VIDEO=headless " +
                          ZELKORA_BINARY + " 83 -rom " + kRom + " -debugger < input > output 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string out = read_text(dir / "output");
  const std::string after_dump = out.substr(out.find(kAtBoot) + kAtBoot.size());
  EXPECT_EQ(
      after_dump.rfind(
          "\n: \nADDR  : 0x\nInvalid number!\n\n: \nBreak 1: exec 0000\n\n: \nBreak 2: exec 0001\n\n",
          0),
      0u)
      << after_dump.substr(0, 200);
  const std::string end =
      ": \nBREAK : 0x\nBreak 5 removed\n\n: \nBreak 5: exec 0004\n\n: \nBreak 1: exec 0000\n";
  EXPECT_NE(out.find("\nBreak FFFF: exec FFFE\n\n: \nBreak 10000: exec FFFF\n\n" + end),
            std::string::npos)
      << out.substr(out.size() - 400);
  EXPECT_NE(out.find("\nBreak 5: exec 0004\nBreak 6: exec 0005\n"), std::string::npos);
  const std::string last = "Break 10000: exec FFFF\n\n: RAM image not saved\n";
  EXPECT_EQ(out.substr(out.size() - last.size()), last);
}

}  // namespace
