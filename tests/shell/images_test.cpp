// images_test.cpp: the ROM and RAM image files as the real program meets them: one program
// per image, saves that nothing planted beside the image can redirect and that a kill cannot
// tear, signals that save, names as typed, files that are not regular, and what a failed load
// says.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/lib/tempdir.h"
#include "tests/shell/program.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr size_t ROM_83 = 262144, IMAGE_83 = 33580;
constexpr size_t MARK = 0x4000;    // a RAM byte the loop ROM never touches
const milliseconds kStarted(300);  // a program still running then has passed start-up

// A TI-83 ROM whose boot entry is followed by a jump to itself: the machine stands still, so
// the RAM of a loaded image is saved back unchanged.
std::vector<uint8_t> loop_rom() {
  std::vector<uint8_t> rom(ROM_83, 0);
  const uint8_t code[] = {0x3E, 0x16, 0xD3, 0x04, 0x18, 0xFE};  // ld a,16h; out (4),a; jr $
  std::copy(std::begin(code), std::end(code), rom.begin());
  return rom;
}

// A RAM image of the loop ROM's machine, made by the program itself, with `mark` at MARK.
std::vector<uint8_t> make_image(const TempDir& dir, const std::string& name, uint8_t mark) {
  {
    Program p(dir.path, {"made.83", "-rom", "ti83.rom"});
    p.wait_for(kStarted);
    p.stop();
  }
  std::vector<uint8_t> image = read_file(dir / "made.83");
  if (image.size() == IMAGE_83) image[MARK] = mark;
  write_file(dir / name, image);
  fs::remove(dir / "made.83");
  return image;
}

// The files the program leaves in the directory besides the ones named.
std::vector<std::string> other_files(const TempDir& dir, const std::vector<std::string>& known) {
  std::vector<std::string> left;
  for (const fs::directory_entry& e : fs::directory_iterator(dir.path)) {
    const std::string name = e.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) left.push_back(name);
  }
  return left;
}

// What a save in progress leaves: the files besides the ones named and the lock of a running
// program.
std::vector<std::string> temporaries(const TempDir& dir, const std::vector<std::string>& known) {
  std::vector<std::string> left = other_files(dir, known);
  std::erase_if(left, [](const std::string& name) { return name.ends_with(".lock"); });
  return left;
}

std::string error_loading(const std::string& name) { return "\aError loading " + name + "!\n"; }

struct Ti83 : testing::Test {
  TempDir dir;
  void SetUp() override { write_file(dir / "ti83.rom", loop_rom()); }
};

// --- one program per image ------------------------------------------------------------------

TEST_F(Ti83, ASecondProgramOnTheSameImageRefusesToStartAndLeavesItAlone) {
  const std::vector<uint8_t> image = make_image(dir, "image.83", 0x42);
  fs::create_symlink("image.83", dir / "alias.83");
  fs::create_directory(dir / "other");
  fs::create_hard_link(dir / "image.83", dir / "other/hard.83");  // the same file, another name
  Program first(dir.path, {"83", "-rom", "ti83.rom"});
  ASSERT_FALSE(first.wait_for(kStarted)) << first.out() << first.err();
  for (const char* name : {"83", "image.83", "alias.83", "other/hard.83"}) {
    SCOPED_TRACE(name);
    Program second(dir.path, {name, "-rom", "ti83.rom"});
    ASSERT_TRUE(second.wait_for(milliseconds(5000)));
    EXPECT_EQ(second.status(), 255);
    const std::string shown = std::string(name) == "83" ? "image.83" : name;
    EXPECT_EQ(second.out(), error_loading(shown));
    EXPECT_EQ(second.err(), "zelkora: " + shown + ": in use by another Zelkora (process " +
                                std::to_string(first.pid()) + ")\n");
    EXPECT_TRUE(read_file(dir / "image.83") == image);
  }
  EXPECT_EQ(first.stop(), 0);
  EXPECT_EQ(first.out(), "RAM image saved to: image.83\n");
  EXPECT_EQ(read_file(dir / "image.83").at(MARK), 0x42);
  EXPECT_EQ(other_files(dir, {"ti83.rom", "image.83", "alias.83", "other"}),
            std::vector<std::string>{})
      << "the lock is removed at the end";

  Program third(dir.path, {"83", "-rom", "ti83.rom"});
  EXPECT_FALSE(third.wait_for(kStarted)) << "the image is free again: " << third.err();
}

// --- saves ----------------------------------------------------------------------------------

TEST_F(Ti83, ALinkPlantedAtTheOldTemporaryNameIsNeverFollowed) {
  write_text(dir / "victim.txt", "precious");
  fs::create_symlink("victim.txt", dir / "image.83.tmp");
  Program p(dir.path, {"83", "-rom", "ti83.rom"});
  ASSERT_FALSE(p.wait_for(kStarted));
  EXPECT_EQ(p.stop(), 0);
  EXPECT_EQ(read_text(dir / "victim.txt"), "precious");
  EXPECT_TRUE(fs::is_symlink(dir / "image.83.tmp"));
  EXPECT_FALSE(fs::is_symlink(dir / "image.83"));
  EXPECT_EQ(fs::file_size(dir / "image.83"), IMAGE_83);
}

TEST_F(Ti83, SigtermSighupAndSigintSaveAndLeave) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    fs::remove(dir / "image.83");
    Program p(dir.path, {"83", "-rom", "ti83.rom"});
    ASSERT_FALSE(p.wait_for(kStarted));
    p.signal(sig);
    ASSERT_TRUE(p.wait_for(milliseconds(5000)));
    EXPECT_EQ(p.status(), 0);
    EXPECT_EQ(p.out(), "RAM image saved to: image.83\n");
    EXPECT_EQ(fs::file_size(dir / "image.83"), IMAGE_83);
  }
}

// With no window there is no F12 to leave by: a signal ends the program even when the image
// cannot be saved (its folder is gone), and says so.
TEST_F(Ti83, ASignalEndsARunWhoseImageCannotBeSaved) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    Program p(dir.path, {"gone/work.83", "-rom", "ti83.rom"});
    ASSERT_FALSE(p.wait_for(kStarted)) << p.err();
    p.signal(sig);
    ASSERT_TRUE(p.wait_for(milliseconds(5000))) << "still running: " << p.err();
    EXPECT_EQ(p.status(), 1);
    EXPECT_EQ(p.out(), "");
    EXPECT_EQ(p.err(), "Could not save the RAM image to gone/work.83: No such file or directory\n");
  }
}

// A program killed while it writes a picture (here a script's screenshots to the snapshot's
// name) leaves its unfinished file beside it; the next program to start with that snapshot
// name removes it.
TEST_F(Ti83, ASnapshotKilledPartWayIsRemovedAtTheNextStart) {
  std::string shots;
  for (int i = 0; i < 20000; ++i) shots += "screenshot snapshot.bmp\n";
  write_text(dir / "shots.txt", shots);
  std::vector<std::string> left;
  for (int i = 0; i < 40 && left.empty(); ++i) {
    fs::remove(dir / "snapshot.bmp");
    Program p(dir.path, {"83", "-rom", "ti83.rom", "-script", "shots.txt"});
    // Killed once the screenshots have begun, however slow the start.
    for (int wait = 0; wait < 1000 && !fs::exists(dir / "snapshot.bmp") && p.running(); ++wait)
      std::this_thread::sleep_for(milliseconds(10));
    std::this_thread::sleep_for(std::chrono::microseconds(500 * (i % 10)));
    p.signal(SIGKILL);
    ASSERT_TRUE(p.wait_for(milliseconds(5000)));
    left = temporaries(dir, {"ti83.rom", "shots.txt", "snapshot.bmp"});
  }
  ASSERT_FALSE(left.empty()) << "no kill came during a write";
  Program next(dir.path, {"83", "-rom", "ti83.rom"});
  ASSERT_FALSE(next.wait_for(kStarted)) << next.err();
  EXPECT_EQ(temporaries(dir, {"ti83.rom", "shots.txt", "snapshot.bmp"}),
            std::vector<std::string>{});
  EXPECT_EQ(next.stop(), 0);
}

// The longest name a file system takes, 255 bytes, leaves no room for a suffix.
TEST_F(Ti83, TheLongestNameSaves) {
  const std::string name = std::string(252, 'a') + ".83";
  Program p(dir.path, {name, "-rom", "ti83.rom"});
  ASSERT_FALSE(p.wait_for(kStarted)) << p.err();
  EXPECT_EQ(p.stop(), 0);
  EXPECT_EQ(p.out(), "RAM image saved to: " + name + "\n");
  EXPECT_EQ(fs::file_size(dir / name), IMAGE_83);
  EXPECT_EQ(other_files(dir, {"ti83.rom", name}), std::vector<std::string>{});
}

// Killed at any moment of a save, the program leaves the old image or the new one, whole; what
// it was writing is gone once the next program has started on the image.
TEST_F(Ti83, AProgramKilledDuringASaveLeavesAWholeImage) {
  make_image(dir, "image.83", 0x42);
  // The next program removes what a killed one left once it has started, which can take a
  // while on a loaded machine.
  const auto temporaries_go = [&] {
    for (int tries = 0; tries < 100 && !temporaries(dir, {"ti83.rom", "image.83"}).empty(); ++tries)
      std::this_thread::sleep_for(milliseconds(50));
    return temporaries(dir, {"ti83.rom", "image.83"});
  };
  int killed_in_a_save = 0;
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    Program p(dir.path, {"83", "-rom", "ti83.rom", "-speed", "0"});
    ASSERT_FALSE(p.wait_for(milliseconds(150))) << p.err();
    EXPECT_EQ(temporaries_go(), std::vector<std::string>{});
    p.signal(SIGTERM);
    std::this_thread::sleep_for(std::chrono::microseconds(100 * (i % 20)));
    p.signal(SIGKILL);
    ASSERT_TRUE(p.wait_for(milliseconds(5000)));
    const std::vector<uint8_t> image = read_file(dir / "image.83");
    ASSERT_EQ(image.size(), IMAGE_83);
    EXPECT_EQ(image[MARK], 0x42);
    killed_in_a_save += !temporaries(dir, {"ti83.rom", "image.83"}).empty();
  }
  Program last(dir.path, {"83", "-rom", "ti83.rom"});
  ASSERT_FALSE(last.wait_for(milliseconds(150)));
  EXPECT_EQ(temporaries_go(), std::vector<std::string>{});
  std::printf("killed during a save, leaving its temporary file: %d of 40\n", killed_in_a_save);
}

// --- names and kinds of file ----------------------------------------------------------------

TEST_F(Ti83, ACapitalisedImageNameLoadsThatImageAndSavesToIt) {
  fs::create_directory(dir / "Case");
  make_image(dir, "Case/Work.83", 0x42);
  Program p(dir.path, {"Case/Work.83", "-rom", "ti83.rom"});
  ASSERT_FALSE(p.wait_for(kStarted)) << p.out() << p.err();
  EXPECT_EQ(p.stop(), 0);
  EXPECT_EQ(p.out(), "RAM image saved to: Case/Work.83\n");
  EXPECT_EQ(read_file(dir / "Case/Work.83").at(MARK), 0x42) << "cold-started instead of loaded";
  EXPECT_FALSE(fs::exists(dir / "case"));
}

TEST_F(Ti83, FilesThatAreNotRegularAreRefusedAtOnceWithTheReason) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* file;  // made as a FIFO, or a directory when it ends in "/"
    std::string reason;
  } cases[] = {
      {"a FIFO as ROM", {"83", "-rom", "pipe.rom"}, "pipe.rom", "not a regular file but a FIFO"},
      {"a FIFO as RAM image",
       {"83", "-rom", "ti83.rom"},
       "image.83",
       "not a regular file but a FIFO"},
      {"a directory as ROM",
       {"83", "-rom", "dir.rom"},
       "dir.rom/",
       "not a regular file but a directory"},
      {"a directory as RAM image",
       {"work.83", "-rom", "ti83.rom"},
       "work.83/",
       "not a regular file but a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir here;
    write_file(here / "ti83.rom", loop_rom());
    std::string file = c.file;
    if (file.back() == '/') {
      file.pop_back();
      fs::create_directory(here / file);
    } else {
      ASSERT_EQ(mkfifo((here / file).c_str(), 0600), 0);
    }
    Program p(here.path, c.args);
    ASSERT_TRUE(p.wait_for(milliseconds(1000))) << "still waiting";
    EXPECT_EQ(p.status(), 255);
    EXPECT_EQ(p.out(), error_loading(file));
    EXPECT_EQ(p.err(), "zelkora: " + file + ": " + c.reason + "\n");
  }
}

TEST_F(Ti83, AFailedLoadSaysWhyOnASecondLine) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, size_t>> files;  // made in the directory, of that size
    std::vector<std::string> args;
    std::string failed, reason;
  } cases[] = {
      {"a missing ROM", {}, {"83", "-rom", "none.rom"}, "none.rom", "No such file or directory"},
      {"a ROM of the wrong size",
       {{"short.rom", 5}},
       {"83", "-rom", "short.rom"},
       "short.rom",
       "5 bytes long, but a TI-83 ROM image is 262144 bytes"},
      {"a RAM image of the wrong size",
       {{"work.83", IMAGE_83 + 1}},
       {"work.83", "-rom", "ti83.rom"},
       "work.83",
       "33581 bytes long, but a TI-83 RAM image is 33580 bytes"},
      {"a RAM image of another model",
       {{"work.83", 33579}},
       {"work.83", "-rom", "ti83.rom"},
       "work.83",
       "33579 bytes long, but a TI-83 RAM image is 33580 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir here;
    write_file(here / "ti83.rom", loop_rom());
    for (const auto& [name, size] : c.files) write_file(here / name, std::vector<uint8_t>(size));
    Program p(here.path, c.args);
    ASSERT_TRUE(p.wait_for(milliseconds(5000)));
    EXPECT_EQ(p.status(), 255);
    EXPECT_EQ(p.out(), error_loading(c.failed));
    EXPECT_EQ(p.err(), "zelkora: " + c.failed + ": " + c.reason + "\n");
  }
  // An image that exists but cannot be opened: a link to itself (the reason is the system's).
  fs::create_symlink("loop.83", dir / "loop.83");
  Program p(dir.path, {"loop.83", "-rom", "ti83.rom"});
  ASSERT_TRUE(p.wait_for(milliseconds(5000)));
  EXPECT_EQ(p.out(), error_loading("loop.83"));
  EXPECT_EQ(p.err(), "zelkora: loop.83: Too many levels of symbolic links\n");
}

// --- the sound output -----------------------------------------------------------------------

// A program that toggles the link lines reaches for the sound output; without a sound card
// the ALSA library's own complaints stay out of the terminal, and one line of ours says it.
TEST(Speaker, WithoutASoundDeviceOneLineSaysSo) {
  if (fs::exists("/dev/snd")) GTEST_SKIP() << "this machine has a sound device";
  TempDir dir;
  std::vector<uint8_t> rom(ROM_83, 0);
  const uint8_t clicks[] = {0x3E, 0x16, 0xD3, 0x04,              // ld a,16h; out (4),a
                            0x3E, 0x03, 0xD3, 0x00, 0x3E, 0x00,  // ld a,3; out (0),a; ld a,0
                            0xD3, 0x00, 0x18, 0xF6};             // out (0),a; jr back
  std::copy(std::begin(clicks), std::end(clicks), rom.begin());
  write_file(dir / "ti83.rom", rom);
  Program p(dir.path, {"83"}, {{"SDL_AUDIODRIVER", "alsa"}});
  ASSERT_FALSE(p.wait_for(kStarted));
  EXPECT_EQ(p.stop(), 0);
  const std::string err = p.err();
  EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
  EXPECT_EQ(err.rfind("No sound output (", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

}  // namespace
