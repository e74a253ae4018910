// script_test.cpp: scripted headless runs of the real program on Zelkora's own firmware: the
// calculator checked against pictures, runs that repeat to the byte on an idle and a busy
// host, the refresh register's seed, a run that goes on from its RAM image, and every way a
// script stops with its message and status.
//
// ZELKORA_SCRIPT_UPDATE=1 writes the expected pictures (expected/ti8x-42.png) instead of
// comparing with them; look at them before committing them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/lib/disk_full.h"
#include "tests/script/run.h"

namespace {

const std::string kFirmware = ZELKORA_FIRMWARE_DIR;
const std::string kExpected = ZELKORA_SCRIPT_EXPECTED;
constexpr size_t IMAGE_83 = 33580;

std::string rom(int model) { return kFirmware + "/ti" + std::to_string(model) + ".rom"; }
std::string picture_42(int model) { return kExpected + "/ti" + std::to_string(model) + "-42.png"; }

Ran script(const TempDir& dir, int model, const std::string& text,
           std::vector<std::string> more = {}, const RunOptions& o = {}) {
  write_text(dir / "s.txt", text);
  std::vector<std::string> args = {std::to_string(model), "-rom", rom(model), "-script", "s.txt"};
  args.insert(args.end(), more.begin(), more.end());
  return run_zelkora(dir, args, o);
}

// The firmware's calculator after 7 x 6 ENTER, as the README shows it; `result` picks the
// second factor, `then` follows.
std::string times(char factor, const std::string& then) {
  return std::string("wait 1s\ntype 7*") + factor + "\npress ENTER\nwait 250ms\n" + then;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) v.push_back(line);
  return v;
}

std::string rows(const std::vector<std::string>& v, size_t first, size_t count) {
  std::string s;
  for (size_t i = first; i < first + count && i < v.size(); ++i) s += v[i] + "\n";
  return s;
}

// --- the calculator against pictures ------------------------------------------------------------
TEST(ScriptedRun, SevenTimesSixPassesTheCheckedInPictureOnEachModel) {
  const bool update = std::getenv("ZELKORA_SCRIPT_UPDATE") != nullptr;
  for (int model : {82, 83, 85, 86}) {
    SCOPED_TRACE("TI-" + std::to_string(model));
    TempDir dir;
    const Ran r =
        script(dir, model,
               times('6', (update ? "screenshot " : "expect-lcd ") + picture_42(model) + "\n"));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(std::filesystem::exists(dir / ("image." + std::to_string(model))))
        << "saved without save";
  }
  // The README's example, as it stands in the source tree.
  if (!update) {
    TempDir dir;
    const Ran r = run_zelkora(
        dir, {"83", "-rom", rom(83), "-script", ZELKORA_SCRIPT_SOURCE "/seven-times-six.txt"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out + r.err, "");
  }
  // The window's snapshots are the LCD at a whole scale: such a picture passes too.
  if (std::system("command -v convert > /dev/null") == 0) {
    TempDir dir;
    ASSERT_EQ(
        std::system(("convert " + picture_42(83) + " -scale 300% " + dir / "big.png").c_str()), 0);
    const Ran r = script(dir, 83, times('6', "expect-lcd big.png\n"));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }
}

// 7 x 7 against the picture of 42, as PNG and as the text lcd prints: status 1, and both
// pictures in full, the expected one first.
TEST(ScriptedRun, ADifferentLcdFailsWithBothPicturesShown) {
  TempDir dir;
  const Ran right = script(dir, 83, times('6', "lcd\n"));
  ASSERT_EQ(right.status, 0) << right.err;
  ASSERT_EQ(lines(right.out).size(), 64u);
  write_text(dir / "42.txt", right.out);
  EXPECT_EQ(script(dir, 83, times('6', "expect-lcd 42.txt\n")).status, 0);

  for (const std::string& picture : {picture_42(83), dir / "42.txt"}) {
    SCOPED_TRACE(picture);
    const Ran r = script(dir, 83, times('7', "lcd\nexpect-lcd " + picture + "\n"));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> out = lines(r.out);
    ASSERT_EQ(out.size(), 64u + 1 + 1 + 64 + 1 + 64) << r.out;
    const std::string wrong = rows(out, 0, 64);
    int differ = 0;
    for (size_t i = 0; i < wrong.size(); ++i) differ += wrong[i] != right.out[i];
    EXPECT_EQ(out[64].rfind("s.txt:6: expect-lcd: the LCD differs from ", 0), 0u) << out[64];
    EXPECT_NE(out[64].find(" in " + std::to_string(differ) + " pixels (the first at row "),
              std::string::npos)
        << out[64];
    EXPECT_EQ(out[65],
              "expected (" + (picture.front() == '/' ? picture : std::string("42.txt")) + "):");
    EXPECT_EQ(rows(out, 66, 64), right.out);
    EXPECT_EQ(out[130], "the LCD:");
    EXPECT_EQ(rows(out, 131, 64), wrong);
  }
}

// --- the same run everywhere ----------------------------------------------------------------------
// Keeps `n` processes spinning on the host while it lives.
class BusyHost {
 public:
  explicit BusyHost(int n) {
    for (int i = 0; i < n; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        volatile unsigned long spins = 0;
        for (;;) spins = spins + 1;
      }
      pids_.push_back(pid);
    }
  }
  ~BusyHost() {
    for (pid_t p : pids_) kill(p, SIGKILL);
    for (pid_t p : pids_) waitpid(p, nullptr, 0);
  }

 private:
  std::vector<pid_t> pids_;
};

// A run with a long calculation (PRGM counts primes), a minute of idle calculator, the LCD
// printed at several points, both kinds of screenshot and the RAM image: twice, flat out on an
// idle host and at -speed 100 (which a scripted run does not follow) on a busy one.
TEST(ScriptedRun, RepeatsToTheByteOnAnIdleAndABusyHost) {
  const std::string text =
      "wait 500ms\nlcd\ntype 2000\npress PRGM\nwait 2s\nlcd\nscreenshot a.png\nwait 60s\ntype 12345*(6-7)\n"
      "press ENTER\nhold ON\nwait 3p\nlcd\nrelease ON\nwait 100ms\nscreenshot b.bmp\nscreenshot c.png\nsave\nlcd\n";
  struct Outcome {
    std::string out;
    std::vector<uint8_t> a, b, c, image;
  };
  auto once = [&](const std::vector<std::string>& speed, int busy) {
    TempDir dir;
    BusyHost host(busy);
    const Ran r = script(dir, 83, text, speed);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return Outcome{r.out, read_file(dir / "a.png"), read_file(dir / "b.bmp"),
                   read_file(dir / "c.png"), read_file(dir / "image.83")};
  };
  const Outcome idle = once({"-speed", "0"}, 0);
  const Outcome busy = once({"-speed", "100"}, 6);
  EXPECT_EQ(lines(idle.out).size(), 4u * 64);
  EXPECT_EQ(idle.out, busy.out);
  EXPECT_EQ(idle.a, busy.a);
  EXPECT_EQ(idle.b, busy.b);
  EXPECT_EQ(idle.c, busy.c);
  EXPECT_EQ(idle.image, busy.image);
  EXPECT_EQ(idle.b.size(), 832u);
  EXPECT_EQ(idle.image.size(), IMAGE_83);
  EXPECT_NE(idle.a, idle.c);
}

// -seed sets R after the reset (0 when it is not given); the test ROM shows R's value.
TEST(ScriptedRun, SeedSetsTheRefreshRegister) {
  TempDir dir;
  std::vector<uint8_t> bin = read_file(ZELKORA_REFRESH_BIN);
  ASSERT_FALSE(bin.empty());
  bin.resize(131072, 0xFF);
  write_file(dir / "refresh.rom", bin);
  write_text(dir / "s.txt", "wait 1s\nlcd\n");
  auto lcd = [&](std::vector<std::string> seed) {
    std::vector<std::string> args = {"85", "-rom", "refresh.rom", "-script", "s.txt"};
    args.insert(args.end(), seed.begin(), seed.end());
    const Ran r = run_zelkora(dir, args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  };
  const std::string none = lcd({}), zero = lcd({"-seed", "0"}), one = lcd({"-seed", "1"});
  EXPECT_EQ(none, zero);
  EXPECT_NE(zero, one);
  EXPECT_EQ(lcd({"-seed", "1"}), one);
  EXPECT_EQ(lcd({"-seed", "4294967295"}), lcd({"-seed", "127"}));  // R counts in its low 7 bits
  EXPECT_NE(zero.find('#'), std::string::npos);
}

// A run saved part way and started again from its image ends in the very state of the run
// that went on: the image's R counts, not -seed, and the interrupt step the save came before
// is taken first.
TEST(ScriptedRun, ARunFromItsRamImageGoesOnExactly) {
  const std::string first = "wait 1s\ntype 12*34\npress ENTER\nwait 7p\n";
  const std::string second = "type 5+\nwait 2s\nhold ON\nwait 9p\n";
  TempDir whole, split;
  ASSERT_EQ(script(whole, 83, first + second + "save\n").status, 0);
  ASSERT_EQ(script(split, 83, first + "save\n").status, 0);
  const Ran again = script(split, 83, second + "save\n", {"-seed", "99"});
  ASSERT_EQ(again.status, 0) << again.err;
  const std::vector<uint8_t> a = read_file(whole / "image.83"), b = read_file(split / "image.83");
  ASSERT_EQ(a.size(), IMAGE_83);
  EXPECT_TRUE(a == b) << "the images differ first at byte "
                      << std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
}

// --- how a script stops -------------------------------------------------------------------------------
struct Stop {
  const char* name;
  std::string text;  // the script
  int status;
  std::string err;  // stderr, exactly
  std::string out = "";
};

const std::string kKeys83 =
    "DOWN LEFT RIGHT UP ENTER ADD SUB MUL DIV POWER CLEAR NEG 3 6 9 RPAREN TAN VARS DOT 2 5 8 LPAREN COS PRGM STAT 0 1 "
    "4 7 COMMA SIN MATRX XTTHETA STO LN LOG SQUARE RECIP MATH ALPHA GRAPH TRACE ZOOM WINDOW YEQU 2ND MODE DEL ON";

// clang-format off
const Stop kStops[] = {
    {"the end of the script", "wait 1s # a comment\n\n  # only a comment\npress enter\n", 0, ""},
    {"quit with a status", "lcd\nquit 7\nlcd\n", 7, "", std::string(64 * 97, '?')},
    {"quit alone", "quit\nlcd\n", 0, ""},
    {"an unknown command", "wait 1s\nprss 1\n", 2,
     "s.txt:2: unknown command \"prss\"; the commands are press hold release type wait send get receive screenshot "
     "lcd expect-lcd save load quit\n"},
    {"a bad key name", "press ENTR\n", 2, "s.txt:1: \"ENTR\" is no key of the TI-83; its keys are " + kKeys83 + "\n"},
    // A word in a message is shown escaped and cut: no NUL cuts the report short, no escape
    // sequence reaches the terminal, no long word makes a long message; every line is checked.
    {"NUL bytes, an escape sequence and a long key name", std::string("a\0b\n", 4) + "\x1b[2Jpress\npress " +
         std::string(1 << 20, 'K') + std::string("\nsend a\0b\n", 10) + "wait 5\xe2\x80\x8bs\n", 2,
     "s.txt:1: unknown command \"a\\0b\"; the commands are press hold release type wait send get receive screenshot "
     "lcd expect-lcd save load quit\n"
     "s.txt:2: unknown command \"\\x1B[2Jpress\"; the commands are press hold release type wait send get receive "
     "screenshot lcd expect-lcd save load quit\n"
     "s.txt:3: \"" + std::string(80, 'K') + "...\" is no key of the TI-83; its keys are " + kKeys83 + "\n"
     "s.txt:4: no file's name has a NUL byte (\\0) in it: \"a\\0b\"\n"
     "s.txt:5: \"5\\xE2\\x80\\x8Bs\" is no duration: write it as 500ms, 1.5s or 60p (interrupt periods, whole numbers)\n"},
    {"a key of the other family", "hold MORE\n", 2, "s.txt:1: \"MORE\" is no key of the TI-83; its keys are " + kKeys83 + "\n"},
    {"two keys on one line", "press 1 2\n", 2,
     "s.txt:1: press takes one key name; to press several, write one command for each\n"},
    {"no key", "release\n", 2, "s.txt:1: which key? (release KEY)\n"},
    {"a character type has no key for", "type 12a\n", 2,
     "s.txt:1: \"a\" has no key of its own: type takes digits, . , + - * / ^ ( ) and spaces; press other keys by "
     "name\n"},
    {"a duration without its unit", "wait 500\n", 2,
     "s.txt:1: \"500\" is no duration: write it as 500ms, 2s or 60p (interrupt periods)\n"},
    {"a fraction of a period", "wait 1.5p\n", 2,
     "s.txt:1: \"1.5p\" is no duration: write it as 500ms, 1.5s or 60p (interrupt periods, whole numbers)\n"},
    {"a screenshot of another kind", "screenshot a.gif\n", 2,
     "s.txt:1: name the picture FILE.png or FILE.bmp: the suffix says which to write\n"},
    {"a bad exit status", "quit 256\n", 2, "s.txt:1: quit takes an exit status from 0 to 255, or nothing (0)\n"},
    {"an exit status of ten digits", "quit 9999999999\n", 2,
     "s.txt:1: quit takes an exit status from 0 to 255, or nothing (0)\n"},
    {"every mistake at once, before anything runs", "screenshot a.png\nlcd x\nget A\nsave now\n", 2,
     "s.txt:2: lcd takes nothing after it\n"
     "s.txt:3: get takes the calculator's name of the variable and a file (get NAME FILE)\n"
     "s.txt:4: save takes nothing after it\n"},
    {"a missing picture", "wait 2p\nexpect-lcd none.png\n", 2,
     "s.txt:2: expect-lcd: cannot read none.png: No such file or directory\n"},
    {"a text picture of the wrong width", "expect-lcd bad.txt\n", 2,
     "s.txt:1: expect-lcd: bad.txt is not an LCD picture of the TI-83 as lcd prints it: 64 rows of 96 pixels, # dark "
     "and . light (row 1 has 128)\n"},
    {"a PNG of the wrong size", "expect-lcd 85.png\n", 2,
     "s.txt:1: expect-lcd: 85.png is 128 x 64: an LCD picture of the TI-83 is 96 x 64 or a whole multiple of it, "
     "up to 16 times (1536 x 1024)\n"},
    {"a screenshot that cannot be written", "screenshot no/dir/a.bmp\n", 2,
     "s.txt:1: screenshot: could not write no/dir/a.bmp: No such file or directory\n"},
    {"a PNG screenshot that cannot be written", "screenshot no/dir/a.png\n", 2,
     "s.txt:1: screenshot: could not write no/dir/a.png: No such file or directory\n"},
    {"a file to send that is missing", "send prog.8xp\n", 2,
     "s.txt:1: send: cannot read prog.8xp: No such file or directory\n"},
    {"a file to send that is a directory", "send no\n", 2,
     "s.txt:1: send: cannot read no: not a regular file but a directory\n"},
    {"sending another model's file", "send there.8xp\n", 2,
     "s.txt:1: send there.8xp refused: a TI-83 Plus file, but the calculator is a TI-83\n"},
    {"getting what the calculator has not", "get A a.8xn\n", 2, "s.txt:1: get A: the calculator has no variable of that name\n"},
};
// clang-format on

TEST(ScriptStops, EachWayWithItsLineMessageAndStatus) {
  for (const Stop& s : kStops) {
    SCOPED_TRACE(s.name);
    TempDir dir;
    std::filesystem::create_directories(dir.path / "no");
    write_text(dir / "there.8xp", "**TI83F*");
    write_text(dir / "bad.txt", std::string(128, '.') + "\n");
    std::filesystem::copy_file(picture_42(85), dir.path / "85.png");
    const Ran r = script(dir, 83, s.text);
    EXPECT_EQ(r.status, s.status);
    EXPECT_EQ(r.err, s.err);
    if (s.out.empty()) {
      EXPECT_EQ(r.out, "");
    } else {
      EXPECT_EQ(r.out.size(), s.out.size());
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "image.83")) << "a RAM image was written";
    EXPECT_FALSE(std::filesystem::exists(dir / "a.png"))
        << "a command ran before the mistakes were reported";
  }
}

// File names in a script are taken from the script's directory; a script from standard input
// takes them from the current one. A screenshot replaces the file it names.
TEST(ScriptStops, NamesAreFoundBesideTheScript) {
  TempDir dir;
  std::filesystem::create_directory(dir.path / "t");
  write_text(dir / "t/s.txt", times('6', "lcd\nscreenshot shot.bmp\n"));
  write_text(dir / "t/shot.bmp",
             std::string(2000, 'x'));  // a picture of the last run, replaced whole
  const Ran beside = run_zelkora(dir, {"83", "-rom", rom(83), "-script", "t/s.txt"});
  EXPECT_EQ(beside.status, 0) << beside.err;
  EXPECT_EQ(read_file(dir / "t/shot.bmp").size(), 832u);
  write_text(dir / "t/42.txt", beside.out);
  const Ran piped = run_zelkora(dir, {"83", "-rom", rom(83), "-script", "-"},
                                {times('6', "expect-lcd t/42.txt\n")});
  EXPECT_EQ(piped.status, 0) << piped.out << piped.err;
}

// The command line around -script: its value is examined as an option too, as every value is;
// -script as the last word is refused rather than ignored, and start-up errors keep their 255.
// A disk that takes no RAM image: the save stops the script, and no image appears.
TEST(ScriptStops, ASaveThatFails) {
  TempDir dir;
  const DiskFull full;
  const Ran r = script(dir, 83, "wait 1p\nsave\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "s.txt:2: save: could not write the RAM image image.83: File too large\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "image.83"));
}

TEST(ScriptStops, CommandLine) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string out, err;
  } cases[] = {
      {"a missing script",
       {"83", "-rom", rom(83), "-script", "none.txt"},
       2,
       "",
       "zelkora: cannot read the script none.txt: No such file or directory\n"},
      {"the value -rom is the script and an option",
       {"83", "-script", "-rom", rom(83)},
       2,
       "",
       "zelkora: cannot read the script -rom: No such file or directory\n"},
      {"-script as the last word",
       {"83", "-rom", rom(83), "-script"},
       255,
       "\aInvalid paramaters!\n",
       "zelkora: -script: a script file (- reads standard input) must follow it\n"},
      {"a seed that is no number",
       {"83", "-rom", rom(83), "-seed", "x", "-script", "-"},
       255,
       "\aInvalid paramaters!\n",
       "zelkora: -seed x: expected a whole number from 0 to 4294967295\n"},
      {"a seed beyond 32 bits",
       {"83", "-rom", rom(83), "-seed", "4294967296", "-script", "-"},
       255,
       "\aInvalid paramaters!\n",
       "zelkora: -seed 4294967296: expected a whole number from 0 to 4294967295\n"},
      {"a missing ROM comes first",
       {"83", "-rom", "none.rom", "-script", "none.txt"},
       255,
       "\aError loading none.rom!\n",
       "zelkora: none.rom: No such file or directory\n"},
      {"a script that never ends",
       {"83", "-rom", rom(83), "-script", "/dev/zero"},
       2,
       "",
       "zelkora: cannot read the script /dev/zero: longer than a script can be (16777216 bytes)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const Ran r = run_zelkora(dir, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// --- files that are not what a command needs ------------------------------------------------------
// A PNG of 66 bytes whose header declares 960000 x 640000 pixels (2.4 TB of them decoded).
// clang-format off
const uint8_t kHugePng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x0e, 0xa6, 0x00, 0x00, 0x09, 0xc4, 0x00, 0x08, 0x02, 0x00, 0x00, 0x00, 0x63, 0x0d, 0xe8, 0xe3, 0x00,
    0x00, 0x00, 0x09, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x5e,
    0xff, 0x7d, 0xf9, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
// clang-format on

// Each is refused at once with its reason and status 2, and leaves what was there as it was
// and nothing of the run behind (no lock, no temporary file): nothing is opened that could
// wait (a FIFO), read for ever (a device) or take all the memory (a picture declaring
// billions of pixels), and nothing is written through a FIFO, a symbolic link or a link
// planted at the name a temporary file once had.
TEST(ScriptStops, FilesThatAreNotRegularOrTooBigAreRefusedAtOnce) {
  struct Case {
    const char* name;
    std::string text;
    int status;
    std::string err;
  } cases[] = {
      {"expect-lcd on a directory", "expect-lcd d\n", 2,
       "s.txt:1: expect-lcd: cannot read d: not a regular file but a directory\n"},
      {"expect-lcd on a FIFO", "expect-lcd fifo.png\n", 2,
       "s.txt:1: expect-lcd: cannot read fifo.png: not a regular file but a FIFO\n"},
      {"expect-lcd on /dev/zero", "expect-lcd /dev/zero\n", 2,
       "s.txt:1: expect-lcd: cannot read /dev/zero: not a regular file but a character device\n"},
      {"expect-lcd on a PNG declaring 960000 x 640000 pixels", "expect-lcd huge.png\n", 2,
       "s.txt:1: expect-lcd: huge.png is 960000 x 640000: an LCD picture of the TI-83 is 96 x 64 or a whole "
       "multiple of it, up to 16 times (1536 x 1024)\n"},
      {"send a FIFO", "send fifo.png\n", 2,
       "s.txt:1: send: cannot read fifo.png: not a regular file but a FIFO\n"},
      {"get into a FIFO", "get PROG fifo.png\n", 2,
       "s.txt:1: get: cannot write fifo.png: not a regular file but a FIFO\n"},
      {"receive into a FIFO", "receive fifo.png\n", 2,
       "s.txt:1: receive: cannot write fifo.png: not a regular file but a FIFO\n"},
      {"screenshot onto a FIFO", "screenshot fifo.png\n", 2,
       "s.txt:1: screenshot: could not write fifo.png: not a regular file but a FIFO\n"},
      {"screenshot onto a symbolic link", "screenshot link.bmp\n", 2,
       "s.txt:1: screenshot: could not write link.bmp: not a regular file but a symbolic link\n"},
      {"screenshot with a link planted at the old temporary name", "screenshot shot.bmp\n", 0, ""},
  };
  const std::vector<std::string> fixture = {
      "s.txt", "d", "fifo.png", "huge.png", "victim.txt", "link.bmp", "shot.bmp.zelkora-tmp"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::filesystem::create_directory(dir.path / "d");
    ASSERT_EQ(mkfifo((dir / "fifo.png").c_str(), 0600), 0);
    write_file(dir / "huge.png", {std::begin(kHugePng), std::end(kHugePng)});
    write_text(dir / "victim.txt", "precious");
    std::filesystem::create_symlink("victim.txt", dir.path / "link.bmp");
    std::filesystem::create_symlink("victim.txt", dir.path / "shot.bmp.zelkora-tmp");
    RunOptions o;
    o.limit = std::chrono::milliseconds(20'000);
    const Ran r = script(dir, 83, c.text, {}, o);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(read_text(dir / "victim.txt"), "precious");
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo.png"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.bmp"));
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path)) {
      const std::string name = e.path().filename().string();
      if (std::find(fixture.begin(), fixture.end(), name) == fixture.end()) left.push_back(name);
    }
    EXPECT_EQ(left,
              c.status == 0 ? std::vector<std::string>{"shot.bmp"} : std::vector<std::string>{});
  }
}

// Standard output that nobody reads any more (a pipe whose reader has gone) loses what lcd
// prints, not the run: the save after it is made.
TEST(ScriptStops, AClosedStandardOutputLosesTheLinesNotTheRun) {
  TempDir dir;
  RunOptions o;
  o.stdout_closed = true;
  const Ran r = script(dir, 83, "wait 1s\nlcd\nsave\n", {}, o);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::error_code ec;
  EXPECT_EQ(std::filesystem::file_size(dir / "image.83", ec), IMAGE_83);
}

// A program started with standard descriptors closed gives their numbers to none of its own
// files: what it prints never reaches the RAM image's lock file (a run killed leaves that file
// as it was, the pid alone), and a script to be read from a closed standard input is refused.
TEST(ScriptStops, ClosedStandardDescriptorsAreNoneOfItsFiles) {
  {
    TempDir dir;
    RunOptions o;
    o.closed = {1, 2};
    o.limit = std::chrono::milliseconds(3000);
    script(dir, 83, "wait 1s\nlcd\nwait 1000000s\n", {}, o);
    std::vector<std::string> locks;
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
      if (e.path().extension() == ".lock") locks.push_back(read_text(e.path().string()));
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0].find_first_not_of("0123456789"), locks[0].size() - 1) << locks[0];
  }
  TempDir dir;
  RunOptions o;
  o.closed = {0};
  const Ran r = run_zelkora(dir, {"83", "-rom", rom(83), "-script", "-"}, o);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "zelkora: cannot read the script from standard input: it is closed\n");
}

// SIGTERM, SIGINT or SIGHUP (the terminal closed) ends a scripted run at once with the line it
// was at, the signal named and nothing saved; also one whose script, a FIFO, has no writer yet.
TEST(ScriptStops, ASignalEndsTheRunWithoutSaving) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    const std::string name = signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : "SIGHUP";
    SCOPED_TRACE(name);
    TempDir dir;
    RunOptions o;
    o.term_after = std::chrono::milliseconds(500);
    o.signal = signal;
    const Ran r = script(dir, 83, "wait 1s\nwait 1000000s\nsave\n", {}, o);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "s.txt:2: stopped by " + name + "; the RAM image is not saved\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "image.83"));
  }
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "s.fifo").c_str(), 0600), 0);
  RunOptions o;
  o.term_after = std::chrono::milliseconds(500);
  const Ran r = run_zelkora(dir, {"83", "-rom", rom(83), "-script", "s.fifo"}, o);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "zelkora: the script s.fifo was not read: stopped by SIGTERM\n");
}

}  // namespace
