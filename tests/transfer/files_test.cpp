// files_test.cpp: what the adapter decides on its own, with no calculator: which files it
// refuses and why, the names it gives received files, and the byte channel's waits.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <optional>
#include <thread>

#include "tests/lib/tempdir.h"
#include "tests/transfer/harness.h"
#include "tests/transfer/vars.h"
#include "transfer/byte_channel.h"
#include "transfer/link.h"
#include "transfer/link_thread.h"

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

// A TI-83 of the test's own at the calculator's end of the channel: its directory lists two
// variables, and it declines the request for the second (a calculator that no longer holds
// it).
class VanishingTI83 {
 public:
  explicit VanishingTI83(transfer::ByteChannel& c) : c_(c) {
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
  }

 private:
  static constexpr uint8_t REQ = 0xA2, ACK = 0x56, VAR = 0x06, DATA = 0x15, SKIP = 0x36, EOT = 0x92;
  struct Packet {
    uint8_t command = 0;
    std::vector<uint8_t> data;
  };

  std::optional<Packet> read(std::stop_token& stop) {
    auto byte = [&]() -> std::optional<uint8_t> {
      while (!stop.stop_requested())
        if (auto b = c_.to_calc.pop(50ms)) return b;
      return std::nullopt;
    };
    uint8_t head[4];
    for (uint8_t& b : head) {
      const auto got = byte();
      if (!got) return std::nullopt;
      b = *got;
    }
    Packet p{head[1], {}};
    if (p.command != REQ && p.command != VAR && p.command != DATA && p.command != SKIP) return p;
    for (unsigned i = 0; i < (head[2] | (head[3] << 8)) + 2u; ++i) {
      const auto got = byte();
      if (!got) return std::nullopt;
      p.data.push_back(*got);
    }
    return p;
  }
  void send(uint8_t command, std::vector<uint8_t> data = {}) {
    std::vector<uint8_t> p = {0x83, command, static_cast<uint8_t>(data.size()),
                              static_cast<uint8_t>(data.size() >> 8)};
    if (command == VAR || command == DATA || command == SKIP) {
      unsigned sum = 0;
      for (uint8_t d : data) sum += d;
      p.insert(p.end(), data.begin(), data.end());
      p.push_back(static_cast<uint8_t>(sum));
      p.push_back(static_cast<uint8_t>(sum >> 8));
    }
    c_.from_calc.push(p);
  }
  static std::vector<uint8_t> header(char name) {
    return {9, 0, 0x00, static_cast<uint8_t>(name), 0, 0, 0, 0, 0, 0, 0};
  }

  void run(std::stop_token stop) {
    const std::vector<uint8_t> real = vars::kinds(83)[1].var.data;
    while (auto p = read(stop)) {
      if (p->command != REQ || p->data.size() < 4) continue;
      send(ACK);
      if (p->data[2] == 0x19) {  // the directory
        send(DATA, {0x00, 0x40});
        read(stop);
        for (char name : {'A', 'B'}) {
          send(VAR, header(name));
          read(stop);
        }
        send(EOT);
        read(stop);
      } else if (p->data[3] == 'A') {
        send(VAR, header('A'));
        read(stop);  // ACK
        read(stop);  // CTS
        send(ACK);
        send(DATA, real);
        read(stop);
      } else {
        send(SKIP, {0x02});
      }
    }
  }

  transfer::ByteChannel& c_;
  std::jthread thread_;
};

// get all goes on past a variable it cannot fetch, and names it.
TEST(GetAll, NamesTheVariablesItCouldNotFetch) {
  transfer::ByteChannel channel;
  std::string error;
  auto link = transfer::Link::open(83, channel, error);
  ASSERT_TRUE(link) << error;
  const VanishingTI83 calculator(channel);
  const TempDir out;
  const transfer::Outcome all = link->get_all(out.path.string());
  EXPECT_FALSE(all.ok);
  ASSERT_EQ(1u, all.files.size()) << all.message;
  EXPECT_EQ(out / "A.83n", all.files[0]);
  EXPECT_EQ(
      "received " + out / "A.83n" +
          "; could not fetch B (the calculator declined the request: it holds no such variable)",
      all.message);
}

TEST(LinkOpen, UnknownModelIsRefused) {
  transfer::ByteChannel c;
  std::string error;
  EXPECT_FALSE(transfer::Link::open(84, c, error));
  EXPECT_EQ("no such calculator: TI-84", error);
}

}  // namespace
