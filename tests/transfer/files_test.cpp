// files_test.cpp: what the adapter decides on its own, with no calculator: which files it
// refuses and why, the names it gives received files, and the byte channel's waits.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "tests/lib/tempdir.h"
#include "tests/transfer/harness.h"
#include "tests/transfer/vars.h"
#include "transfer/byte_channel.h"
#include "transfer/link.h"

namespace {

using namespace std::chrono_literals;

// The model comes from the file's signature, whatever its suffix says; a file whose only fault
// is its stored checksum can be sent (the send warns of it), one whose sizes disagree cannot.
TEST(CheckFile, RefusesWithTheReason) {
  const TempDir dir;
  const std::string good = dir / "good.83p";
  ASSERT_TRUE(harness::var_file(83, {vars::kinds(83)[0].var}, good));
  const std::vector<uint8_t> bytes = read_file(good);
  std::vector<uint8_t> flipped = bytes;
  flipped[bytes.size() - 10] ^= 0x01;  // a data byte: the stored checksum no longer fits
  write_file(dir / "flipped.83p", flipped);
  write_file(dir / "renamed.txt", bytes);
  write_file(dir / "cut.83p", {bytes.begin(), bytes.begin() + 60});
  std::vector<uint8_t> longer = bytes;  // the data section's length says one byte more
  ++longer[0x35];
  write_file(dir / "longer.83p", longer);
  std::vector<uint8_t> entry = bytes;  // the entry's second data length differs from its first
  ++entry[0x37 + 2 + 0x0B];
  write_file(dir / "entry.83p", entry);
  std::vector<uint8_t> trailing = bytes;
  trailing.push_back(0);
  write_file(dir / "trailing.83p", trailing);
  write_text(dir / "text.83p", "10 PRINT \"HELLO\"\n");
  ASSERT_TRUE(harness::var_file(85, {vars::kinds(85)[1].var}, dir / "real.85n"));
  ASSERT_TRUE(harness::var_file(86, {vars::kinds(86)[0].var}, dir / "tmp.86p"));
  std::filesystem::rename(dir / "tmp.86p", dir / "case.83p");
  std::vector<uint8_t> plus = bytes;
  std::copy_n("**TI83F*", 8, plus.begin());
  write_file(dir / "plus.83p", plus);
  std::vector<uint8_t> ti73 = bytes;
  std::copy_n("**TI73**", 8, ti73.begin());
  write_file(dir / "ti73.83p", ti73);
  std::filesystem::create_directory(dir / "folder.83p");

  const struct {
    const char* name;
    std::string file;
    const char* reason;  // nullptr: accepted
  } cases[] = {
      {"good", good, nullptr},
      {"only its stored checksum is wrong", dir / "flipped.83p", nullptr},
      {"a TI-83 file with another suffix", dir / "renamed.txt", nullptr},
      {"missing", dir / "missing.83p", "no such file"},
      {"directory", dir / "folder.83p", "a directory"},
      {"truncated", dir / "cut.83p", "corrupt file: it ends before its data section does"},
      {"a data section longer than the file", dir / "longer.83p", "corrupt file"},
      {"an entry whose two sizes disagree", dir / "entry.83p", "corrupt file: the entry at 55"},
      {"bytes past the checksum", dir / "trailing.83p", "corrupt file: it goes on past"},
      {"not a calculator file", dir / "text.83p", "not a calculator file"},
      {"another model's", dir / "real.85n", "a TI-85 file, but the calculator is a TI-83"},
      {"a TI-86 file named .83p", dir / "case.83p", "a TI-86 file, but the calculator is a TI-83"},
      {"a TI-83 Plus file", dir / "plus.83p", "a TI-83 Plus file, but"},
      {"a TI-73 file", dir / "ti73.83p", "a TI-73 file, but"},
  };
  for (const auto& c : cases) {
    const auto error = transfer::check_file(c.file, 83);
    if (!c.reason) {
      EXPECT_FALSE(error) << c.name << ": " << *error;
      continue;
    }
    ASSERT_TRUE(error) << c.name;
    EXPECT_NE(std::string::npos, error->find(c.reason)) << c.name << ": " << *error;
    EXPECT_EQ(0u, error->find(c.file)) << c.name << ": the message names the file";
  }
}

TEST(CheckFile, UnreadableFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const TempDir dir;
  const std::string file = dir / "locked.83p";
  ASSERT_TRUE(harness::var_file(83, {vars::kinds(83)[0].var}, file));
  chmod(file.c_str(), 0);
  const auto error = transfer::check_file(file, 83);
  ASSERT_TRUE(error);
  EXPECT_NE(std::string::npos, error->find("cannot be read")) << *error;
}

TEST(ReceivedFileNames, NeverReplaceAFile) {
  const TempDir dir;
  EXPECT_EQ(dir / "PROG.83p", transfer::unused_name(dir.path.string(), "PROG", ".83p"));
  write_text(dir / "PROG.83p", "");
  EXPECT_EQ(dir / "PROG-1.83p", transfer::unused_name(dir.path.string(), "PROG", ".83p"));
  write_text(dir / "PROG-1.83p", "");
  std::filesystem::create_symlink(dir / "nowhere", dir / "PROG-2.83p");  // a dangling link
  EXPECT_EQ(dir / "PROG-3.83p", transfer::unused_name(dir.path.string(), "PROG", ".83p"));
}

TEST(ByteChannel, SendWaitsUntilTheCalculatorTakesTheBytes) {
  transfer::ByteQueue q;
  q.push(std::vector<uint8_t>{1, 2, 3});
  std::jthread calculator([&] {
    for (int i = 0; i < 3; ++i) {
      std::this_thread::sleep_for(30ms);
      q.try_pop();
    }
  });
  EXPECT_TRUE(q.drain(200ms));  // each byte comes within the stall time
  EXPECT_EQ(0u, q.size());
}

TEST(ByteChannel, SendGivesUpWhenNothingIsTaken) {
  transfer::ByteQueue q;
  q.push(7);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(q.drain(100ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
}

TEST(ByteChannel, CancelEndsEveryWait) {
  transfer::ByteChannel c;
  c.to_calc.push(7);
  std::jthread canceller([&] {
    std::this_thread::sleep_for(50ms);
    c.cancel();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(c.from_calc.pop(10s));
  EXPECT_FALSE(c.to_calc.drain(10s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  c.reset_cancel();
  c.from_calc.push(9);
  EXPECT_EQ(9, c.from_calc.pop(10ms));
}

TEST(LinkOpen, UnknownModelIsRefused) {
  transfer::ByteChannel c;
  std::string error;
  EXPECT_FALSE(transfer::Link::open(84, c, error));
  EXPECT_EQ("no such calculator: TI-84", error);
}

}  // namespace
