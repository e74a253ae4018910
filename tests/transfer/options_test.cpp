// options_test.cpp: the real zelkora program, headless on Zelkora's own firmware, with
// -send, -get and -receive and no -link option: the transfers go through the in-process link
// while the calculator runs, each ends in one line on the terminal, the files that come back
// hold the variables that went in, and every error a user can cause gives its reason and leaves
// the calculator running.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/lib/disk_full.h"
#include "tests/lib/tempdir.h"
#include "tests/shell/program.h"
#include "tests/transfer/harness.h"
#include "tests/transfer/vars.h"

namespace {

using namespace std::chrono_literals;

std::string rom(int model, const std::string& name = "") {
  return std::string(ZELKORA_FIRMWARE_DIR) + "/" +
         (name.empty() ? "ti" + std::to_string(model) : name) + ".rom";
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Waits until standard error holds `text` (or 30 s have passed); the program runs on.
std::string wait_for(Program& p, const std::string& text) {
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (p.err().find(text) == std::string::npos && p.running() &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(10ms);
  return p.err();
}

// Whether standard error stays as it is for a while: nothing more to come.
bool quiet_for(Program& p, std::chrono::milliseconds time) {
  const size_t before = p.err().size();
  std::this_thread::sleep_for(time);
  return p.err().size() == before;
}

void expect_same(const harness::Var& want, const std::string& file) {
  const std::vector<harness::Var> got = harness::var_data(83, file);
  ASSERT_EQ(1u, got.size()) << file;
  EXPECT_EQ(want.type, got[0].type) << file;
  EXPECT_EQ(want.data, got[0].data) << file;
}

// Sends in order, then gets by name and all at once into -receive, never over a file there;
// what comes back has the permissions the user's umask gives new files.
TEST(Options, SendThenGetIntoTheReceiveFolder) {
  const TempDir dir;
  const mode_t mask = umask(027);
  const auto kinds = vars::kinds(83);
  std::filesystem::create_directory(dir.path / "out");
  write_text(dir / "out/PROG.83p", "a file of the user's");
  std::vector<std::string> args = {"83", "-rom", rom(83), "-speed", "0", "-receive", "out"};
  for (const auto& k : kinds) {
    ASSERT_TRUE(harness::var_file(83, {k.var}, dir / (k.plain + vars::suffix(83, k.ext))));
    args.insert(args.end(), {"-send", k.plain + vars::suffix(83, k.ext)});
  }
  args.insert(args.end(), {"-get", "PROG", "-get", "Str1", "-get", "all"});
  Program p(dir.path, args);
  umask(mask);
  const std::string err = wait_for(p, "received out/PROG-2.83p");
  EXPECT_TRUE(p.running()) << err;
  for (const auto& k : kinds)
    EXPECT_NE(std::string::npos, err.find("sent " + k.plain + vars::suffix(83, k.ext))) << err;
  EXPECT_NE(std::string::npos, err.find("received out/PROG-1.83p\n")) << err;
  EXPECT_EQ("a file of the user's", read_text(dir / "out/PROG.83p"));
  expect_same(kinds[0].var, dir / "out/PROG-1.83p");
  expect_same(kinds[3].var, dir / "out/Str1.83s");
  // all: each variable once more, beside the first ones
  expect_same(kinds[0].var, dir / "out/PROG-2.83p");
  expect_same(kinds[1].var, dir / "out/A.83n");
  expect_same(kinds[2].var, dir / "out/L\u2081.83l");  // L1 as the calculator writes it
  expect_same(kinds[3].var, dir / "out/Str1-1.83s");
  struct stat st {};
  ASSERT_EQ(0, stat((dir / "out/Str1.83s").c_str(), &st));
  EXPECT_EQ(0640u, st.st_mode & 0777);
  EXPECT_EQ(0, p.stop());
}

// A group sends every entry; the RAM image saved on the way out brings them back.
TEST(Options, GroupSendsEveryEntryAndTheImageKeepsThem) {
  const TempDir dir;
  const auto kinds = vars::kinds(86);
  std::vector<harness::Var> group;
  for (const auto& k : kinds) group.push_back(k.var);
  ASSERT_TRUE(harness::var_file(86, group, dir / "group.86g"));
  {
    Program p(dir.path, {"86", "-rom", rom(86), "-send", "group.86g"});
    const std::string err = wait_for(p, "sent group.86g");
    EXPECT_NE(std::string::npos, err.find("sent group.86g (4 variables)")) << err;
    EXPECT_EQ(0, p.stop());
  }
  Program again(dir.path, {"86", "-rom", rom(86), "-speed", "0", "-get", "all"});
  const std::string err = wait_for(again, "received");
  EXPECT_NE(std::string::npos, err.find("received PROG.86p X.86n LST.86l STR.86s")) << err;
  for (const auto& k : kinds) {
    const auto back = harness::var_data(86, dir / (k.plain + vars::suffix(86, k.ext)));
    ASSERT_EQ(1u, back.size()) << k.plain;
    EXPECT_EQ(k.var.data, back[0].data) << k.plain;
  }
}

// Each bad file is refused with its reason before anything is sent; the good ones after them
// go through, so the calculator ran on. A file whose only fault is its stored checksum (an old
// archive's) goes in with a warning naming both sums, and comes back as it went in.
TEST(OptionErrors, BadFilesAreRefusedAndTheCalculatorRunsOn) {
  const TempDir dir;
  const harness::Var prog = vars::kinds(83)[0].var;
  const std::string good = dir / "good.83p";
  ASSERT_TRUE(harness::var_file(83, {prog}, good));
  const std::vector<uint8_t> bytes = read_file(good);
  std::vector<uint8_t> old = bytes;  // a stored checksum 0x55 too high
  old[old.size() - 2] = static_cast<uint8_t>(old[old.size() - 2] + 0x55);
  if (old[old.size() - 2] < 0x55) ++old[old.size() - 1];
  write_file(dir / "old.83p", old);
  const unsigned sum = bytes[bytes.size() - 2] | (bytes[bytes.size() - 1] << 8);
  char sums[80];
  std::snprintf(sums, sizeof sums, "its stored checksum is %04X, its data sums to %04X",
                (sum + 0x55) & 0xFFFF, sum);
  write_file(dir / "cut.83p", {bytes.begin(), bytes.begin() + 70});
  std::vector<uint8_t> sizes = bytes;
  ++sizes[0x35];
  write_file(dir / "sizes.83p", sizes);
  write_text(dir / "text.83p", "PRINT 1\n");
  ASSERT_TRUE(harness::var_file(85, {vars::kinds(85)[0].var}, dir / "other.85p"));
  ASSERT_TRUE(harness::var_file(86, {vars::kinds(86)[0].var}, dir / "tmp.86p"));
  std::filesystem::rename(dir / "tmp.86p", dir / "case.83p");
  std::filesystem::create_directory(dir / "out");
  Program p(dir.path, {"83",          "-rom",  rom(83),    "-receive", "out",       "-send",
                       "missing.83p", "-send", "old.83p",  "-send",    "cut.83p",   "-send",
                       "sizes.83p",   "-send", "text.83p", "-send",    "other.85p", "-send",
                       "case.83p",    "-send", "good.83p", "-get",     "PROG"});
  const std::string err = wait_for(p, "received out/PROG.83p");
  EXPECT_EQ("send missing.83p refused: no such file\nold.83p: " + std::string(sums) +
                "; sent as it is\nsent old.83p (PROG)\n",
            err.substr(0, err.find("send cut")));
  EXPECT_NE(std::string::npos,
            err.find("send cut.83p refused: corrupt file: it ends before its data section does\n"))
      << err;
  EXPECT_NE(std::string::npos, err.find("send sizes.83p refused: corrupt file")) << err;
  EXPECT_NE(std::string::npos, err.find("send text.83p refused: not a calculator file\n")) << err;
  EXPECT_NE(std::string::npos,
            err.find("send other.85p refused: a TI-85 file, but the calculator is a TI-83\n"))
      << err;
  EXPECT_NE(std::string::npos,
            err.find("send case.83p refused: a TI-86 file, but the calculator is a TI-83\n"))
      << err;
  EXPECT_NE(std::string::npos, err.find("sent good.83p (PROG)\n")) << err;
  expect_same(prog, dir / "out/PROG.83p");
  EXPECT_EQ(0, p.stop());
}

// A FIFO to send is refused at once with its reason (opening it would wait for a writer for
// ever), the sends after it go out, and SIGTERM ends the program as ever.
TEST(OptionErrors, AFifoIsRefusedAndTheSendsAfterItGoOut) {
  const TempDir dir;
  ASSERT_TRUE(harness::var_file(83, {vars::kinds(83)[0].var}, dir / "good.83p"));
  ASSERT_EQ(0, mkfifo((dir / "pipe.83p").c_str(), 0600));
  Program p(dir.path, {"83", "-rom", rom(83), "-send", "pipe.83p", "-send", "good.83p"});
  const std::string err = wait_for(p, "sent good.83p");
  EXPECT_EQ(0u, err.find("send pipe.83p refused: cannot be read (not a regular file but a FIFO)\n"))
      << err;
  EXPECT_NE(std::string::npos, err.find("sent good.83p (PROG)\n")) << err;
  EXPECT_EQ(0, p.stop());
  EXPECT_EQ("RAM image saved to: image.83\n", p.out());
}

// A variable that cannot be written (a full disk) is a failure line with the disk's reason,
// and leaves no file behind, empty or short.
TEST(OptionErrors, AFullDiskFailsTheGetAndLeavesNoFile) {
  const TempDir dir;
  ASSERT_TRUE(harness::var_file(83, {vars::kinds(83)[0].var}, dir / "prog.83p"));
  std::filesystem::create_directory(dir.path / "full");
  std::optional<DiskFull> full(std::in_place, 64);  // less than any calculator file
  Program p(dir.path, {"83", "-rom", rom(83), "-speed", "0", "-send", "prog.83p", "-get", "all",
                       "-receive", "full"});
  const std::string err = wait_for(p, "could not fetch");
  full.reset();
  EXPECT_NE(std::string::npos,
            err.find("could not fetch PROG (could not write full/PROG.83p: File too large)\n"))
      << err;
  EXPECT_EQ(std::string::npos, err.find("received full/")) << err;
  EXPECT_TRUE(std::filesystem::is_empty(dir.path / "full"));
  p.stop();
}

// A symbolic link planted in the -receive folder is never followed, not even one planted
// between the look for a free name and the write: here a program creates and removes a link
// at the first name over and over while the variable arrives forty times.
TEST(OptionErrors, ALinkPlantedInTheReceiveFolderIsNeverFollowed) {
  const TempDir dir;
  ASSERT_TRUE(harness::var_file(83, {vars::kinds(83)[0].var}, dir / "prog.83p"));
  std::filesystem::create_directory(dir.path / "out");
  write_text(dir / "victim.txt", "precious");
  std::filesystem::create_symlink(dir / "nowhere", dir.path / "out/PROG-1.83p");  // dangling
  constexpr int GETS = 40;
  std::vector<std::string> args = {"83",    "-rom",     rom(83),    "-speed", "0",
                                   "-send", "prog.83p", "-receive", "out"};
  for (int i = 0; i < GETS; ++i) args.insert(args.end(), {"-get", "PROG"});
  std::atomic<bool> stop{false};
  std::thread planter([&] {
    const std::string link = dir / "out/PROG.83p", victim = dir / "victim.txt";
    while (!stop) {
      if (symlink(victim.c_str(), link.c_str()) == 0) unlink(link.c_str());
    }
  });
  Program p(dir.path, args);
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (count(p.err(), "received") + count(p.err(), "failed") < GETS && p.running() &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(10ms);
  stop = true;
  planter.join();
  EXPECT_EQ(GETS, static_cast<int>(count(p.err(), "received "))) << p.err();
  EXPECT_EQ("precious", read_text(dir / "victim.txt"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path / "out/PROG-1.83p"));
  EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
  EXPECT_EQ(0, p.stop());
}

// A firmware without link support never answers: the send ends with the reason after a few
// seconds, and the calculator runs on.
TEST(OptionErrors, CalculatorThatDoesNotAnswer) {
  const TempDir dir;
  ASSERT_TRUE(harness::var_file(83, {vars::kinds(83)[0].var}, dir / "p.83p"));
  const auto start = std::chrono::steady_clock::now();
  Program p(dir.path, {"83", "-rom", rom(83, "ti83_nolink"), "-send", "p.83p"});
  const std::string err = wait_for(p, "failed");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
  EXPECT_NE(std::string::npos, err.find("sending p.83p: waiting for the calculator\n")) << err;
  EXPECT_NE(std::string::npos, err.find("\nsend p.83p failed: the calculator does not answer"))
      << err;
  EXPECT_TRUE(p.running());
  EXPECT_EQ(0, p.stop());
}

// A real cable owns the link port: a transfer is refused, and says why.
TEST(OptionErrors, RealCableRefusesTransfers) {
  const TempDir dir;
  ASSERT_TRUE(harness::var_file(83, {vars::kinds(83)[0].var}, dir / "p.83p"));
  for (const char* mode : {"P1", "S1"}) {
    SCOPED_TRACE(mode);
    Program p(dir.path, {"83", "-rom", rom(83), "-link", mode, "-send", "p.83p"},
              {{"ZELKORA_LPT1", dir / "none"}, {"ZELKORA_COM1", dir / "none"}});
    const std::string err = wait_for(p, "refused");
    EXPECT_NE(std::string::npos, err.find("send p.83p refused: the link port is on a real "))
        << err;
    EXPECT_NE(std::string::npos, err.find(std::string("(-link ") + mode[0] + ")")) << err;
    EXPECT_TRUE(p.running());
    p.stop();
  }
}

// The TI-82 and TI-85 cannot be asked: -get says so once, whatever was asked, and the
// calculator runs on.
TEST(OptionErrors, GetWithoutSilentLinkSaysSoOnce) {
  for (int model : {82, 85}) {
    SCOPED_TRACE(model);
    const TempDir dir;
    Program p(dir.path, {std::to_string(model), "-rom", rom(model), "-get", "PROG", "-get", "all"});
    const std::string err = wait_for(p, "no silent link");
    EXPECT_EQ(1u, count(err, "no silent link")) << err;
    EXPECT_NE(std::string::npos, err.find("Y=, choose it, ENTER")) << err;
    EXPECT_TRUE(quiet_for(p, 500ms)) << p.err();
    EXPECT_TRUE(p.running());
    p.stop();
  }
}

// With nothing plugged in (mode K, no receive armed) a program that clicks through the link
// port reads both lines high whatever it pulls, no receive starts and nothing is printed, and
// the RAM image stores the port as such a read gives it. Armed with -receive, the same clicks
// are taken for a send.
TEST(QuietLink, ClicksReadTheLinesHighAndStartNoReceive) {
  const TempDir dir;
  std::vector<uint8_t> rom = read_file(ZELKORA_CLICKS_BIN);
  ASSERT_FALSE(rom.empty());
  rom.resize(262144, 0xFF);
  write_file(dir / "clicks.rom", rom);
  {
    Program p(dir.path, {"image.83", "-rom", "clicks.rom"});
    EXPECT_TRUE(quiet_for(p, 2s)) << p.err();
    EXPECT_EQ("", p.err());
    EXPECT_EQ(0, p.stop());
  }
  const std::vector<uint8_t> image = read_file(dir / "image.83");
  ASSERT_EQ(33580u, image.size());
  const std::vector<uint8_t> kept(image.begin() + 0x4000, image.begin() + 0x4005);
  EXPECT_EQ((std::vector<uint8_t>{0x1E, 0x1D, 0x1F, 0x1C, 0x1E}), kept);
  const uint8_t port0 = image[32768 + 37];  // the port 0 byte of the image's trailer
  EXPECT_TRUE(port0 == 0x1E || port0 == 0x1C) << int{port0};

  std::filesystem::create_directory(dir.path / "out");
  std::filesystem::remove(dir / "image.83");
  Program armed(dir.path, {"83", "-rom", "clicks.rom", "-receive", "out"});
  EXPECT_NE(std::string::npos, wait_for(armed, "receiv").find("receiv")) << armed.err();
  armed.stop();
}

TEST(OptionErrors, ReceiveFolderMustBeADirectory) {
  const TempDir dir;
  write_text(dir / "file", "");
  for (const char* where : {"missing", "file"}) {
    Program p(dir.path, {"83", "-rom", rom(83), "-receive", where});
    ASSERT_TRUE(p.wait_for(10s));
    EXPECT_EQ(255, p.status());
    EXPECT_EQ(0u, p.err().find(std::string("zelkora: -receive ") + where + ": ")) << p.err();
  }
}

}  // namespace
