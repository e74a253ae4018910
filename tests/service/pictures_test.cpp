// pictures_test.cpp: Print Screen and Scroll Lock in the periodic service, headless: once per
// press whatever else is held, the numbered files in the BMP snapshot's directory, the GIF fed
// one refresh per period, and a clear message when a file cannot be written; and the
// permissions of every file the program writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "display/display.h"
#include "host/system.h"
#include "machine/hardware.h"
#include "machine/keypad.h"
#include "shell/ramimage.h"
#include "shell/service.h"
#include "shell/session.h"
#include "tests/lib/tempdir.h"

namespace {

// A TI-83 with the BMP snapshot named in `dir`, no key held, and a period without keys seen.
void ti83(const std::filesystem::path& bmp) {
  CALC = 83;
  SetModelSizes();
  ResetHardware();
  SpeedPercent = 0;
  keypad_release_all();
  key_stuck = 0;
  host_clear_quit();
  InitDisplay();
  ASSERT_TRUE(SetBMP(bmp.c_str()));
  ASSERT_FALSE(PeriodicService());
}

void periods(const std::vector<int>& keys, int n = 1) {
  keypad_release_all();
  for (int k : keys) keypad_press(k);
  for (int i = 0; i < n; ++i) ASSERT_FALSE(PeriodicService());
}

std::vector<std::string> files(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Width and height from a PNG's header.
std::pair<int, int> png_size(const std::filesystem::path& f) {
  const std::vector<uint8_t> b = read_file(f);
  if (b.size() < 24) return {0, 0};
  auto be32 = [&](size_t i) { return b[i] << 24 | b[i + 1] << 16 | b[i + 2] << 8 | b[i + 3]; };
  return {be32(16), be32(20)};
}

}  // namespace

TEST(Pictures, PrintScreenWritesOnePngPerPressBesideTheBmpSnapshot) {
  TempDir dir;
  std::filesystem::create_directory(dir.path / "shots");
  ti83(dir.path / "shots" / "calc.bmp");
  testing::internal::CaptureStdout();
  periods({KEY_SYSRQ}, 5);  // held: one snapshot
  periods({});
  periods({KEY_ENTER});
  periods({KEY_ENTER, KEY_SYSRQ}, 2);  // with a calculator key held first: still one
  periods({KEY_ENTER});
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(files(dir.path / "shots"),
            (std::vector<std::string>{"snapshot-0001.png", "snapshot-0002.png"}));
  EXPECT_EQ(png_size(dir.path / "shots" / "snapshot-0001.png"), (std::pair{96, 64}))
      << "headless: the LCD at 1x";
  const std::string first = (dir.path / "shots" / "snapshot-0001.png").string();
  EXPECT_NE(out.find("Snapshot written to " + first + "\n"), std::string::npos) << out;
}

TEST(Pictures, ScrollLockRecordsEveryPeriodUntilPressedAgain) {
  TempDir dir;
  ti83(dir.path / "snapshot.bmp");
  testing::internal::CaptureStdout();
  periods({KEY_SCROLLLOCK}, 3);
  periods({}, 57);  // 60 periods in all: half a second of the calculator's time
  EXPECT_EQ(files(dir.path), std::vector<std::string>{"recording-0001.gif"})
      << "the file exists while it runs";
  periods({KEY_SCROLLLOCK});  // stops before this period's refresh
  periods({}, 10);
  periods({KEY_SCROLLLOCK});
  periods({KEY_SCROLLLOCK});  // held: the second recording runs on
  periods({}, 11);
  periods({KEY_SCROLLLOCK});
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string name = (dir.path / "recording-0001.gif").string();
  EXPECT_NE(out.find("Recording the LCD to " + name + " (Scroll Lock stops)\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("Recording written to " + name + ": 1 frame, 0.50 s\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("recording-0002.gif: 1 frame, 0.11 s\n"), std::string::npos) << out;
  EXPECT_EQ(files(dir.path),
            (std::vector<std::string>{"recording-0001.gif", "recording-0002.gif"}));
}

TEST(Pictures, AFileThatCannotBeWrittenIsReportedAndTheCalculatorRunsOn) {
  TempDir dir;
  ti83(dir.path / "missing" / "snapshot.bmp");
  testing::internal::CaptureStderr();
  periods({KEY_SYSRQ});
  periods({KEY_SCROLLLOCK});
  periods({}, 3);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string missing = (dir.path / "missing").string();
  EXPECT_NE(err.find("PNG snapshot not written: cannot read the directory " + missing + ": "),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("GIF recording not started: cannot read the directory " + missing + ": "),
            std::string::npos)
      << err;
}

// Every file the program writes gets the permissions the user's umask gives new files, as any
// other program's do: the RAM image (also saved under another name), the BMP, PNG and GIF
// pictures, and a key recording's script, image and LCD.
TEST(Files, EveryWriterFollowsTheUmask) {
  for (const mode_t mask : {mode_t{022}, mode_t{027}}) {
    SCOPED_TRACE("umask " + std::to_string(mask));
    TempDir dir;
    const mode_t before = umask(mask);
    ti83(dir.path / "snapshot.bmp");
    std::snprintf(SAVfilename, NAME_BYTES, "%s", (dir.path / "image.83").c_str());
    testing::internal::CaptureStdout();
    ASSERT_TRUE(SaveRAM());
    for (int key : {KEY_HOME, KEY_SYSRQ, KEY_SCROLLLOCK, KEY_CAPSLOCK}) {
      periods({key});
      periods({}, 130);  // a recording starts within a second of the calculator's time
    }
    periods({KEY_SCROLLLOCK});
    periods({});
    periods({KEY_CAPSLOCK});
    periods({});
    ASSERT_TRUE(SaveRAMAs((dir.path / "other.83").c_str()));
    testing::internal::GetCapturedStdout();
    umask(before);
    std::vector<std::string> written;
    for (const std::string& name : files(dir.path)) {
      if (name[0] == '.') continue;  // the image's lock, removed when the program ends
      written.push_back(name);
      struct stat st {};
      ASSERT_EQ(stat((dir.path / name).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << name;
    }
    EXPECT_EQ(written,
              (std::vector<std::string>{"image.83", "other.83", "record-0001.83", "record-0001.lcd",
                                        "record-0001.txt", "recording-0001.gif",
                                        "snapshot-0001.png", "snapshot.bmp"}));
  }
}
