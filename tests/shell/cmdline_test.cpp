// cmdline_test.cpp: the zelkora program's command line, run for real in a scratch directory:
// what it prints, its exit status, and which ROM and RAM image it takes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/shell/tempdir.h"

namespace {

constexpr size_t ROM_128K = 131072;
constexpr size_t ROM_256K = 262144;
constexpr int STATUS_RUNNING = 1000;  // the emulator started and was still running

struct Outcome {
  std::string out;
  int status;  // exit status, or STATUS_RUNNING
};

// Runs zelkora with the arguments in dir, headless. A program that is still running after
// `wait` has passed start-up; it is then stopped (SIGTERM, then SIGKILL).
Outcome run(const TempDir& dir, const std::vector<std::string>& args, std::chrono::milliseconds wait) {
  int pipe_fd[2];
  if (pipe(pipe_fd) != 0) return {"pipe failed", -1};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fd[1], STDOUT_FILENO);
    close(pipe_fd[0]);
    close(pipe_fd[1]);
    if (chdir(dir.path.c_str()) != 0) _exit(127);
    setenv("ZELKORA_VIDEO", "headless", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::vector<char*> argv = {const_cast<char*>(ZELKORA_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(ZELKORA_BINARY, argv.data());
    _exit(127);
  }
  close(pipe_fd[1]);
  fcntl(pipe_fd[0], F_SETFL, O_NONBLOCK);

  Outcome r{"", STATUS_RUNNING};
  auto drain = [&] {
    char buf[4096];
    ssize_t n;
    while ((n = read(pipe_fd[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
  };
  int wstatus = 0;
  bool exited = false;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < deadline) {
    drain();
    if (waitpid(pid, &wstatus, WNOHANG) == pid) {
      exited = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (exited) {
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  } else {
    kill(pid, SIGTERM);
    const auto grace = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (waitpid(pid, &wstatus, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > grace) {
        kill(pid, SIGKILL);
        waitpid(pid, &wstatus, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  drain();
  close(pipe_fd[0]);
  return r;
}

const std::string kDashes(80, '-');
const std::string kUsage =
    "Zelkora v0.4\nThe Zelkora developers\nzelkora@example.org\nhttps://example.org/zelkora\n" +
    kDashes + "Usage: zelkora [calc] [options]\n" + kDashes +
    "-bmp [filename]\t\t: specify BMP filename for snapshot\n"
    "-help\t\t\t: show this screen\n"
    "-link [Gx,Px,Sx,K]\t: link options\n"
    "-rom [filename]\t\t: specify alternate ROM filename\n"
    "-speed [percent]\t: emulation speed, 0 = as fast as possible\n";
const std::string kInvalid = "\aInvalid paramaters!\n";
std::string load_error(const std::string& name) { return "\aError loading " + name + "!\n"; }

const std::string kLong(300, 'a');

// The program started: no message of its own at start-up.
constexpr const char* STARTED = "";

struct Case {
  const char* name;
  std::vector<std::pair<std::string, size_t>> files;  // name and size, made in the directory
  std::vector<std::string> dirs;                      // directories made there
  std::vector<std::string> args;
  std::string out;  // exact output; STARTED: the emulator ran
  int status;       // 0, 255 or STATUS_RUNNING (also 0 when the emulator ends by itself)
};

const Case kCases[] = {
    // --- help and invalid models ---
    {"no argument shows the usage", {}, {}, {}, kUsage, 0},
    {"-help alone shows the usage", {}, {}, {"-help"}, kUsage, 0},
    {"-help before other words is a file name without a dot", {}, {}, {"-help", "83"}, kInvalid,
     255},
    {"84 is no model", {}, {}, {"84"}, kInvalid, 255},
    {"81 is no model", {}, {}, {"81"}, kInvalid, 255},
    {"87 is no model", {}, {}, {"87"}, kInvalid, 255},
    {"a name without a dot", {}, {}, {"work"}, kInvalid, 255},
    {"the text after the first dot counts", {}, {}, {"a.b.83"}, kInvalid, 255},
    {"a RAM image name longer than 255 characters", {}, {}, {kLong + ".83"}, kInvalid, 255},

    // --- which ROM and which RAM image ---
    {"the model needs its ROM", {}, {}, {"83"}, load_error("ti83.rom"), 255},
    {"338 is the TI-82 (modulo 256)", {}, {}, {"338"}, load_error("ti82.rom"), 255},
    {"83.sav is the TI-83 with image.83", {{"ti83.rom", ROM_256K}, {"image.83", 5}}, {},
     {"83.sav"}, load_error("image.83"), 255},
    {"work.86 is the TI-86 with the RAM image work.86", {{"ti86.rom", ROM_256K}, {"work.86", 5}},
     {}, {"work.86"}, load_error("work.86"), 255},
    {"work.86 starts on ti86.rom without an image", {{"ti86.rom", ROM_256K}}, {}, {"work.86"},
     STARTED, STATUS_RUNNING},
    {"the RAM image name is lower-cased", {{"ti83.rom", ROM_256K}, {"work.83", 5}}, {},
     {"WORK.83"}, load_error("work.83"), 255},
    {"an unreadable RAM image is an error, not a cold start", {{"ti85.rom", ROM_128K}},
     {"image.85"}, {"85"}, load_error("image.85"), 255},
    {"each model starts on a ROM of its size", {{"ti85.rom", ROM_128K}}, {}, {"85"}, STARTED,
     STATUS_RUNNING},
    {"a ROM one byte short", {{"ti82.rom", ROM_128K - 1}}, {}, {"82"}, load_error("ti82.rom"),
     255},
    {"a ROM one byte long", {{"ti86.rom", ROM_256K + 1}}, {}, {"86"}, load_error("ti86.rom"),
     255},
    {"a TI-82 ROM for a TI-83", {{"ti83.rom", ROM_128K}}, {}, {"83"}, load_error("ti83.rom"),
     255},

    // --- options ---
    {"-rom names the ROM, lower-cased", {{"myrom.rom", ROM_256K}}, {}, {"83", "-rom", "MyRom.ROM"},
     STARTED, STATUS_RUNNING},
    {"-rom missing in lower case and as typed", {}, {}, {"83", "-rom", "MyRom.ROM"},
     load_error("myrom.rom"), 255},
    {"-rom as typed when only that exists", {{"MyRom.ROM", ROM_256K}}, {},
     {"83", "-rom", "MyRom.ROM"}, STARTED, STATUS_RUNNING},
    {"-rom with a wrong size", {{"other.rom", 100}}, {}, {"82", "-rom", "other.rom"},
     load_error("other.rom"), 255},
    {"-rom as the last word is ignored", {{"ti83.rom", ROM_256K}}, {}, {"83", "-rom"}, STARTED,
     STATUS_RUNNING},
    {"-rom name longer than 255 characters", {}, {}, {"83", "-rom", kLong}, kInvalid, 255},
    {"-bmp name longer than 255 characters", {}, {}, {"83", "-bmp", kLong}, kInvalid, 255},
    {"a value is examined as an option too", {}, {}, {"83", "-bmp", "-help"}, kUsage, 0},
    {"-help after the model", {}, {}, {"86", "x", "-help"}, kUsage, 0},
    {"options are case-sensitive", {}, {}, {"83", "-HELP"}, load_error("ti83.rom"), 255},
    {"-link as the last word is ignored", {{"ti82.rom", ROM_128K}}, {}, {"82", "-link"}, STARTED,
     STATUS_RUNNING},
    {"-speed 0", {{"ti83.rom", ROM_256K}}, {}, {"83", "-speed", "0"}, STARTED, STATUS_RUNNING},
    {"-speed 10000", {{"ti83.rom", ROM_256K}}, {}, {"83", "-speed", "10000"}, STARTED,
     STATUS_RUNNING},
    {"-speed above 10000", {}, {}, {"83", "-speed", "10001"}, kInvalid, 255},
    {"-speed not a whole number", {}, {}, {"83", "-speed", "50%"}, kInvalid, 255},
    {"-speed negative", {}, {}, {"83", "-speed", "-5"}, kInvalid, 255},
    {"-speed empty", {}, {}, {"83", "-speed", ""}, kInvalid, 255},
    {"-speed as the last word is ignored", {{"ti83.rom", ROM_256K}}, {}, {"83", "-speed"},
     STARTED, STATUS_RUNNING},
};

TEST(CommandLine, Cases) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const auto& [name, size] : c.files) write_file(dir / name, std::vector<uint8_t>(size));
    for (const std::string& d : c.dirs) std::filesystem::create_directory(dir / d);
    const bool runs = c.status == STATUS_RUNNING;
    const Outcome r = run(dir, c.args, std::chrono::milliseconds(runs ? 400 : 20000));
    if (runs) {
      // Nothing went wrong at start-up; the emulator ran until stopped (or, with a core that
      // returns at once, ended with status 0). What it prints on leaving is not start-up's.
      EXPECT_TRUE(r.status == STATUS_RUNNING || r.status == 0) << "status " << r.status;
      EXPECT_EQ(r.out.find("\a"), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(r.out, c.out);
      EXPECT_EQ(r.status, c.status);
    }
  }
}

}  // namespace
