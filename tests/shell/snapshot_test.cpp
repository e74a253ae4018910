// snapshot_test.cpp: the Home key's snapshot written to its file, and the names it refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "display/display.h"
#include "shell/ramimage.h"
#include "shell/session.h"
#include "tests/lib/machine.h"
#include "tests/lib/tempdir.h"

namespace {

std::vector<uint8_t> encoded() {
  std::vector<uint8_t> bmp(SNAPSHOT_BYTES_MAX);
  bmp.resize(static_cast<size_t>(EncodeSnapShot(bmp.data())));
  return bmp;
}

// A new file replaces the old one whole: a longer file under the name (a text file named by
// mistake) keeps nothing of its own, and its permissions stay. A new name gets the usual ones.
TEST(Snapshot, ReplacesAnExistingFileWhole) {
  TempDir dir;
  machine::power_on(86);
  for (size_t i = 0; i < sizeof RAM; ++i) RAM[i] = static_cast<uint8_t>(i * 7 + i / 256);
  const auto file = dir.path / "notes.txt";
  write_text(file, std::string(2000, '\xAA'));
  std::filesystem::permissions(
      file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  ASSERT_TRUE(SetBMP(file.c_str()));
  ASSERT_TRUE(SnapShot());
  ASSERT_TRUE(SnapShot());  // a second picture replaces the first under the same name
  EXPECT_TRUE(read_file(file) == encoded());
  EXPECT_EQ(std::filesystem::status(file).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  const auto fresh = dir.path / "fresh.bmp";
  ASSERT_TRUE(SetBMP(fresh.c_str()));
  const mode_t mask = umask(022);
  ASSERT_TRUE(SnapShot());
  umask(mask);
  EXPECT_EQ(std::filesystem::status(fresh).permissions(), std::filesystem::perms{0644});
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 2)
      << "nothing else left";
}

// What is not a regular file is refused with the reason and left as it was: nothing is written
// through a link or into a device, and nothing waits on a FIFO.
TEST(Snapshot, NamesThatAreNotRegularFilesAreRefused) {
  TempDir dir;
  machine::power_on(83);
  write_text(dir / "victim.txt", "precious");
  std::filesystem::create_directory(dir / "folder");
  std::filesystem::create_symlink("victim.txt", dir / "link.bmp");
  std::filesystem::create_symlink("/dev/null", dir / "null.bmp");
  ASSERT_EQ(mkfifo((dir / "pipe.bmp").c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string reason;
  } cases[] = {
      {"folder", "not a regular file but a directory"},
      {"link.bmp", "not a regular file but a symbolic link"},
      {"null.bmp", "not a regular file but a symbolic link"},
      {"pipe.bmp", "not a regular file but a FIFO"},
      {"no-such-dir/shot.bmp", "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(SetBMP((dir / c.name).c_str()));
    EXPECT_FALSE(SnapShot());
    EXPECT_EQ(FileFailure, c.reason);
  }
  EXPECT_EQ(read_text(dir / "victim.txt"), "precious");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.bmp"));
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "pipe.bmp"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 5)
      << "nothing else left";
}

TEST(Snapshot, NameOfAtMost255Characters) {
  const std::string longest(255, 'a');
  ASSERT_TRUE(SetBMP(longest.c_str()));
  EXPECT_EQ(std::string(BMPfilename), longest);
  const std::string too_long(256, 'b');
  EXPECT_FALSE(SetBMP(too_long.c_str()));
  EXPECT_EQ(std::string(BMPfilename), longest);
}

}  // namespace
