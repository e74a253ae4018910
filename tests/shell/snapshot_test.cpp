// snapshot_test.cpp: the Home key's snapshot written to its file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/display.h"
#include "shell/zelkora.h"
#include "tests/lib/machine.h"
#include "tests/lib/tempdir.h"

namespace {

std::vector<uint8_t> encoded() {
  std::vector<uint8_t> bmp(SNAPSHOT_BYTES_MAX);
  bmp.resize(static_cast<size_t>(EncodeSnapShot(bmp.data())));
  return bmp;
}

TEST(Snapshot, OverwritesAnExistingLongerFileFromItsStart) {
  TempDir dir;
  machine::power_on(86);
  for (size_t i = 0; i < sizeof RAM; ++i) RAM[i] = static_cast<uint8_t>(i * 7 + i / 256);
  const auto file = dir.path / "shot.bmp";
  { std::ofstream(file, std::ios::binary) << std::string(2000, '\xAA'); }
  ASSERT_TRUE(SetBMP(file.c_str()));
  SnapShot();
  SnapShot();  // a second picture replaces the first under the same name
  const std::vector<uint8_t> got = read_file(file);
  ASSERT_EQ(got.size(), 2000u);
  const std::vector<uint8_t> want = encoded();
  EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin()));
  for (size_t i = want.size(); i < got.size(); ++i) ASSERT_EQ(got[i], 0xAA) << "byte " << i;
}

TEST(Snapshot, UnwritableNameIsPassedOverInSilence) {
  TempDir dir;
  machine::power_on(83);
  const auto file = dir.path / "no-such-dir" / "shot.bmp";
  ASSERT_TRUE(SetBMP(file.c_str()));
  SnapShot();
  EXPECT_FALSE(std::filesystem::exists(file));
  ASSERT_TRUE(SetBMP(dir.path.c_str()));  // a directory
  SnapShot();
  EXPECT_TRUE(std::filesystem::is_directory(dir.path));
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
