// firmware_test.cpp: the whole machine as a user runs it, with Zelkora's own firmware: cold
// start, keys typed through the keyboard state, the display written to a snapshot bitmap and
// compared with a committed picture, and the RAM image carrying the calculator across a restart.
//
// Every run takes a fixed number of interrupt periods, so the tick counter and the grey block
// in the status line are the same each time and the whole picture is compared.
// ZELKORA_E2E_UPDATE=1 writes the pictures instead of comparing (look at them before you
// commit them).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/e2e/calculator.h"
#include "tests/lib/tempdir.h"

namespace {

constexpr int BOOT_PERIODS = 20;

struct Model {
  int calc;
  int bytes_per_row;  // display memory
  std::string name() const { return "TI" + std::to_string(calc); }
};

void PrintTo(const Model& m, std::ostream* os) { *os << m.name(); }

const Model kModels[] = {{82, 12}, {83, 12}, {85, 16}, {86, 16}};

// The picture run: a product, a division by zero, the most negative value (its magnitude
// does not fit a positive 32-bit number), an overflow, then the home screen scrolls, an entry
// is left half typed, and ON is held so that the status line shows it.
const std::string kPictureKeys = "12*34\n7/0\n~2147483647-1\n99999*99999\n5+";

// The display as text, '#' for a dark pixel, for failure messages.
std::string picture(const std::vector<uint8_t>& bmp, int bytes_per_row) {
  std::string text;
  const size_t rows = 64;
  if (bmp.size() < 62 + rows * bytes_per_row) return "(no picture)\n";
  for (size_t y = 0; y < rows; ++y) {
    const uint8_t* line = bmp.data() + 62 + (rows - 1 - y) * bytes_per_row;
    for (int x = 0; x < bytes_per_row * 8; ++x) text += (line[x / 8] & (0x80 >> (x % 8))) ? '#' : '.';
    text += '\n';
  }
  return text;
}

void power_on(const Model& m) {
  ASSERT_TRUE(calc::power_on(m.calc));
  calc::run(BOOT_PERIODS);
}

// Runs the picture keys and leaves the machine with ON held, as the picture shows it.
void run_picture_keys() {
  ASSERT_TRUE(calc::type(kPictureKeys));
  keypad_press(KEY_BACKSLASH);
  calc::run(3);
}

class FirmwareByModel : public testing::TestWithParam<Model> {};

TEST_P(FirmwareByModel, CalculationMatchesThePicture) {
  const Model m = GetParam();
  power_on(m);
  run_picture_keys();
  const std::vector<uint8_t> shot = calc::snapshot();
  const std::string expected_file =
      std::string(ZELKORA_E2E_EXPECTED) + "/ti" + std::to_string(m.calc) + ".bmp";

  if (std::getenv("ZELKORA_E2E_UPDATE")) {
    std::ofstream(expected_file, std::ios::binary)
        .write(reinterpret_cast<const char*>(shot.data()), static_cast<std::streamsize>(shot.size()));
    GTEST_SKIP() << "wrote " << expected_file;
  }
  const std::vector<uint8_t> expected = read_file(expected_file);
  ASSERT_FALSE(expected.empty()) << "missing " << expected_file;
  EXPECT_TRUE(shot == expected) << "display now:\n"
                                << picture(shot, m.bytes_per_row) << "expected:\n"
                                << picture(expected, m.bytes_per_row);
}

// F11's path: the image saved in the middle of a session brings back the same display at
// once, and the calculator goes on from it exactly as the machine that saved it does (the
// entry line, the ROM page of the arithmetic, on the TI-86 the RAM page of the entry line,
// on the TI-82/83 the LCD controller's cursor and mode).
TEST_P(FirmwareByModel, SavedImageResumesTheSession) {
  const Model m = GetParam();
  power_on(m);
  run_picture_keys();
  const std::vector<uint8_t> at_save = calc::snapshot();
  const std::vector<uint8_t> image = machine::save();

  keypad_release(KEY_BACKSLASH);
  ASSERT_TRUE(calc::type("6\n"));
  const std::vector<uint8_t> went_on = calc::snapshot();
  ASSERT_FALSE(went_on == at_save);

  ASSERT_TRUE(calc::power_on(m.calc, image));
  EXPECT_TRUE(calc::snapshot() == at_save) << "after the load:\n"
                                                       << picture(calc::snapshot(), m.bytes_per_row);
  ASSERT_TRUE(calc::type("6\n"));
  const std::vector<uint8_t> resumed = calc::snapshot();
  EXPECT_TRUE(resumed == went_on) << "resumed:\n"
                                  << picture(resumed, m.bytes_per_row) << "machine that saved:\n"
                                  << picture(went_on, m.bytes_per_row);
  EXPECT_EQ(11, static_cast<int32_t>(calc::peek32(calc::symbols(m.calc)["result"])));
}

// The grey block is inverted at every tick and nothing else moves but the tick count.
TEST_P(FirmwareByModel, GreyBlockTogglesEveryTick) {
  const Model m = GetParam();
  power_on(m);
  const std::vector<uint8_t> a = calc::snapshot();
  calc::run(1);
  const std::vector<uint8_t> b = calc::snapshot();
  ASSERT_EQ(a.size(), b.size());
  const int bpr = m.bytes_per_row;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < bpr; ++x) {
      const size_t at = 62 + static_cast<size_t>(63 - y) * bpr + x;
      const bool block = x == bpr - 1 && y >= 1 && y <= 6;
      const bool digits = y < 8 && x * 8 + 7 >= 30 && x * 8 < 60;  // text columns 5 to 9
      if (block) {
        EXPECT_EQ(0xFF, a[at] ^ b[at]) << "block byte, pixel row " << y;
      } else if (!digits) {
        EXPECT_EQ(a[at], b[at]) << "pixel row " << y << ", byte " << x;
      }
    }
  }
}

// While it waits for a key the firmware sleeps in HALT: every period's interrupt finds it
// halted in the main loop.
TEST_P(FirmwareByModel, IdleWaitsInHalt) {
  const Model m = GetParam();
  power_on(m);
  const unsigned main_loop = calc::symbols(m.calc)["main"];
  for (int i = 0; i < 10; ++i) {
    calc::run(1);
    EXPECT_TRUE(calc::idle(main_loop)) << "period " << i << ": PC " << std::hex << R.PC.W;
  }
}

INSTANTIATE_TEST_SUITE_P(Models, FirmwareByModel, testing::ValuesIn(kModels),
                         [](const testing::TestParamInfo<Model>& info) { return info.param.name(); });

// --- the calculator's arithmetic, on the TI-83 (the arithmetic runs in ROM page 13) ---------
struct Case {
  const char* name;
  const char* keys;  // typed after CLEAR; the last key is ENTER or PRGM
  int32_t value;
  int error;  // 0, or the firmware's error number
};

constexpr int OVERFLOW = 1, DIVIDE = 2, SYNTAX = 3, BREAK = 4;

const Case kCases[] = {
    {"ProductBeforeSum", "2+3*4\n", 14, 0},
    {"LeftToRight", "100-10-1\n", 89, 0},
    {"QuotientsLeftToRight", "100/10/5\n", 2, 0},
    {"Parentheses", "(2+3)*4\n", 20, 0},
    {"ClosingParenthesisLeftOut", "2*(3+4\n", 14, 0},
    {"NestedParentheses", "((1+2)*(3+4))-1\n", 20, 0},
    {"NegationKeys", "~5*-5\n", 25, 0},
    {"DoubleNegation", "--7\n", 7, 0},
    {"DivisionTruncatesTowardZero", "~7/2\n", -3, 0},
    {"DivisorNegative", "7/~2\n", -3, 0},
    {"LargestValue", "2147483647\n", 2147483647, 0},
    {"SmallestValue", "~2147483647-1\n", INT32_MIN, 0},
    {"ProductReachesSmallest", "~65536*32768\n", INT32_MIN, 0},
    {"LargeProduct", "46340*46340\n", 2147395600, 0},
    {"StoKeyIsEnter", "6*7=", 42, 0},
    {"SumOverflows", "2147483647+1\n", 0, OVERFLOW},
    {"DifferenceOverflows", "~2147483647-2\n", 0, OVERFLOW},
    {"ProductOverflows", "65536*32768\n", 0, OVERFLOW},
    {"SquareOverflows", "46341*46341\n", 0, OVERFLOW},
    {"NumberTooLong", "2147483648\n", 0, OVERFLOW},
    {"NegatingSmallestOverflows", "~(~2147483647-1)\n", 0, OVERFLOW},
    {"SmallestOverMinusOne", "~65536*32768/~1\n", 0, OVERFLOW},
    {"DivideByZero", "5/0\n", 0, DIVIDE},
    {"DivideByZeroExpression", "5/(3-3)\n", 0, DIVIDE},
    {"OperatorAtEnd", "5+\n", 0, SYNTAX},
    {"OperatorFirst", "*5\n", 0, SYNTAX},
    {"UnopenedParenthesis", "5)\n", 0, SYNTAX},
    {"EmptyParentheses", "()\n", 0, SYNTAX},
    {"NumberAfterParenthesis", "(2)3\n", 0, SYNTAX},
    {"DelRemovesLastKey", "12<3\n", 13, 0},
    {"DelOnEmptyEntry", "<<7\n", 7, 0},
    {"ClearEmptiesTheEntry", "99#4\n", 4, 0},
    {"EntryStopsAtTheLineEnd", "1+1+1+1+1+1+1+1+1\n", 8, 0},
    {"PrimesUpTo100", "100P", 25, 0},
    {"PrimesUpTo2", "2P", 1, 0},
    {"PrimesUpTo1", "1P", 0, 0},
    {"PrimesOfNegative", "~5P", 0, 0},
    {"PrimesOfExpression", "6*5P", 10, 0},
    {"PrimesOfError", "1/0P", 0, DIVIDE},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Arithmetic : public testing::TestWithParam<Case> {
 protected:
};

TEST_P(Arithmetic, Result) {
  const Case& c = GetParam();
  power_on({83, 12});
  std::map<std::string, unsigned> sym = calc::symbols(83);
  ASSERT_TRUE(sym.count("result") && sym.count("lasterr") && sym.count("main"));
  ASSERT_TRUE(calc::type(std::string("#") + c.keys)) << "a key name without a key";
  int periods = 0;
  while (!calc::idle(sym["main"]) && periods < 2000) {
    calc::run(1);
    ++periods;
  }
  ASSERT_TRUE(calc::idle(sym["main"])) << "still busy after 2000 periods";
  EXPECT_EQ(c.error, Z80_RDMEM(static_cast<int>(sym["lasterr"])));
  if (c.error == 0) {
    EXPECT_EQ(c.value, static_cast<int32_t>(calc::peek32(sym["result"])));
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, Arithmetic, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A contact that opens for one scan and closes again is still the same press.
TEST(Firmware, BouncingKeyActsOnce) {
  power_on({82, 12});
  std::map<std::string, unsigned> sym = calc::symbols(82);
  for (int close : {1, 1, 3}) {
    keypad_press(KEY_5);
    calc::run(close);
    keypad_release(KEY_5);
    calc::run(1);
  }
  calc::run(3);
  ASSERT_TRUE(calc::type("\n"));
  EXPECT_EQ(0, Z80_RDMEM(static_cast<int>(sym["lasterr"])));
  EXPECT_EQ(5, static_cast<int32_t>(calc::peek32(sym["result"])));
}

// Keys typed one over the other: each goes down while the one before is still held, and
// is let go only after the next has gone down (or, with no overlap at all, in the very period
// the next goes down). Every one acts, in the order it went down.
TEST_P(FirmwareByModel, RolloverTakesEveryKeyInOrder) {
  struct Typing {
    const char* name;
    int hold;     // periods a key is held alone before the next goes down
    int overlap;  // periods both are held; 0: the key goes up as the next goes down
  };
  const Typing typings[] = {{"each held over the next", 2, 2}, {"one up as the next goes down", 2, 0},
                            {"one scan each, held over", 1, 1}};
  const std::map<std::string, unsigned> sym = calc::symbols(GetParam().calc);
  for (const Typing& t : typings) {
    SCOPED_TRACE(t.name);
    power_on(GetParam());
    const std::string digits = "1234567";
    int before = 0;
    for (char c : digits) {
      const int code = calc::key_code(c);
      keypad_press(code);
      if (before && t.overlap == 0) keypad_release(before);
      calc::run(t.overlap ? t.overlap : t.hold);
      if (before && t.overlap) keypad_release(before);
      if (t.overlap) calc::run(t.hold);
      before = code;
    }
    keypad_release(before);
    calc::run(3);
    ASSERT_TRUE(calc::type("\n"));
    EXPECT_EQ(0, Z80_RDMEM(static_cast<int>(sym.at("lasterr"))));
    EXPECT_EQ(1234567, static_cast<int32_t>(calc::peek32(sym.at("result"))));
  }
}

// ON breaks off a long calculation and the calculator takes keys again.
TEST(Firmware, OnBreaksOffPrimeCount) {
  power_on({86, 16});
  std::map<std::string, unsigned> sym = calc::symbols(86);
  ASSERT_TRUE(calc::type("1000000P"));
  calc::run(50);
  ASSERT_FALSE(calc::idle(sym["main"])) << "the count ended before ON was pressed";
  keypad_press(KEY_BACKSLASH);
  calc::run(3);
  keypad_release(KEY_BACKSLASH);
  calc::run(20);
  EXPECT_TRUE(calc::idle(sym["main"]));
  EXPECT_EQ(BREAK, Z80_RDMEM(static_cast<int>(sym["lasterr"])));
  ASSERT_TRUE(calc::type("2*3\n"));
  EXPECT_EQ(0, Z80_RDMEM(static_cast<int>(sym["lasterr"])));
  EXPECT_EQ(6, static_cast<int32_t>(calc::peek32(sym["result"])));
}

}  // namespace
