// pack_test.cpp: zelkora-pack as a user runs it. The file it writes is read back by the real
// libtifiles2: one variable of the model's program type, named as asked, whose data is the
// program's length and the binary. Sent with the real zelkora program to Zelkora's firmware, the
// program comes back the same: fetched by name on the TI-83 and TI-86, sent back from the
// calculator's table screen on the TI-82 and TI-85. A bad command line or input says what is
// wrong and writes nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tifiles.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/lib/disk_full.h"
#include "tests/script/run.h"
#include "tests/transfer/harness.h"

namespace {

Ran pack(const TempDir& dir, const std::vector<std::string>& args, const std::string& input = "") {
  RunOptions o;
  o.input = input;
  return run_program(ZELKORA_PACK, dir, args, o);
}

std::string rom(int model) {
  return std::string(ZELKORA_FIRMWARE_DIR) + "/ti" + std::to_string(model) + ".rom";
}

// Z80 code with every byte value in it, so that nothing is taken for text or cut at a zero.
std::vector<uint8_t> code(size_t n) {
  std::vector<uint8_t> c(n);
  for (size_t i = 0; i < n; ++i) c[i] = static_cast<uint8_t>(i * 37 + 11);
  return c;
}

std::vector<uint8_t> program_data(const std::vector<uint8_t>& c) {
  std::vector<uint8_t> d = {static_cast<uint8_t>(c.size() & 0xFF),
                            static_cast<uint8_t>(c.size() >> 8)};
  d.insert(d.end(), c.begin(), c.end());
  return d;
}

void expect_program(int model, const std::string& file, const std::string& name, uint8_t type,
                    const std::vector<uint8_t>& c) {
  tifiles_library_init();
  EXPECT_EQ(harness::calc_model(model), tifiles_file_get_model(file.c_str())) << file;
  const std::vector<harness::Var> vars = harness::var_data(model, file);
  ASSERT_EQ(1u, vars.size()) << file;
  EXPECT_EQ(name, vars[0].name);
  EXPECT_EQ(type, vars[0].type);
  EXPECT_EQ(program_data(c), vars[0].data);
}

// The 42-byte comment field after the signature: the text, and NULs to its end (nothing of
// the library's own dated comment left behind it).
void expect_comment(const std::string& file, const std::string& text) {
  const std::vector<uint8_t> bytes = read_file(file);
  ASSERT_GE(bytes.size(), 53u) << file;
  std::string expected = text;
  expected.resize(42, '\0');
  EXPECT_EQ(expected, std::string(bytes.begin() + 11, bytes.begin() + 53)) << file;
}

// The files in the directory, sorted.
std::vector<std::string> names_in(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Pack, EachModelsProgramType) {
  const struct {
    const char* name;
    int model;
    std::vector<std::string> args;
    std::string file, program;
    uint8_t type;
  } rows[] = {
      {"TI-82", 82, {"82", "PROG", "prog.bin"}, "PROG.82p", "PROG", 0x05},
      {"TI-82 protected", 82, {"82", "PROG", "prog.bin", "-protected"}, "PROG.82p", "PROG", 0x06},
      {"TI-83 with -o", 83, {"83", "PROG", "prog.bin", "-o", "PROG.83p"}, "PROG.83p", "PROG", 0x05},
      {"TI-83 protected, options first",
       83,
       {"-protected", "-o", "out.83p", "83", "A1", "prog.bin"},
       "out.83p",
       "A1",
       0x06},
      {"TI-85", 85, {"85", "Prog", "prog.bin"}, "Prog.85p", "Prog", 0x12},
      {"TI-86, eight letters",
       86,
       {"86", "abcdefgh", "prog.bin"},
       "abcdefgh.86p",
       "abcdefgh",
       0x12},
  };
  const std::vector<uint8_t> c = code(300);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const TempDir dir;
    write_file(dir / "prog.bin", c);
    const Ran r = pack(dir, row.args);
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.err);
    EXPECT_NE(std::string::npos, r.out.find("wrote " + row.file)) << r.out;
    expect_program(row.model, dir / row.file, row.program, row.type, c);
    expect_comment(dir / row.file, "Packed by zelkora-pack");
  }
}

// The same input packs to the same bytes, a second later too: the file carries no date.
TEST(Pack, TheSameInputMakesTheSameFile) {
  const TempDir dir;
  write_file(dir / "prog.bin", code(100));
  ASSERT_EQ(0, pack(dir, {"83", "P", "prog.bin", "-o", "first.83p"}).status);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  ASSERT_EQ(0, pack(dir, {"83", "P", "prog.bin", "-o", "second.83p"}).status);
  EXPECT_EQ(read_file(dir / "first.83p"), read_file(dir / "second.83p"));
}

TEST(Pack, StandardInputAndTheLargestProgram) {
  const TempDir dir;
  const std::vector<uint8_t> c = code(65517);
  const Ran r = pack(dir, {"86", "BIGGEST8", "-"}, std::string(c.begin(), c.end()));
  ASSERT_EQ(0, r.status) << r.err;
  expect_program(86, dir / "BIGGEST8.86p", "BIGGEST8", 0x12, c);
}

// What cannot be a program is refused at once, by its kind or as soon as it is longer than a
// program: nothing is read without end, nothing waits for a writer, nothing is written.
TEST(Pack, InputsThatAreNoProgram) {
  const TempDir dir;
  write_file(dir / "empty.bin", {});
  ASSERT_EQ(0, mkfifo((dir / "fifo").c_str(), 0600));
  std::filesystem::create_directory(dir.path / "folder");
  const std::string big(100'000, 'x');
  const std::string at_most = "65517 bytes, but a program holds at most 65517\n";
  const struct {
    const char* name;
    std::string binary, input, stdin_from;
    bool stdin_closed;
    std::string err;
  } rows[] = {
      {"an empty file", "empty.bin", "", "", false, "empty.bin: empty, no program in it\n"},
      {"an empty standard input", "-", "", "", false, "standard input: empty, no program in it\n"},
      {"/dev/zero", "/dev/zero", "", "", false,
       "/dev/zero: not a regular file but a character device\n"},
      {"a FIFO with no writer", "fifo", "", "", false, "fifo: not a regular file but a FIFO\n"},
      {"/dev/zero on standard input", "-", "", "/dev/zero", false,
       "standard input: not a file or a pipe but a device\n"},
      {"a directory on standard input", "-", "", dir / "folder", false,
       "standard input: a directory, not a program\n"},
      {"a closed standard input", "-", "", "", true, "standard input is closed\n"},
      {"a stream longer than a program", "-", big, "", false,
       "standard input: more than " + at_most},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    RunOptions o;
    o.input = row.input;
    o.stdin_from = row.stdin_from;
    if (row.stdin_closed) o.closed = {0};
    o.limit = std::chrono::milliseconds(20'000);
    const Ran r = run_program(ZELKORA_PACK, dir, {"83", "P", row.binary, "-o", "out.83p"}, o);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("zelkora-pack: " + row.err, r.err);
    EXPECT_EQ("", r.out);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.83p"));
  }
}

// Each mistake is named on stderr; no file is written, and one that was there stays as it was.
TEST(Pack, SaysWhatIsWrong) {
  const std::string help = " (zelkora-pack -help shows the usage)\n";
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err;
  } rows[] = {
      {"no such model",
       {"84", "PROG", "prog.bin", "-o", "out.8xp"},
       2,
       "zelkora-pack: 84: the model is 82, 83, 85 or 86" + help},
      {"small letters on the TI-83",
       {"83", "prog", "prog.bin", "-o", "out.8xp"},
       2,
       "zelkora-pack: prog: a TI-83 program's name is 1 to 8 capital letters and digits, the first "
       "a "
       "letter" +
           help},
      {"a digit first",
       {"86", "1abc", "prog.bin", "-o", "out.8xp"},
       2,
       "zelkora-pack: 1abc: a TI-86 program's name is 1 to 8 letters and digits, the first a "
       "letter" +
           help},
      {"nine letters",
       {"82", "ABCDEFGHI", "prog.bin", "-o", "out.8xp"},
       2,
       "zelkora-pack: ABCDEFGHI: a TI-82 program's name is 1 to 8 capital letters and digits, the "
       "first a letter" +
           help},
      {"-protected on the TI-85",
       {"85", "P", "prog.bin", "-protected", "-o", "out.8xp"},
       2,
       "zelkora-pack: -protected: the TI-85 has no protected programs (the TI-82 and TI-83 have)" +
           help},
      {"an unknown option",
       {"83", "P", "prog.bin", "-x", "-o", "out.8xp"},
       2,
       "zelkora-pack: -x: no such option" + help},
      {"-o with nothing after it",
       {"83", "P", "prog.bin", "-o"},
       2,
       "zelkora-pack: -o: the file to write must follow it" + help},
      {"a word missing",
       {"83", "P", "-o", "out.8xp"},
       2,
       "zelkora-pack: the model, the program's name and the binary are needed" + help},
      {"a word too many",
       {"83", "P", "prog.bin", "more", "-o", "out.8xp"},
       2,
       "zelkora-pack: more: one word too many" + help},
      {"no such binary",
       {"83", "P", "none.bin", "-o", "out.8xp"},
       1,
       "zelkora-pack: none.bin: No such file or directory\n"},
      {"a directory for the binary",
       {"83", "P", "dir", "-o", "out.8xp"},
       1,
       "zelkora-pack: dir: a directory, not a program\n"},
      {"too big",
       {"83", "P", "big.bin", "-o", "out.8xp"},
       1,
       "zelkora-pack: big.bin: 65518 bytes, but a program holds at most 65517\n"},
      {"a directory for the file",
       {"83", "P", "prog.bin", "-o", "dir"},
       1,
       "zelkora-pack: dir: there is something else under that name, not a file\n"},
      {"a folder that is not there",
       {"83", "P", "prog.bin", "-o", "none/out.8xp"},
       1,
       "zelkora-pack: none/out.8xp: cannot be written (No such file or directory)\n"},
  };
  const TempDir dir;
  write_file(dir / "prog.bin", code(10));
  write_file(dir / "big.bin", code(65518));
  std::filesystem::create_directory(dir.path / "dir");
  write_file(dir / "out.8xp", {1, 2, 3});
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Ran r = pack(dir, row.args);
    EXPECT_EQ(row.status, r.status);
    EXPECT_EQ(row.err, r.err);
    EXPECT_EQ("", r.out);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), read_file(dir / "out.8xp"));
  }
  const std::vector<std::string> left = names_in(dir);
  EXPECT_EQ((std::vector<std::string>{"big.bin", "dir", "out.8xp", "prog.bin"}), left);
}

// A disk too full for the file (here a file size limit) fails with the disk's reason and keeps
// the file it was to replace whole; nothing of the write is left beside it.
TEST(Pack, AFullDiskKeepsTheOldFile) {
  const TempDir dir;
  write_file(dir / "prog.bin", code(10));
  write_file(dir / "out.83p", {1, 2, 3});
  std::optional<DiskFull> full(std::in_place, 40);  // less than any calculator file
  const Ran r = pack(dir, {"83", "P", "prog.bin", "-o", "out.83p"});
  full.reset();
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("zelkora-pack: out.83p: cannot be written (File too large)\n", r.err);
  EXPECT_EQ("", r.out);
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), read_file(dir / "out.83p"));
  const std::vector<std::string> left = names_in(dir);
  EXPECT_EQ((std::vector<std::string>{"out.83p", "prog.bin"}), left);
}

// A program too long for the room left is refused with the disk's reason, as a short one is,
// not as a corrupt file (the library's own word for any write that failed).
TEST(Pack, ALongProgramOnAFullDiskNamesTheReason) {
  const TempDir dir;
  write_file(dir / "big.bin", code(40000));
  std::optional<DiskFull> full(std::in_place);
  const Ran r = pack(dir, {"83", "BIG", "big.bin", "-o", "out.83p"});
  full.reset();
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("zelkora-pack: out.83p: cannot be written (File too large)\n", r.err);
  EXPECT_FALSE(std::filesystem::exists(dir / "out.83p"));
}

// Packed, sent to the firmware by the real zelkora program and given back by the calculator:
// the same program, whichever way the model gives it.
class PackAndSend : public testing::TestWithParam<int> {};

TEST_P(PackAndSend, TheProgramComesBack) {
  const int model = GetParam();
  const std::string m = std::to_string(model);
  const TempDir dir;
  const std::vector<uint8_t> c = code(1000);
  write_file(dir / "hello.bin", c);
  ASSERT_EQ(0, pack(dir, {m, "HELLO", "hello.bin"}).status);
  std::filesystem::create_directory(dir.path / "out");
  const bool silent = model == 83 || model == 86;
  const std::string back =
      silent ? "get HELLO out/back." + m + "p\n"
             : (model == 82 ? "press YEQU\n" : "press F1\n") + std::string("press ENTER\n");
  std::ofstream(dir / "s.txt") << "wait 1s\nsend HELLO." + m + "p\n" + back;
  const Ran r = run_zelkora(dir, {m, "-rom", rom(model), "-script", "s.txt", "-receive", "out"});
  ASSERT_EQ(0, r.status) << r.err;
  const uint8_t type = model < 85 ? 0x05 : 0x12;
  const std::string received = dir / (silent ? "out/back." + m + "p" : "out/HELLO." + m + "p");
  expect_program(model, received, "HELLO", type, c);
  expect_comment(received, "Received by Zelkora");
}

INSTANTIATE_TEST_SUITE_P(Models, PackAndSend, testing::Values(82, 83, 85, 86),
                         [](const auto& info) { return "TI" + std::to_string(info.param); });

}  // namespace
