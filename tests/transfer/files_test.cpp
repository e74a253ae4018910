// files_test.cpp: what the adapter decides on its own, with no calculator: which files it
// refuses and why, the names it gives received files, and the byte channel's waits.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

#include "tests/lib/tempdir.h"
#include "tests/transfer/harness.h"
#include "tests/transfer/vars.h"
#include "transfer/byte_channel.h"
#include "transfer/link.h"
#include "transfer/link_thread.h"

namespace {

using namespace std::chrono_literals;

TEST(CheckFile, RefusesWithTheReason) {
  const TempDir dir;
  const std::string good = dir / "good.83p";
  ASSERT_TRUE(harness::var_file(83, {vars::kinds(83)[0].var}, good));
  const std::vector<uint8_t> bytes = read_file(good);
  std::vector<uint8_t> flipped = bytes;
  flipped[bytes.size() - 10] ^= 0x01;  // a data byte: the stored checksum no longer fits
  write_file(dir / "flipped.83p", flipped);
  write_file(dir / "cut.83p", {bytes.begin(), bytes.begin() + 60});
  write_text(dir / "text.83p", "10 PRINT \"HELLO\"\n");
  ASSERT_TRUE(harness::var_file(85, {vars::kinds(85)[1].var}, dir / "real.85n"));
  std::filesystem::create_directory(dir / "folder.83p");

  const struct {
    const char* name;
    std::string file;
    const char* reason;  // nullptr: accepted
  } cases[] = {
      {"good", good, nullptr},
      {"missing", dir / "missing.83p", "no such file"},
      {"directory", dir / "folder.83p", "a directory"},
      {"flipped data byte", dir / "flipped.83p", "corrupt file"},
      {"truncated", dir / "cut.83p", "corrupt file"},
      {"not a calculator file", dir / "text.83p", "not a calculator file"},
      {"another model's", dir / "real.85n", "a TI-85 file, but the calculator is a TI-83"},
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

// A transfer stuck where a cancel cannot reach it (a call that waits in the system) does not
// keep the link thread's owner, and so the program, from ending: it is left to the process.
TEST(LinkThread, AJobThatDoesNotEndIsLeftBehindAfterTheWait) {
  static transfer::ByteChannel channel;  // outlives the job left running
  static std::atomic<bool> release{false}, finished{false};
  std::string error;
  std::unique_ptr<transfer::Link> link = transfer::Link::open(83, channel, error);
  ASSERT_TRUE(link) << error;
  auto thread = std::make_unique<transfer::LinkThread>(std::move(link), 200ms);
  std::future<transfer::Outcome> stuck = thread->post([](transfer::Link&) {
    while (!release) std::this_thread::sleep_for(1ms);
    finished = true;
    return transfer::Outcome{true, "", {}};
  });
  std::this_thread::sleep_for(50ms);  // the job runs
  const auto start = std::chrono::steady_clock::now();
  testing::internal::CaptureStderr();
  thread.reset();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_EQ("zelkora: the link's transfer does not end; it is left to end with the program\n", err);
  release = true;
  EXPECT_EQ(std::future_status::ready, stuck.wait_for(10s));
  EXPECT_TRUE(finished);
}

TEST(LinkOpen, UnknownModelIsRefused) {
  transfer::ByteChannel c;
  std::string error;
  EXPECT_FALSE(transfer::Link::open(84, c, error));
  EXPECT_EQ("no such calculator: TI-84", error);
}

}  // namespace
