// binary_test.cpp: transfers between the real libticalcs2 and the real zelkora binary on
// Zelkora's own firmware, through a pseudo-terminal on the binary's COM1 (-link G1): files
// made with libtifiles2 go in and come back with the same variable data, a group sends every
// entry, the table survives the RAM image, and the errors a user can cause give their message
// and leave the emulator running.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/lib/tempdir.h"
#include "tests/transfer/harness.h"
#include "tests/transfer/vars.h"
#include "transfer/link.h"
#include "transfer/link_thread.h"

namespace {

using namespace std::chrono_literals;

std::string rom(int model) {
  return std::string(ZELKORA_FIRMWARE_DIR) + "/ti" + std::to_string(model) + ".rom";
}

// One emulated calculator on a pseudo-terminal, and our link to it.
struct Bench {
  int model;
  TempDir dir;
  transfer::ByteChannel channel;
  harness::PtyCable pty{channel};
  std::unique_ptr<harness::Emulator> emulator;
  std::unique_ptr<transfer::Link> link;

  explicit Bench(int m, const std::string& firmware = "") : model(m) {
    std::string error;
    link = transfer::Link::open(model, channel, error);
    EXPECT_TRUE(link) << error;
    start(firmware.empty() ? rom(m) : firmware, firmware.empty());
  }
  // Starts the binary; with `answers`, waits until its firmware answers the link.
  void start(const std::string& firmware, bool answers = true) {
    emulator = std::make_unique<harness::Emulator>(ZELKORA_BINARY, model, firmware,
                                                   dir.path.string(), pty.slave());
    EXPECT_TRUE(emulator->wait_for_device(pty.slave(), 5s)) << "the emulator did not start";
    if (!answers || !link) return;
    transfer::Outcome ready;
    for (int i = 0; i < 5; ++i)
      if ((ready = link->ping()).ok) break;
    EXPECT_TRUE(ready.ok) << ready.message;
  }
  // SIGTERM saves the RAM image; the next start resumes from it. A calculator stopped in
  // the middle of a packet would resume there, so the last one must have arrived.
  void restart() {
    pty.wait_idle();
    emulator->stop();
    start(rom(model));
  }
  std::string file(const std::string& name, const std::vector<harness::Var>& vars) {
    const std::string path = dir / name;
    EXPECT_TRUE(harness::var_file(model, vars, path));
    return path;
  }
};

void expect_same(const harness::Var& want, const std::vector<harness::Var>& got,
                 const std::string& what) {
  ASSERT_EQ(1u, got.size()) << what;
  EXPECT_EQ(want.type, got[0].type) << what;
  EXPECT_EQ(want.name, got[0].name) << what;
  EXPECT_EQ(want.data, got[0].data) << what;
}

class EachModel : public testing::TestWithParam<int> {};

// Each kind of variable goes in; on the TI-83/86 each comes back by name, identical.
TEST_P(EachModel, VariablesGoInAndComeBackByName) {
  Bench b(GetParam());
  ASSERT_TRUE(b.pty.ok());
  const auto kinds = vars::kinds(b.model);
  for (const auto& k : kinds) {
    const auto sent = b.link->send(b.file("in-" + k.plain + vars::suffix(b.model, k.ext), {k.var}));
    EXPECT_TRUE(sent.ok) << sent.message;
  }
  const TempDir out;
  if (!transfer::has_silent_link(b.model)) {
    const auto got = b.link->get("PROG", out.path.string());
    EXPECT_FALSE(got.ok);
    EXPECT_NE(std::string::npos, got.message.find("no silent link")) << got.message;
  } else {
    for (const auto& k : kinds) {
      const auto got = b.link->get(k.plain, out.path.string());
      ASSERT_TRUE(got.ok) << got.message;
      ASSERT_EQ(1u, got.files.size());
      EXPECT_EQ(vars::suffix(b.model, k.ext), std::filesystem::path(got.files[0]).extension());
      expect_same(k.var, harness::var_data(b.model, got.files[0]), k.plain);
    }
    const auto all = b.link->get_all(out.path.string());
    ASSERT_TRUE(all.ok) << all.message;
    EXPECT_EQ(kinds.size(), all.files.size()) << all.message;
  }
  EXPECT_TRUE(b.emulator->running());
}

INSTANTIATE_TEST_SUITE_P(Models, EachModel, testing::Values(82, 83, 85, 86),
                         [](const auto& info) { return "TI" + std::to_string(info.param); });

class SilentModel : public testing::TestWithParam<int> {};

// A group file sends every entry; the calculator then holds each one.
TEST_P(SilentModel, GroupSendsEveryEntry) {
  Bench b(GetParam());
  const auto kinds = vars::kinds(b.model);
  std::vector<harness::Var> group;
  for (const auto& k : kinds) group.push_back(k.var);
  const auto sent = b.link->send(b.file("group" + vars::suffix(b.model, 'g'), group));
  ASSERT_TRUE(sent.ok) << sent.message;
  const TempDir out;
  for (const auto& k : kinds) {
    const auto got = b.link->get(k.plain, out.path.string());
    ASSERT_TRUE(got.ok) << got.message;
    expect_same(k.var, harness::var_data(b.model, got.files[0]), k.plain);
  }
}

// The table is RAM: saved with the image on SIGTERM, there again after a restart.
TEST_P(SilentModel, RamImageKeepsTheVariables) {
  Bench b(GetParam());
  const auto k = vars::kinds(b.model)[0];
  ASSERT_TRUE(b.link->send(b.file("p" + vars::suffix(b.model, 'p'), {k.var})).ok);
  b.restart();
  const TempDir out;
  const auto got = b.link->get(k.plain, out.path.string());
  ASSERT_TRUE(got.ok) << got.message;
  expect_same(k.var, harness::var_data(b.model, got.files[0]), "after the restart");
}

// A variable sent again under its name replaces the older one; each get makes a new file.
TEST_P(SilentModel, ResentVariableReplacesItAndFilesAreNeverOverwritten) {
  Bench b(GetParam());
  auto k = vars::kinds(b.model)[0];
  const auto first_send = b.link->send(b.file("a" + vars::suffix(b.model, 'p'), {k.var}));
  ASSERT_TRUE(first_send.ok) << first_send.message;
  k.var.data = vars::program(40);
  const auto second_send = b.link->send(b.file("b" + vars::suffix(b.model, 'p'), {k.var}));
  ASSERT_TRUE(second_send.ok) << second_send.message;
  const TempDir out;
  const auto first = b.link->get("PROG", out.path.string());
  const auto second = b.link->get("PROG", out.path.string());
  ASSERT_TRUE(first.ok && second.ok) << first.message << " / " << second.message;
  const std::string ext = vars::suffix(b.model, 'p');
  EXPECT_EQ(out / ("PROG" + ext), first.files.at(0));
  EXPECT_EQ(out / ("PROG-1" + ext), second.files.at(0));
  expect_same(k.var, harness::var_data(b.model, second.files[0]), "the newer program");
  const auto all = b.link->get_all(out.path.string());
  EXPECT_EQ(1u, all.files.size()) << all.message;
}

INSTANTIATE_TEST_SUITE_P(Models, SilentModel, testing::Values(83, 86),
                         [](const auto& info) { return "TI" + std::to_string(info.param); });

// The library reports progress while a variable goes out.
TEST(Transfer, ProgressIsReported) {
  Bench b(83);
  std::vector<transfer::Progress> seen;
  b.link->on_progress([&](const transfer::Progress& p) { seen.push_back(p); });
  const auto sent = b.link->send(b.file("p.83p", {{"BIG", 0x05, vars::program(3000)}}));
  ASSERT_TRUE(sent.ok) << sent.message;
  ASSERT_FALSE(seen.empty());
  // in bytes of the packets: the data packet is the largest, and its count only grows
  unsigned total = 0, steps = 0, last = 0;
  for (const auto& p : seen) {
    EXPECT_LE(p.done, p.total);
    if (p.total > total) total = p.total, steps = 0, last = 0;
    if (p.total != total) continue;
    EXPECT_GE(p.done, last);
    ++steps, last = p.done;
  }
  EXPECT_GE(total, 3000u);
  EXPECT_GT(steps, 5u);
  EXPECT_GT(last, total / 2);
}

// A receive that waits for the calculator ends at once when it is cancelled.
TEST(Transfer, CancelEndsAWaitingReceive) {
  Bench b(83);
  transfer::LinkThread thread(std::move(b.link));
  const std::string to = b.dir.path.string();
  auto f = thread.post([to](transfer::Link& l) { return l.receive(to, 60s); });
  std::this_thread::sleep_for(300ms);
  const auto start = std::chrono::steady_clock::now();
  thread.cancel();
  ASSERT_EQ(std::future_status::ready, f.wait_for(5s));
  const auto got = f.get();
  EXPECT_FALSE(got.ok);
  EXPECT_NE(std::string::npos, got.message.find("cancelled")) << got.message;
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  // the next transfer starts afresh
  const std::string file = b.file("a.83n", {vars::kinds(83)[1].var});
  auto next = thread.post([file](transfer::Link& l) { return l.send(file); });
  const auto sent = next.get();
  EXPECT_TRUE(sent.ok) << sent.message;
}

// --- errors --------------------------------------------------------------------------------
// A memory backup goes out as the library sends one; this firmware declines it (its memory is
// not a real calculator's), which ends the transfer with a message.
TEST(TransferErrors, BackupIsDeclinedByThisFirmware) {
  Bench b(83);
  BackupContent* backup = tifiles_content_create_backup(CALC_TI83);
  backup->type = 0x13;
  backup->mem_address = 0x9D95;
  backup->data_length1 = 9;
  backup->data_part1 = static_cast<uint8_t*>(g_malloc0(9));
  backup->data_length2 = 16;
  backup->data_part2 = static_cast<uint8_t*>(g_malloc0(16));
  backup->data_length3 = 4;
  backup->data_part3 = static_cast<uint8_t*>(g_malloc0(4));
  const std::string file = b.dir / "memory.83b";
  ASSERT_EQ(0, tifiles_file_write_backup(file.c_str(), backup));
  tifiles_content_delete_backup(backup);
  const auto sent = b.link->send(file);
  EXPECT_FALSE(sent.ok);
  EXPECT_NE(std::string::npos, sent.message.find("refused")) << sent.message;
  EXPECT_TRUE(b.link->send(b.file("a.83n", {vars::kinds(83)[1].var})).ok);
}

// A bad file is refused with its reason before anything is sent: the calculator stays empty.
TEST(TransferErrors, BadFilesAreRefusedBeforeAnythingIsSent) {
  Bench b(83);
  const auto prog = vars::kinds(83)[0].var;
  const std::string good = b.file("good.83p", {prog});
  std::vector<uint8_t> bytes = read_file(good);
  std::vector<uint8_t> corrupt = bytes;  // the data section's length does not fit the file
  corrupt[0x35] ^= 0x55;
  write_file(b.dir / "corrupt.83p", corrupt);
  write_file(b.dir / "cut.83p", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 70));
  harness::var_file(86, {vars::kinds(86)[0].var}, b.dir / "other.86p");
  const struct {
    std::string file, reason;
  } cases[] = {{"missing.83p", "no such file"},
               {"corrupt.83p", "corrupt"},
               {"cut.83p", "corrupt"},
               {"other.86p", "TI-86 file"}};
  for (const auto& c : cases) {
    const auto sent = b.link->send(b.dir / c.file);
    EXPECT_FALSE(sent.ok) << c.file;
    EXPECT_NE(std::string::npos, sent.message.find(c.reason)) << sent.message;
  }
  const TempDir out;
  const auto all = b.link->get_all(out.path.string());
  EXPECT_TRUE(all.ok) << all.message;
  EXPECT_TRUE(all.files.empty()) << all.message;
  EXPECT_TRUE(b.emulator->running());
}

// A calculator whose firmware ignores the link: the transfer ends with a clear message after
// the cable's time-out, and the emulator runs on.
TEST(TransferErrors, CalculatorThatDoesNotAnswer) {
  Bench b(83, std::string(ZELKORA_FIRMWARE_DIR) + "/ti83_nolink.rom");
  const auto start = std::chrono::steady_clock::now();
  const auto sent = b.link->send(b.file("p.83p", {vars::kinds(83)[0].var}));
  EXPECT_FALSE(sent.ok);
  EXPECT_NE(std::string::npos, sent.message.find("does not answer")) << sent.message;
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_TRUE(b.emulator->running());
}

// A variable larger than the free memory: the calculator declines it (SKIP/EXIT, out of
// memory) and still takes the next one.
TEST(TransferErrors, OutOfMemoryIsDeclined) {
  Bench b(83);
  const auto big = b.link->send(b.file("big.83p", {{"BIG", 0x05, vars::program(30000)}}));
  EXPECT_FALSE(big.ok);
  EXPECT_NE(std::string::npos, big.message.find("memory")) << big.message;
  const auto k = vars::kinds(83)[1];
  const auto small = b.link->send(b.file("a.83n", {k.var}));
  EXPECT_TRUE(small.ok) << small.message;
}

// --- packets written by hand, for what the library never does ------------------------------
// A TI-83 packet from the computer: machine ID 03, command, length, and for a command with
// data the data and its checksum (the low 16 bits of its sum, plus `checksum_error`).
std::vector<uint8_t> packet(uint8_t command, std::vector<uint8_t> data, bool has_data,
                            int checksum_error = 0) {
  std::vector<uint8_t> p = {0x03, command, static_cast<uint8_t>(data.size()),
                            static_cast<uint8_t>(data.size() >> 8)};
  if (!has_data) return p;
  unsigned sum = static_cast<unsigned>(checksum_error);
  for (uint8_t d : data) {
    sum += d;
    p.push_back(d);
  }
  p.push_back(static_cast<uint8_t>(sum));
  p.push_back(static_cast<uint8_t>(sum >> 8));
  return p;
}

// What the calculator sends within the time given, up to n bytes.
std::vector<uint8_t> answer(Bench& b, size_t n, std::chrono::milliseconds within = 5s) {
  std::vector<uint8_t> got;
  const auto until = std::chrono::steady_clock::now() + within;
  while (got.size() < n && std::chrono::steady_clock::now() < until)
    if (auto byte = b.channel.from_calc.pop(100ms)) got.push_back(*byte);
  return got;
}

const std::vector<uint8_t> kHalfHeader = {5, 0, 0x05, 'H', 'A', 'L', 'F', 0, 0, 0, 0};
const std::vector<uint8_t> kAck = {0x83, 0x56, 0, 0}, kCts = {0x83, 0x09, 0, 0},
                           kErr = {0x83, 0x5A, 0, 0};

std::vector<uint8_t> join(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Data with a bad checksum is answered with ERR and taken when it comes again whole.
TEST(TransferErrors, BadChecksumIsAnsweredWithErrAndTheDataSentAgain) {
  Bench b(83);
  const std::vector<uint8_t> data = {3, 0, 0xDE, 0xAD, 0x2A};
  b.channel.to_calc.push(packet(0xC9, kHalfHeader, true));
  EXPECT_EQ(join(kAck, kCts), answer(b, 8));
  b.channel.to_calc.push(packet(0x56, {}, false));
  b.channel.to_calc.push(packet(0x15, data, true, 1));
  EXPECT_EQ(kErr, answer(b, 4));
  b.channel.to_calc.push(packet(0x15, data, true));
  EXPECT_EQ(kAck, answer(b, 4));
  b.channel.to_calc.push(packet(0x92, {}, false));
  const TempDir out;
  const auto got = b.link->get("HALF", out.path.string());
  ASSERT_TRUE(got.ok) << got.message;
  EXPECT_EQ(data, harness::var_data(83, got.files.at(0)).at(0).data);
}

// The computer starts a transfer and goes silent: the calculator gives up after its time-out
// and answers the next transfer as usual.
TEST(TransferErrors, CalculatorGivesUpOnASilentComputer) {
  Bench b(83);
  b.channel.to_calc.push(packet(0xC9, kHalfHeader, true));
  EXPECT_EQ(join(kAck, kCts), answer(b, 8));
  std::this_thread::sleep_for(4s);  // past the calculator's three seconds
  const auto sent = b.link->send(b.file("a.83n", {vars::kinds(83)[1].var}));
  EXPECT_TRUE(sent.ok) << sent.message;
  const TempDir out;
  const auto all = b.link->get_all(out.path.string());
  EXPECT_EQ(1u, all.files.size()) << all.message;  // nothing of HALF was kept
}

}  // namespace
