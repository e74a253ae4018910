// cmdline_test.cpp: the zelkora program's command line, run for real in a scratch directory:
// what it prints, its exit status, and which ROM and RAM image it takes.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/lib/exec.h"
#include "tests/lib/tempdir.h"
#include "tests/shell/program.h"

namespace {

constexpr size_t ROM_128K = 131072;
constexpr size_t ROM_256K = 262144;
constexpr int STATUS_RUNNING = 1000;  // still running when the wait was over

struct Outcome {
  std::string out, err;
  int status;    // exit status, or STATUS_RUNNING
  bool stopped;  // it was running when the wait was over and was sent SIGTERM
};

// Runs zelkora with the arguments in dir, headless. A program that is still running after
// `wait` has passed start-up; it is then stopped (SIGTERM, then SIGKILL).
Outcome finish(Program& p, std::chrono::milliseconds wait) {
  Outcome r{"", "", STATUS_RUNNING, false};
  if (!p.wait_for(wait)) {
    r.stopped = true;
    p.stop();
  }
  r.status = p.status();
  r.out = p.out();
  r.err = p.err();
  return r;
}

Outcome run(const TempDir& dir, const std::vector<std::string>& args,
            std::chrono::milliseconds wait) {
  Program p(dir.path, args);
  return finish(p, wait);
}

// The options' lines of the usage text.
const char kOptionLines[] =
    "-bmp [filename]\t\t: specify BMP filename for snapshot\n"
    "-help\t\t\t: show this screen\n"
    "-link [Gx,Px,Sx,K]\t: link options\n"
    "-rom [filename]\t\t: specify alternate ROM filename\n"
    "-script [filename]\t: run the script (- : standard input) with no window\n"
    "-seed [number]\t\t: the R register's start, default 0 with -script\n"
    "-speed [percent]\t: emulation speed, 0 = as fast as possible\n"
    "-scale [n]\t\t: window size, LCD pixels to screen pixels (1 to 16)\n"
    "-frame\t\t\t: show the whole 320 x 200 screen frame, no keypad\n"
    "-nokeypad\t\t: show the LCD without the keypad (Num Lock toggles)\n"
    "-nosound\t\t: no sound (the link lines of mode K stay silent)\n"
    "-keys [typed|position]\t: keys as typed, or by their place (the default)\n"
    "-send [filename]\t: send a calculator file once it runs (repeatable)\n"
    "-receive [directory]\t: where received variables go (default: here)\n"
    "-get [name]\t\t: fetch a variable, all: every one (TI-83/86; repeatable)\n"
    "-symbols [filename]\t: the debugger's symbols (pasmo's symbol file)\n"
    "-debugger\t\t: start in the debugger, before the first instruction\n";

// The usage text; on an 80-column terminal the rules of 80 dashes end without a line end, as
// the row they fill ends there; anywhere else each ends its line.
std::string usage(const std::string& rule_end) {
  const std::string rule = std::string(80, '-') + rule_end;
  return "Zelkora v0.4\nThe Zelkora developers\nzelkora@example.org\nhttps://example.org/zelkora\n" +
         rule + "Usage: zelkora [calc] [options]\n" + rule + kOptionLines;
}
const std::string kUsage = usage("\n");
const std::string kInvalid = "\aInvalid paramaters!\n";
std::string load_error(const std::string& name) { return "\aError loading " + name + "!\n"; }

const std::string kLong(300, 'a');

// A program that passed start-up runs until it is stopped; SIGTERM then saves the RAM image
// under its name and ends with status 0.
struct Saved {
  std::string image;
  size_t size;
};
constexpr size_t IMAGE_82 = 33579, IMAGE_83 = 33580, IMAGE_85 = 32808, IMAGE_86 = 131113;

struct Case {
  const char* name;
  std::vector<std::pair<std::string, size_t>> files;  // name and size, made in the directory
  std::vector<std::string> dirs;                      // directories made there
  std::vector<std::string> args;
  std::string out;  // exact output, when it ends by itself
  int status;
  Saved saved = {};  // when it runs: the RAM image that it saves when stopped
};

Case runs(const char* name, std::vector<std::pair<std::string, size_t>> files,
          std::vector<std::string> args, Saved saved) {
  return {name,
          std::move(files),
          {},
          std::move(args),
          "RAM image saved to: " + saved.image + "\n",
          STATUS_RUNNING,
          saved};
}

// clang-format off
const Case kCases[] = {
    // --- help and invalid models ---
    {"no argument shows the usage", {}, {}, {}, kUsage, 0},
    {"-help alone shows the usage", {}, {}, {"-help"}, kUsage, 0},
    {"--help alone shows the usage", {}, {}, {"--help"}, kUsage, 0},
    {"-h alone shows the usage", {}, {}, {"-h"}, kUsage, 0},
    {"--version alone prints the first line", {}, {}, {"--version"}, "Zelkora v0.4\n", 0},
    {"-v alone prints the first line", {}, {}, {"-v"}, "Zelkora v0.4\n", 0},
    {"--help after the model", {}, {}, {"83", "--help"}, kUsage, 0},
    {"-v after the model, before its ROM is loaded", {}, {}, {"83", "-v"}, "Zelkora v0.4\n", 0},
    {"--help before other words is a file name without a dot", {}, {}, {"--help", "83"}, kInvalid,
     255},
    {"---help is no option", {}, {}, {"83", "---help"}, load_error("ti83.rom"), 255},
    {"-help before other words is a file name without a dot", {}, {}, {"-help", "83"}, kInvalid,
     255},
    {"84 is no model", {}, {}, {"84"}, kInvalid, 255},
    {"81 is no model", {}, {}, {"81"}, kInvalid, 255},
    {"87 is no model", {}, {}, {"87"}, kInvalid, 255},
    {"a name without a dot", {}, {}, {"work"}, kInvalid, 255},
    {"a dot only in a folder's name gives no model", {}, {"x.83"}, {"x.83/work"}, kInvalid, 255},
    {"a RAM image name longer than 255 characters", {}, {}, {kLong + ".83"}, kInvalid, 255},

    // --- which ROM and which RAM image ---
    {"the model needs its ROM", {}, {}, {"83"}, load_error("ti83.rom"), 255},
    {"338 is the TI-82 (modulo 256)", {}, {}, {"338"}, load_error("ti82.rom"), 255},
    runs("338 starts the TI-82 with image.82", {{"ti82.rom", ROM_128K}}, {"338"},
         {"image.82", IMAGE_82}),
    runs("-174 is the TI-82: the low 8 bits of a negative number", {{"ti82.rom", ROM_128K}},
         {"-174"}, {"image.82", IMAGE_82}),
    runs("white space before the number is skipped", {{"ti85.rom", ROM_128K}}, {"\t 85"},
         {"image.85", IMAGE_85}),
    runs("after the dot, white space and a sign too", {{"ti86.rom", ROM_256K}}, {"save.\v+86"},
         {"save.\v+86", IMAGE_86}),
    {"83.sav is the TI-83 with image.83", {{"ti83.rom", ROM_256K}, {"image.83", 5}}, {},
     {"83.sav"}, load_error("image.83"), 255},
    {"work.86 is the TI-86 with the RAM image work.86", {{"ti86.rom", ROM_256K}, {"work.86", 5}},
     {}, {"work.86"}, load_error("work.86"), 255},
    runs("work.86 starts on ti86.rom without an image", {{"ti86.rom", ROM_256K}}, {"work.86"},
         {"work.86", IMAGE_86}),
    runs("83.sav starts with image.83", {{"ti83.rom", ROM_256K}}, {"83.sav"},
         {"image.83", IMAGE_83}),
    runs("a new WORK.83 is made as typed", {{"ti83.rom", ROM_256K}}, {"WORK.83"},
         {"WORK.83", IMAGE_83}),
    // The model is the suffix of the file's own name; where that is none, the text after the
    // first dot of the file's own name.
    runs("a.b.83 is the TI-83", {{"ti83.rom", ROM_256K}}, {"a.b.83"}, {"a.b.83", IMAGE_83}),
    runs("./work.83 is the TI-83", {{"ti83.rom", ROM_256K}}, {"./work.83"}, {"./work.83", IMAGE_83}),
    {"x.y/work.82 is the TI-82", {{"ti82.rom", ROM_128K}}, {"x.y"}, {"x.y/work.82"},
     "RAM image saved to: x.y/work.82\n", STATUS_RUNNING, {"x.y/work.82", IMAGE_82}},
    runs("work.85.old is the TI-85", {{"ti85.rom", ROM_128K}}, {"work.85.old"}, {"work.85.old", IMAGE_85}),
    // A new image in a folder with capitals: as typed where that folder is there, lower-cased
    // where only the lower-cased one is.
    {"a new Case/Work.83 in Case/", {{"ti83.rom", ROM_256K}}, {"Case"}, {"Case/Work.83"},
     "RAM image saved to: Case/Work.83\n", STATUS_RUNNING, {"Case/Work.83", IMAGE_83}},
    {"a new CASE/Work.83 in case/", {{"ti83.rom", ROM_256K}}, {"case"}, {"CASE/Work.83"},
     "RAM image saved to: case/work.83\n", STATUS_RUNNING, {"case/work.83", IMAGE_83}},
    {"the RAM image name is lower-cased", {{"ti83.rom", ROM_256K}, {"work.83", 5}}, {},
     {"WORK.83"}, load_error("work.83"), 255},
    {"the RAM image name as typed when only that exists", {{"ti83.rom", ROM_256K}, {"WORK.83", 5}},
     {}, {"WORK.83"}, load_error("WORK.83"), 255},
    {"the RAM image named wins over its lower-cased twin", {{"ti83.rom", ROM_256K}, {"WORK.83", 5}, {"work.83", IMAGE_83}},
     {}, {"WORK.83"}, load_error("WORK.83"), 255},
    {"the ROM named wins over its lower-cased twin", {{"MyRom.rom", 5}, {"myrom.rom", ROM_256K}}, {},
     {"83", "-rom", "MyRom.rom"}, load_error("MyRom.rom"), 255},
    {"an unreadable RAM image is an error, not a cold start", {{"ti85.rom", ROM_128K}},
     {"image.85"}, {"85"}, load_error("image.85"), 255},
    runs("TI-82 starts on a ROM of its size", {{"ti82.rom", ROM_128K}}, {"82"}, {"image.82", IMAGE_82}),
    runs("TI-85 starts on a ROM of its size", {{"ti85.rom", ROM_128K}}, {"85"}, {"image.85", IMAGE_85}),
    {"a ROM one byte short", {{"ti82.rom", ROM_128K - 1}}, {}, {"82"}, load_error("ti82.rom"),
     255},
    {"a ROM one byte long", {{"ti86.rom", ROM_256K + 1}}, {}, {"86"}, load_error("ti86.rom"),
     255},
    {"a TI-82 ROM for a TI-83", {{"ti83.rom", ROM_128K}}, {}, {"83"}, load_error("ti83.rom"),
     255},

    // --- options ---
    runs("-rom names the ROM, lower-cased", {{"myrom.rom", ROM_256K}}, {"83", "-rom", "MyRom.ROM"},
         {"image.83", IMAGE_83}),
    {"-rom missing in lower case and as typed", {}, {}, {"83", "-rom", "MyRom.ROM"},
     load_error("MyRom.ROM"), 255},
    runs("-rom as typed when only that exists", {{"MyRom.ROM", ROM_256K}}, {"83", "-rom", "MyRom.ROM"},
         {"image.83", IMAGE_83}),
    {"-rom with a wrong size", {{"other.rom", 100}}, {}, {"82", "-rom", "other.rom"},
     load_error("other.rom"), 255},
    runs("-rom as the last word is ignored", {{"ti83.rom", ROM_256K}}, {"83", "-rom"},
         {"image.83", IMAGE_83}),
    {"-rom name longer than 255 characters", {}, {}, {"83", "-rom", kLong}, kInvalid, 255},
    {"-bmp name longer than 255 characters", {}, {}, {"83", "-bmp", kLong}, kInvalid, 255},
    {"a value is examined as an option too", {}, {}, {"83", "-bmp", "-help"}, kUsage, 0},
    {"-help after the model", {}, {}, {"86", "x", "-help"}, kUsage, 0},
    {"options are case-sensitive", {}, {}, {"83", "-HELP"}, load_error("ti83.rom"), 255},
    runs("-link as the last word is ignored", {{"ti82.rom", ROM_128K}}, {"82", "-link"},
         {"image.82", IMAGE_82}),
    {"-link G0 is invalid", {}, {}, {"83", "-link", "G0"}, kInvalid, 255},
    {"-link X1 is invalid", {}, {}, {"83", "-link", "X1"}, kInvalid, 255},
    {"-link P needs a digit", {}, {}, {"83", "-link", "P"}, kInvalid, 255},
    {"-link G on a port that cannot be opened says so and runs on", {{"ti83.rom", ROM_256K}}, {},
     {"83", "-link", "G9"}, "Error opening COM port!\a\nRAM image saved to: image.83\n",
     STATUS_RUNNING, {"image.83", IMAGE_83}},
    {"each -link in turn; the last mode stays", {{"ti83.rom", ROM_256K}}, {},
     {"83", "-link", "G9", "-link", "K"}, "Error opening COM port!\a\nRAM image saved to: image.83\n",
     STATUS_RUNNING, {"image.83", IMAGE_83}},
    runs("-link p2", {{"ti82.rom", ROM_128K}}, {"82", "-link", "p2"}, {"image.82", IMAGE_82}),
    runs("-link K7", {{"ti85.rom", ROM_128K}}, {"85", "-link", "K7"}, {"image.85", IMAGE_85}),
    runs("-speed 0", {{"ti86.rom", ROM_256K}}, {"86", "-speed", "0"}, {"image.86", IMAGE_86}),
    runs("-speed 10000", {{"ti83.rom", ROM_256K}}, {"83", "-speed", "10000"}, {"image.83", IMAGE_83}),
    {"-speed above 10000", {}, {}, {"83", "-speed", "10001"}, kInvalid, 255},
    {"-speed not a whole number", {}, {}, {"83", "-speed", "50%"}, kInvalid, 255},
    {"-speed negative", {}, {}, {"83", "-speed", "-5"}, kInvalid, 255},
    {"-speed empty", {}, {}, {"83", "-speed", ""}, kInvalid, 255},
    runs("-speed as the last word is ignored", {{"ti83.rom", ROM_256K}}, {"83", "-speed"},
         {"image.83", IMAGE_83}),
    runs("-scale 1 and -scale 16", {{"ti85.rom", ROM_128K}}, {"85", "-scale", "1", "-scale", "16"},
         {"image.85", IMAGE_85}),
    {"-scale 0", {}, {}, {"83", "-scale", "0"}, kInvalid, 255},
    {"-scale 17", {}, {}, {"83", "-scale", "17"}, kInvalid, 255},
    {"-scale not a whole number", {}, {}, {"83", "-scale", "4x"}, kInvalid, 255},
    runs("-frame and -nokeypad take no value", {{"ti83.rom", ROM_256K}}, {"83", "-frame", "-nokeypad", "-speed", "50"},
         {"image.83", IMAGE_83}),
    runs("-keys typed and -keys position", {{"ti83.rom", ROM_256K}}, {"83", "-keys", "typed", "-keys", "position"},
         {"image.83", IMAGE_83}),
    {"-keys of another name", {}, {}, {"83", "-keys", "Typed"}, kInvalid, 255},
    runs("-nokeypad as the last word", {{"ti82.rom", ROM_128K}}, {"82", "-nokeypad"}, {"image.82", IMAGE_82}),
    runs("-symbols loads a symbol file", {{"ti83.rom", ROM_256K}, {"prog.sym", 0}},
         {"83", "-symbols", "prog.sym"}, {"image.83", IMAGE_83}),
    {"-symbols that cannot be read", {}, {}, {"83", "-symbols", "none.sym"}, kInvalid, 255},
    {"-symbols that is not a symbol file", {{"ti83.rom", ROM_256K}}, {},
     {"83", "-symbols", "ti83.rom"}, kInvalid, 255},
    runs("-symbols as the last word is ignored", {{"ti83.rom", ROM_256K}}, {"83", "-symbols"},
         {"image.83", IMAGE_83}),
    {"-debugger with -script", {{"ti83.rom", ROM_256K}, {"s.txt", 0}}, {},
     {"83", "-debugger", "-script", "s.txt"}, kInvalid, 255},
};
// clang-format on

// Every case starts at once, each in a folder of its own, and is then waited for in turn: a
// case that runs must still run 400 ms after the start, one that ends must end within 20 s.
TEST(CommandLine, Cases) {
  setenv("ZELKORA_COM9", "/nonexistent/ttyS8", 1);  // a serial port that is not there
  std::vector<std::unique_ptr<TempDir>> dirs;
  std::vector<std::unique_ptr<Program>> programs;
  for (const Case& c : kCases) {
    const TempDir& dir = *dirs.emplace_back(std::make_unique<TempDir>());
    for (const auto& [name, size] : c.files) write_file(dir / name, std::vector<uint8_t>(size));
    for (const std::string& d : c.dirs) std::filesystem::create_directory(dir / d);
    programs.push_back(std::make_unique<Program>(dir.path, c.args));
  }
  const auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    SCOPED_TRACE(c.name);
    const bool running = c.status == STATUS_RUNNING;
    const auto end = start + std::chrono::milliseconds(running ? 400 : 20000);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::max(end - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration{}));
    const Outcome r = finish(*programs[i], left);
    const TempDir& dir = *dirs[i];
    EXPECT_EQ(r.out, c.out);
    if (running) {
      EXPECT_TRUE(r.stopped) << "ended by itself with status " << r.status;
      EXPECT_EQ(r.status, 0);
      std::error_code ec;
      EXPECT_EQ(std::filesystem::file_size(dir / c.saved.image, ec), c.saved.size) << c.saved.image;
    } else {
      EXPECT_FALSE(r.stopped);
      EXPECT_EQ(r.status, c.status);
    }
  }
}

// What is wrong with a command line, on stderr: the reason after "Invalid paramaters!", and a
// warning for each word that is ignored while the start goes on (here up to the missing ROM, or
// into a running calculator).
TEST(CommandLine, SaysWhatIsWrong) {
  const std::string calc_first =
      ": expected the calculator first: 82, 83, 85 or 86, or a RAM image named after it (work.83)\n";
  // Without a ROM of the default name, the free firmware (beside the program in the build) is
  // named too.
  const std::string no_rom =
      "zelkora: ti83.rom: No such file or directory\n"
      "zelkora: Zelkora's own free firmware for the TI-83 is " +
      (std::filesystem::path(ZELKORA_BINARY).parent_path() / "firmware" / "ti83.rom").string() +
      ": start it with \"zelkora 83 -rom free\"\n";
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::string out, err;
    bool rom = false;  // with a ROM the calculator starts and runs
  };
  // clang-format off
  const Row rows[] = {
      {"model 84", {"84"}, kInvalid, "zelkora: 84" + calc_first},
      {"-help before the model", {"-help", "83"}, kInvalid, "zelkora: -help" + calc_first},
      {"an image name without a model", {"x.83/work"}, kInvalid, "zelkora: x.83/work" + calc_first},
      {"-scale 99", {"83", "-scale", "99"}, kInvalid,
       "zelkora: -scale 99: expected a whole number from 1 to 16\n"},
      {"-keys sideways", {"83", "-keys", "sideways"}, kInvalid,
       "zelkora: -keys sideways: expected typed or position\n"},
      {"-speed abc", {"83", "-speed", "abc"}, kInvalid,
       "zelkora: -speed abc: expected a percentage from 0 to 10000\n"},
      {"an empty value shows as \"\"", {"83", "-speed", ""}, kInvalid,
       "zelkora: -speed \"\": expected a percentage from 0 to 10000\n"},
      {"an empty first word", {""}, kInvalid, "zelkora: \"\"" + calc_first},
      {"-link X3", {"83", "-link", "X3"}, kInvalid,
       "zelkora: -link X3: expected K, G1 to G9, P1 to P9 or S1 to S9\n"},
      {"-link G10", {"83", "-link", "G10"}, kInvalid,
       "zelkora: -link G10: expected K, G1 to G9, P1 to P9 or S1 to S9\n"},
      {"-link G1x", {"83", "-link", "G1x"}, kInvalid,
       "zelkora: -link G1x: expected K, G1 to G9, P1 to P9 or S1 to S9\n"},
      {"-link S10", {"83", "-link", "S10"}, kInvalid,
       "zelkora: -link S10: expected K, G1 to G9, P1 to P9 or S1 to S9\n"},
      {"-link K12", {"83", "-link", "K12"}, kInvalid,
       "zelkora: -link K12: expected K, G1 to G9, P1 to P9 or S1 to S9\n"},
      {"-seed -5", {"83", "-seed", "-5"}, kInvalid,
       "zelkora: -seed -5: expected a whole number from 0 to 4294967295\n"},
      {"-rom too long", {"83", "-rom", kLong}, kInvalid,
       "zelkora: -rom " + kLong + ": the name is longer than 255 characters\n"},
      {"-receive that is no directory", {"83", "-receive", "nowhere"}, kInvalid,
       "zelkora: -receive nowhere: No such file or directory\n"},
      {"-script with nothing after it", {"83", "-script"}, kInvalid,
       "zelkora: -script: a script file (- reads standard input) must follow it\n"},
      {"an unknown option, then the start goes on", {"83", "-bogus"}, load_error("ti83.rom"),
       "zelkora: warning: -bogus: no such option, ignored (zelkora -help lists them)\n" + no_rom},
      {"a stray word", {"83", "extra"}, load_error("ti83.rom"),
       "zelkora: warning: extra: ignored: neither an option nor the value of one\n" + no_rom},
      {"an option with no value after it", {"83", "-bmp"}, load_error("ti83.rom"),
       "zelkora: warning: -bmp: a file name must follow it; ignored\n" + no_rom},
      {"values, also those that look like options, are no stray words",
       {"83", "-bmp", "-x.bmp", "-rom", "-frame", "-send", "a.83p", "-frame", "-seed", "7"},
       load_error("-frame"), "zelkora: -frame: No such file or directory\n"},
      {"warnings and a refused value", {"83", "x", "-y", "-scale", "0"}, kInvalid,
       "zelkora: warning: x: ignored: neither an option nor the value of one\n"
       "zelkora: warning: -y: no such option, ignored (zelkora -help lists them)\n"
       "zelkora: -scale 0: expected a whole number from 1 to 16\n"},
      {"the calculator runs after the warnings", {"83", "extra", "-nosuch"},
       "RAM image saved to: image.83\n",
       "zelkora: warning: extra: ignored: neither an option nor the value of one\n"
       "zelkora: warning: -nosuch: no such option, ignored (zelkora -help lists them)\n",
       true},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    if (row.rom) write_file(dir / "ti83.rom", std::vector<uint8_t>(ROM_256K));
    const Outcome r = run(dir, row.args, std::chrono::milliseconds(row.rom ? 400 : 20000));
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(r.stopped, row.rom);
    EXPECT_EQ(r.status, row.rom ? 0 : 255);
  }
}

// A symbol file's bad line, as the message repeats it, carries no escape sequence to the
// terminal: a control character shows as a blank, a byte from 7Fh on as \xNN.
TEST(CommandLine, ASymbolFilesBadLineIsShownEscaped) {
  TempDir dir;
  write_text(dir / "bad.sym",
             "main = 9Dh\n\x1b[2J\x9b"
             "2J = 1\n");
  const Outcome r = run(dir, {"83", "-symbols", "bad.sym"}, std::chrono::milliseconds(20000));
  EXPECT_EQ(r.out, kInvalid);
  EXPECT_EQ(r.err, "zelkora: -symbols bad.sym: bad.sym: line 2 not understood:  [2J\\x9B2J = 1\n");
  EXPECT_EQ(r.status, 255);
}

// The usage text on a terminal of the given width: what the program writes to it, untouched by
// the terminal's own line handling.
std::string usage_on_terminal(unsigned short columns) {
  int master, slave;
  winsize size{};
  size.ws_col = columns;
  size.ws_row = 24;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return "openpty failed";
  termios raw{};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(slave, STDOUT_FILENO);
    close(master);
    close(slave);
    exec_zelkora({});
  }
  close(slave);
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(master, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) text.append(buf, static_cast<size_t>(n));
  close(master);
  waitpid(pid, nullptr, 0);
  return text;
}

// On an 80-column terminal the text is as it always was: each rule fills its row, so nothing
// ends it. On a terminal of another width, as in a pipe, each rule ends its line. A terminal is
// cleared first.
TEST(CommandLine, UsageRulesEndTheirLinesUnlessTheyFillTheRow) {
  const std::string clear = "\x1b[H\x1b[2J";
  EXPECT_EQ(usage_on_terminal(80), clear + usage(""));
  EXPECT_EQ(usage_on_terminal(120), clear + usage("\n"));
  EXPECT_EQ(usage_on_terminal(79), clear + usage("\n"));
}

}  // namespace
