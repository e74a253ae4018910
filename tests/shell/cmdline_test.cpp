// cmdline_test.cpp: the zelkora program's command line, run for real in a scratch directory:
// what it prints, its exit status, and which ROM and RAM image it takes.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/lib/tempdir.h"
#include "tests/shell/program.h"

namespace {

constexpr size_t ROM_128K = 131072;
constexpr size_t ROM_256K = 262144;
constexpr int STATUS_RUNNING = 1000;  // still running when the wait was over

struct Outcome {
  std::string out;
  int status;    // exit status, or STATUS_RUNNING
  bool stopped;  // it was running when the wait was over and was sent SIGTERM
};

// Runs zelkora with the arguments in dir, headless. A program that is still running after
// `wait` has passed start-up; it is then stopped (SIGTERM, then SIGKILL).
Outcome run(const TempDir& dir, const std::vector<std::string>& args, std::chrono::milliseconds wait) {
  Program p(dir.path, args);
  Outcome r{"", STATUS_RUNNING, false};
  if (!p.wait_for(wait)) {
    r.stopped = true;
    p.stop();
  }
  r.status = p.status();
  r.out = p.out();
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
    "-script [filename]\t: run the script (- : standard input) with no window\n"
    "-seed [number]\t\t: the R register's start, default 0 with -script\n"
    "-speed [percent]\t: emulation speed, 0 = as fast as possible\n"
    "-scale [n]\t\t: window size, LCD pixels to screen pixels (1 to 16)\n"
    "-frame\t\t\t: show the whole 320 x 200 screen frame, no keypad\n"
    "-nokeypad\t\t: show the LCD without the keypad (Num Lock toggles)\n"
    "-send [filename]\t: send a calculator file once it runs (repeatable)\n"
    "-receive [directory]\t: where received variables go (default: here)\n"
    "-get [name]\t\t: fetch a variable, all: every one (TI-83/86; repeatable)\n"
    "-symbols [filename]\t: the debugger's symbols (pasmo's symbol file)\n"
    "-debugger\t\t: start in the debugger, before the first instruction\n";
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
  return {name, std::move(files), {}, std::move(args), "RAM image saved to: " + saved.image + "\n",
          STATUS_RUNNING, saved};
}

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
    runs("WORK.83 starts with work.83", {{"ti83.rom", ROM_256K}}, {"WORK.83"},
         {"work.83", IMAGE_83}),
    {"the RAM image name is lower-cased", {{"ti83.rom", ROM_256K}, {"work.83", 5}}, {},
     {"WORK.83"}, load_error("work.83"), 255},
    {"the RAM image name as typed when only that exists", {{"ti83.rom", ROM_256K}, {"WORK.83", 5}},
     {}, {"WORK.83"}, load_error("WORK.83"), 255},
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
     load_error("myrom.rom"), 255},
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

TEST(CommandLine, Cases) {
  setenv("ZELKORA_COM9", "/nonexistent/ttyS8", 1);  // a serial port that is not there
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const auto& [name, size] : c.files) write_file(dir / name, std::vector<uint8_t>(size));
    for (const std::string& d : c.dirs) std::filesystem::create_directory(dir / d);
    const bool running = c.status == STATUS_RUNNING;
    const Outcome r = run(dir, c.args, std::chrono::milliseconds(running ? 400 : 20000));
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

}  // namespace
