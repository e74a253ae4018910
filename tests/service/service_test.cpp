// The periodic service: hotkeys and their latch, the way out, the interrupt request, pacing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/z80.h"
#include "display/display.h"
#include "host/system.h"
#include "machine/hardware.h"
#include "machine/keypad.h"
#include "shell/commands.h"
#include "shell/ramimage.h"
#include "shell/service.h"
#include "shell/session.h"
#include "tests/lib/disk_full.h"
#include "tests/lib/tempdir.h"
#include "tests/service/fake_system.h"

namespace {

constexpr int MARK = 0x100;  // a RAM byte that tells which state a file or the machine holds
constexpr uint8_t OLD_IMAGE = 0xEE;

// A TI-83 whose RAM image (holding OLD_IMAGE at MARK) and snapshot live in `dir`.
void ti83(const TempDir& dir) {
  CALC = 83;
  SetModelSizes();
  ResetHardware();
  InitRAM = 0;
  std::snprintf(SAVfilename, NAME_BYTES, "%s", (dir.path / "image.83").c_str());
  SetBMP((dir.path / "snapshot.bmp").c_str());
  SpeedPercent = 0;
  keypad_release_all();
  key_stuck = 0;
  host_clear_quit();
  InitDisplay();
  RAM[MARK] = OLD_IMAGE;
  ASSERT_TRUE(SaveRAM());
  ASSERT_FALSE(PeriodicService());  // a period with no key held, as before any press
}

uint8_t image_mark(const TempDir& dir) {
  const std::vector<uint8_t> f = read_file(dir.path / "image.83");
  return f.size() > MARK ? f[MARK] : 0;
}

void hold(const std::vector<int>& keys) {
  keypad_release_all();
  for (int k : keys) keypad_press(k);
}

// One period's service with these keys held; the exit status when the program is to end.
std::optional<int> period(const std::vector<int>& keys) {
  hold(keys);
  return PeriodicService();
}

// Runs `body` with standard input empty and its output in files. `body` returns notes for
// the test to check and the exit status the program ended with, or RAN_ON when it runs on.
constexpr int RAN_ON = 42;
struct Outcome {
  int status;
  std::string out, err, notes;
};

struct Ran {
  std::string notes;
  int status = RAN_ON;
};

Outcome captured(const TempDir& dir, const std::function<Ran()>& body) {
  const auto out = dir.path / "out", err = dir.path / "err";
  if (!std::freopen("/dev/null", "r", stdin)) std::abort();
  std::fflush(stdout);
  std::fflush(stderr);
  const int saved_out = dup(STDOUT_FILENO), saved_err = dup(STDERR_FILENO);
  const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(out_fd, STDOUT_FILENO);
  dup2(err_fd, STDERR_FILENO);
  close(out_fd);
  close(err_fd);
  const Ran ran = body();
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(saved_out, STDOUT_FILENO);
  dup2(saved_err, STDERR_FILENO);
  close(saved_out);
  close(saved_err);
  return {ran.status, read_text(out), read_text(err), ran.notes};
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

// --- the latch -----------------------------------------------------------------------------

TEST(Hotkeys, PageUpPageDownAndHomeActOncePerFreshPress) {
  using K = std::vector<int>;
  const K none{}, up{KEY_PAGEUP}, down{KEY_PAGEDOWN}, home{KEY_HOME}, enter{KEY_ENTER};
  struct Case {
    const char* name;
    std::vector<K> periods;  // the keys held in each period
    int saves, loads, snapshots;
  } cases[] = {
      {"Page Up held for many periods saves once", {up, up, up, up, up, up, up, up}, 1, 0, 0},
      {"only a whole-keyboard release opens the latch", {up, up, none, up}, 2, 0, 0},
      {"a key held first blocks Page Up",
       {enter, {KEY_ENTER, KEY_PAGEUP}, {KEY_ENTER, KEY_PAGEUP}},
       0,
       0,
       0},
      {"releasing one of two keys keeps the latch shut",
       {{KEY_ENTER, KEY_A}, enter, {KEY_ENTER, KEY_PAGEUP}},
       0,
       0,
       0},
      {"Page Up in the first period of a press, with a calculator key",
       {{KEY_ENTER, KEY_PAGEUP}},
       1,
       0,
       0},
      {"Page Down reloads once per press", {down, down, none, down, down}, 0, 2, 0},
      {"Home writes one snapshot per press", {home, home, home, none, home}, 0, 0, 2},
      {"Page Up and Home together", {{KEY_PAGEUP, KEY_HOME}}, 1, 0, 1},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ti83(dir);
    int saves = 0, loads = 0, snapshots = 0;
    for (size_t i = 0; i < c.periods.size(); ++i) {
      const uint8_t mark = static_cast<uint8_t>(i + 1);
      RAM[MARK] = mark;
      EXPECT_FALSE(period(c.periods[i])) << c.name;
      saves += image_mark(dir) == mark;
      loads += RAM[MARK] != mark;
      if (std::filesystem::remove(dir.path / "snapshot.bmp")) ++snapshots;
    }
    EXPECT_EQ(saves, c.saves) << c.name;
    EXPECT_EQ(loads, c.loads) << c.name;
    EXPECT_EQ(snapshots, c.snapshots) << c.name;
  }
}

TEST(Hotkeys, PageUpWithPageDownSavesThenLoadsWhatWasSaved) {
  TempDir dir;
  ti83(dir);
  RAM[MARK] = 0x77;
  R.Refresh = 0x1234;  // a load keeps only the low byte that was saved
  period({KEY_PAGEUP, KEY_PAGEDOWN});
  EXPECT_EQ(image_mark(dir), 0x77);
  EXPECT_EQ(RAM[MARK], 0x77);
  EXPECT_EQ(R.Refresh, 0x34u) << "the load did not follow the save";
}

TEST(Hotkeys, FailedSaveIsReportedAndNeverFollowedByALoadOfTheOlderImage) {
  TempDir dir;
  ti83(dir);
  DiskFull full;
  RAM[MARK] = 0x77;
  R.Refresh = 0x1234;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(period({KEY_PAGEUP, KEY_PAGEDOWN}));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(image_mark(dir), OLD_IMAGE);
  EXPECT_EQ(RAM[MARK], 0x77) << "the running state was replaced by the older image";
  EXPECT_EQ(R.Refresh, 0x1234u);
  EXPECT_EQ(count(err, std::string("Could not save the RAM image to ") + SAVfilename + ": "), 1)
      << err;
}

// Page Down never replaces the running calculator with anything but its image: an image of
// the wrong size, one that is not a regular file (a FIFO would block the window for ever) or
// one that has gone is reported, once, and the calculator runs on unchanged.
TEST(Hotkeys, PageDownWithoutAUsableImageKeepsTheCalculatorRunning) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    void (*spoil)(const std::string& image);
    std::string said;  // after the image's name
    const char* opening = "Could not load the RAM image ";
  } cases[] = {
      {"one byte short", [](const std::string& f) { fs::resize_file(f, 33579); },
       ": 33579 bytes long, but a TI-83 RAM image is 33580 bytes; the calculator runs on unchanged\n"},
      {"one byte long", [](const std::string& f) { fs::resize_file(f, 33581); },
       ": 33581 bytes long, but a TI-83 RAM image is 33580 bytes; the calculator runs on unchanged\n"},
      {"a directory",
       [](const std::string& f) {
         fs::remove(f);
         fs::create_directory(f);
       },
       ": not a regular file but a directory; the calculator runs on unchanged\n"},
      {"a FIFO",
       [](const std::string& f) {
         fs::remove(f);
         mkfifo(f.c_str(), 0600);
       },
       ": not a regular file but a FIFO; the calculator runs on unchanged\n"},
      {"deleted", [](const std::string& f) { fs::remove(f); },
       " does not exist; the calculator runs on unchanged\n", "No RAM image to reload: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ti83(dir);
    c.spoil(dir / "image.83");
    RAM[MARK] = 0x77;
    R.PC.D = 0x1234;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(period({KEY_PAGEDOWN}));
    period({});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(RAM[MARK], 0x77);
    EXPECT_EQ(R.PC.D, 0x1234u);
    EXPECT_EQ(InitRAM, 0);
    EXPECT_EQ(err, c.opening + std::string(SAVfilename) + c.said);
  }
}

// Before the first save of a calculator that started without an image, Page Down starts it
// afresh, as the start did.
TEST(Hotkeys, PageDownWithoutAnImageSinceTheStartColdStartsAgain) {
  TempDir dir;
  ti83(dir);
  std::filesystem::remove(dir.path / "image.83");
  InitRAM = 1;
  RAM[MARK] = 0x77;
  EXPECT_FALSE(period({KEY_PAGEDOWN}));
  EXPECT_EQ(RAM[MARK], 0xFF);
  EXPECT_EQ(InitRAM, 1);
}

TEST(Hotkeys, ASnapshotThatCannotBeWrittenIsReported) {
  TempDir dir;
  ti83(dir);
  std::filesystem::create_directory(dir.path / "snapshot.bmp");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(period({KEY_HOME}));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, std::string("Could not write the snapshot to ") + BMPfilename +
                     ": not a regular file but a directory\n");
}

// --- the way out ---------------------------------------------------------------------------

TEST(Leaving, ExitKeysQuitRequestsAndFailedSaves) {
  const auto run_period = [](std::vector<int> keys, bool quit) {
    return [keys, quit]() {
      Ran ran;
      for (int i = 0; i < 3; ++i) {  // a failed save is not retried while the key stays down
        if (quit && i == 0) host_request_quit();
        if (const std::optional<int> ended = period(keys)) {
          ran.status = *ended;
          break;
        }
        if (host_quit_requested()) ran.notes += "quit still requested; ";
      }
      host_clear_quit();
      return ran;
    };
  };
  const auto exit_with = [](uint8_t save) { return [save] { return Ran{"", TICalcExit(save)}; }; };
  struct Case {
    const char* name;
    std::function<Ran()> body;
    bool blocked;  // saving fails
    int status;
    bool says_saved, says_not_saved, reports_failure, image_written;
  } cases[] = {
      {"F11 saves and leaves", run_period({KEY_F11}, false), false, 0, true, false, false, true},
      {"F12 leaves without saving", run_period({KEY_F12}, false), false, 0, false, true, false,
       false},
      {"F11 wins over F12", run_period({KEY_F11, KEY_F12}, false), false, 0, true, false, false,
       true},
      {"a quit request (window closed, SIGINT, SIGTERM) leaves as F11", run_period({}, true), false,
       0, true, false, false, true},
      {"F11 whose save fails runs on and says so", run_period({KEY_F11}, false), true, RAN_ON,
       false, false, true, false},
      {"F11 with F12 and a failing save does not quit unsaved",
       run_period({KEY_F11, KEY_F12}, false), true, RAN_ON, false, false, true, false},
      {"a quit request of the window (its close button) whose save fails runs on",
       run_period({}, true), true, RAN_ON, false, false, true, false},
      {"TICalcExit with saving", exit_with(1), false, 0, true, false, false, true},
      {"TICalcExit without saving", exit_with(0), false, 0, false, true, false, false},
      {"TICalcExit whose save fails ends with status 1, not claiming success", exit_with(1), true,
       1, false, false, true, false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ti83(dir);
    std::optional<DiskFull> full;
    if (c.blocked) full.emplace();
    RAM[MARK] = 0x77;
    const Outcome r = captured(dir, c.body);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.notes, "") << c.name;
    EXPECT_EQ(count(r.out, std::string("RAM image saved to: ") + SAVfilename + "\n"),
              c.says_saved ? 1 : 0)
        << c.name << ": " << r.out;
    EXPECT_EQ(count(r.out, "RAM image not saved\n"), c.says_not_saved ? 1 : 0)
        << c.name << ": " << r.out;
    EXPECT_EQ(count(r.err, std::string("Could not save the RAM image to ") + SAVfilename + ": "),
              c.reports_failure ? 1 : 0)
        << c.name << ": " << r.err;
    EXPECT_EQ(image_mark(dir), c.image_written ? 0x77 : OLD_IMAGE) << c.name;
  }
}

TEST(Leaving, FreshF11PressRetriesAFailedSave) {
  TempDir dir;
  ti83(dir);
  std::optional<DiskFull> full(std::in_place);
  const Outcome r = captured(dir, [&] {
    for (const auto& keys : {std::vector<int>{KEY_F11}, {KEY_F11}, {}}) {
      if (period(keys)) return Ran{"left too early"};
    }
    full.reset();  // the disk has room again
    if (const std::optional<int> ended = period({KEY_F11})) return Ran{"", *ended};
    return Ran{"F11 did not leave"};
  });
  EXPECT_EQ(r.status, 0) << r.notes;
  EXPECT_EQ(count(r.err, "Could not save the RAM image"), 1) << r.err;
  EXPECT_EQ(count(r.out, "RAM image saved to: "), 1) << r.out;
}

TEST(Leaving, EndOpensTheMonitorBeforeTheOtherHotkeys) {
  TempDir dir;
  ti83(dir);
  RAM[MARK] = 0x77;
  // The monitor reads its commands from the terminal; at the end of the input it resumes, with
  // the keyboard state cleared, so Page Up and F11 held with End are not seen in that period.
  const Outcome r = captured(dir, [] {
    Ran ran;
    if (period({KEY_END, KEY_PAGEUP, KEY_F11})) ran.notes += "the program ended; ";
    if (kb_keys_pressed != 0) ran.notes += "keys still held; ";
    if (key_stuck != 0) ran.notes += "latch shut; ";
    // End is not latched: it opens the monitor in a period in which another key holds the
    // latch shut, too.
    period({KEY_ENTER});
    period({KEY_ENTER, KEY_END});
    if (kb_keys_pressed != 0) ran.notes += "End with the latch shut did not open the monitor; ";
    return ran;
  });
  EXPECT_EQ(r.status, RAN_ON) << r.out;
  EXPECT_EQ(r.notes, "");
  EXPECT_EQ(image_mark(dir), OLD_IMAGE);
}

// --- every period ----------------------------------------------------------------------------

// The timer's request is the same in every period, whatever the interrupt masks, and the
// service redraws the display every period, keys held or not.
TEST(Service, RequestsTheInterruptAndRedrawsInEveryPeriod) {
  TempDir dir;
  ti83(dir);
  std::memset(VidRAM, 0xFF, VIDRAM_SHOWN);
  R.IFF1 = R.IFF2 = 0;  // the request does not depend on the CPU taking it
  uint8_t& pixel = video_frame[65 * SCREEN_W + 114];
  for (int i = 1; i <= 41; ++i) {
    ONmask = static_cast<uint8_t>(i & 1);
    LCDmask = static_cast<uint8_t>(i & 2);
    EXPECT_FALSE(period(i % 3 ? std::vector<int>{KEY_ENTER} : std::vector<int>{}))
        << "period " << i;
    EXPECT_EQ(Z80_Interrupt(), 0xFF) << "period " << i;
    if (i == 40) { EXPECT_NE(pixel, 15) << "the display settles only after 41 redraws"; }
  }
  EXPECT_EQ(pixel, 15);
}

TEST(Service, PacesPeriodsToTheCalculatorsRealSpeed) {
  constexpr uint64_t P = 1'000'000'000ull / 120;  // one period at 100 %
  struct Case {
    const char* name;
    int percent;
    std::vector<uint64_t> work;   // host time each period takes before the service runs
    std::vector<int64_t> sleeps;  // deadlines slept until, from the start of the first period
  } cases[] = {
      {"real speed: 1/120 s per period", 100, {0, 0, 0}, {8333333, 16666666, 25000000}},
      {"twice real speed", 200, {0, 0}, {4166666, 8333333}},
      {"half real speed", 50, {0, 0}, {16666666, 33333333}},
      {"unthrottled never sleeps", 0, {0, 0, 0}, {}},
      {"a little late: catch up on the same schedule",
       100,
       {0, 2 * P + P / 2, 0, 0, 0},
       {8333333, 33333333, 41666666}},
      {"far behind: start counting afresh",
       100,
       {0, 0, 1'000'000'000},
       {8333333, 16666666, 1'016666666 + 8333333}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ti83(dir);
    SpeedPercent = c.percent;
    fake_now_ns += 3'600'000'000'000ull;  // an hour after the last case
    const uint64_t start = fake_now_ns;
    fake_sleeps.clear();
    for (uint64_t w : c.work) {
      fake_now_ns += w;
      period({});
    }
    std::vector<int64_t> got;
    for (uint64_t s : fake_sleeps) got.push_back(static_cast<int64_t>(s - start));
    EXPECT_EQ(got, c.sleeps) << c.name;
  }
  SpeedPercent = 0;
}

TEST(Service, PacingHasNoDrift) {
  TempDir dir;
  ti83(dir);
  SpeedPercent = 100;
  fake_now_ns += 3'600'000'000'000ull;
  const uint64_t start = fake_now_ns;
  fake_sleeps.clear();
  for (int i = 0; i < 120 * 250; ++i) period({});  // 250 s, past the 100 s epoch moves
  ASSERT_EQ(fake_sleeps.size(), 120u * 250);
  EXPECT_EQ(fake_sleeps.back() - start, 250'000'000'000ull);
  EXPECT_EQ(fake_sleeps[120 * 100 - 1] - start, 100'000'000'000ull);
  EXPECT_EQ(fake_sleeps[120 * 100] - start, 100'000'000'000ull + 8333333);
  SpeedPercent = 0;
}
