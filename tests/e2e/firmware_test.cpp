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

// The picture run: a product, a quotient that is not whole, a third to ten digits, a negative
// product in scientific notation, a store and a recall by letter, then the home screen scrolls
// and an entry is left half typed, and ON is held so that the status line shows it.
const std::string kPictureKeys = "12*34\n7/2\n1/3\n~1500000*1000000=]A\n]A/~3\n5+";

// The display as text, '#' for a dark pixel, for failure messages.
std::string picture(const std::vector<uint8_t>& bmp, int bytes_per_row) {
  std::string text;
  const size_t rows = 64;
  if (bmp.size() < 62 + rows * bytes_per_row) return "(no picture)\n";
  for (size_t y = 0; y < rows; ++y) {
    const uint8_t* line = bmp.data() + 62 + (rows - 1 - y) * bytes_per_row;
    for (int x = 0; x < bytes_per_row * 8; ++x)
      text += (line[x / 8] & (0x80 >> (x % 8))) ? '#' : '.';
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
        .write(reinterpret_cast<const char*>(shot.data()),
               static_cast<std::streamsize>(shot.size()));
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
                         [](const testing::TestParamInfo<Model>& info) {
                           return info.param.name();
                         });

// --- the calculator's arithmetic, on the TI-83 (the arithmetic runs in ROM page 13) ---------
struct Case {
  const char* name;
  const char* keys;   // typed after CLEAR; the last key is ENTER or PRGM
  const char* shown;  // the result as the home screen shows it, or the error's name
};

// The firmware's error numbers (lasterr), as kErrors names them.
enum FirmwareError { OVERFLOW = 1, DIVIDE, SYNTAX, BREAK, DOMAIN, MEMORY };
const char* const kErrors[] = {"",      "OVERFLOW", "DIVIDE BY 0", "SYNTAX",
                               "BREAK", "DOMAIN",   "MEMORY"};

const Case kCases[] = {
    {"ProductBeforeSum", "2+3*4\n", "14"},
    {"LeftToRight", "100-10-1\n", "89"},
    {"QuotientsLeftToRight", "100/10/5\n", "2"},
    {"Parentheses", "(2+3)*4\n", "20"},
    {"ClosingParenthesisLeftOut", "2*(3+4\n", "14"},
    {"NestedParentheses", "((1+2)*(3+4))-1\n", "20"},
    {"SideBySideMultiply", "2(3)(4\n", "24"},
    {"NegationKeys", "~5*~5\n", "25"},
    {"DoubleNegation", "~~7\n", "7"},
    {"DecimalPoint", "1.5+1\n", "2.5"},
    {"PointFirst", ".25*4\n", "1"},
    {"Quotient", "7/2\n", "3.5"},
    {"NegativeQuotient", "~7/2\n", "-3.5"},
    {"ThirdShowsTenDigits", "1/3\n", ".3333333333"},
    {"TwoThirdsRounded", "2/3\n", ".6666666667"},
    {"SmallFixed", "1/300\n", ".0033333333"},
    {"Thousandth", "1/1000\n", ".001"},
    {"TenThousandthIsScientific", "1/10000\n", "1E-4"},
    {"TenDigitsFixed", "9999999999\n", "9999999999"},
    {"ElevenDigitsScientific", "99999999999\n", "1E11"},
    {"LargeProduct", "1500000*1000000\n", "1.5E12"},
    {"TypedExponent", "1.5[,12\n", "1.5E12"},
    {"NegativeExponent", "2.5[,~3\n", ".0025"},
    {"ExponentAlone", "[,3+1\n", "1001"},
    {"FourteenDigitsKept", "12345678901234-12345678901233\n", "1"},
    {"RoundedToFourteen", "1+1[,~14-1\n", "0"},
    {"FifteenthDigitRounds", "1.00000000000005-1\n", "1E-13"},
    {"CancellationNoNegativeZero", "~2+2\n", "0"},
    {"NegativeZeroProduct", "~0*5\n", "0"},
    {"LargestNumber", "9.9999999999999[,99\n", "1E100"},
    {"SmallestNumber", "1[,~99/10\n", "0"},
    {"ProductOverflows", "1[,99*10\n", "OVERFLOW"},
    {"NumberTooLarge", "1[,100\n", "OVERFLOW"},
    {"DivideByZero", "5/0\n", "DIVIDE BY 0"},
    {"DivideByZeroExpression", "5/(3-3)\n", "DIVIDE BY 0"},
    {"KeyAfterAnErrorOnlyTakesItAway", "4\n1/0\n2+3\n", "7"},
    {"OperatorAtEnd", "5+\n", "SYNTAX"},
    {"OperatorFirstUsesAns", "*5\n", "0"},
    {"UnopenedParenthesis", "5)\n", "SYNTAX"},
    {"EmptyParentheses", "()\n", "SYNTAX"},
    {"TwoPoints", "1.2.3\n", "SYNTAX"},
    {"NestingTooDeepForTheStack", "(((((((((((((((((((((((((((((((((((((((((((((((((1\n", "MEMORY"},
    {"DeepNestingWithinTheStack", "((((((((((((((((((((2\n", "2"},
    {"ExponentWithoutDigits", "2[,\n", "SYNTAX"},
    {"StoreAndRecall", "6*7=]A\n]A+1\n", "43"},
    {"StoreTheta", "2.5=]3\n]3*2\n", "5"},
    {"LettersMultiply", "3=]B\n4=]C\n]B]C\n", "12"},
    {"UnsetLetterIsZero", "]Q+1\n", "1"},
    {"StoreNeedsALetter", "5=\n", "SYNTAX"},
    {"AnsIsTheLastResult", "6*7\n[~/2\n", "21"},
    {"OperatorFirstOnAns", "6*7\n+1\n", "43"},
    {"EntryRecallsTheLastLine", "2+3\n#[\n<4\n", "6"},
    {"EnterRepeatsOnEmptyLine", "5=]A\n]A+1=]A\n\n", "7"},
    {"DelRemovesLastKey", "12<3\n", "13"},
    {"DelOnEmptyEntry", "<<7\n", "7"},
    {"ClearEmptiesTheEntry", "99#4\n", "4"},
    {"LongEntryWraps", "1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1\n", "20"},
    {"SquareRoot", "[I2\n", "1.414213562"},
    {"SquareRootExact", "[I16\n", "4"},
    {"Sine", "E1\n", ".8414709848"},
    {"Cosine", "F1\n", ".5403023059"},
    {"Tangent", "G1\n", "1.557407725"},
    {"ArcSine", "[E.5\n", ".5235987756"},
    {"ArcCosine", "[F.5\n", "1.047197551"},
    {"ArcTangent", "[G1\n", ".7853981634"},
    {"Logarithm", "N2\n", ".3010299957"},
    {"LogarithmExact", "N1000\n", "3"},
    {"NaturalLog", "S2\n", ".6931471806"},
    {"TenToThe", "[N.5\n", "3.16227766"},
    {"EToThe", "[S1\n", "2.718281828"},
    {"Power", "2^10\n", "1024"},
    {"PowerFraction", "2^.5\n", "1.414213562"},
    {"Pi", "[^\n", "3.141592654"},
    {"Square", "3I\n", "9"},
    {"Reciprocal", "4D\n", ".25"},
    {"DegreeMode", "{>#E30\n", ".5"},
    {"DegreesExactAtHalfTurn", "{>#E180\n", "0"},
    {"DegreeArcTangent", "{>#[G1\n", "45"},
    {"TangentOfRightAngle", "{>#G90\n", "DOMAIN"},
    {"RadiansAgain", "{>#{}#E[^/6\n", ".5"},
    {"SineOfPi", "E[^\n", "-6.761537357E-15"},  // of the 14 digits of pi
    {"LogOfZero", "N0\n", "DOMAIN"},
    {"RootOfNegative", "[I~4\n", "DOMAIN"},
    {"ArcSineBeyondOne", "[E1.5\n", "DOMAIN"},
    {"ExponentialOverflows", "[S231\n", "OVERFLOW"},
    {"ExponentialUnderflows", "[S~300\n", "0"},
    {"NegativeBaseWholePower", "~2^3\n", "-8"},
    {"NegativeBaseInParentheses", "(~2)^3\n", "-8"},
    {"NegativeBaseFraction", "(~8)^.5\n", "DOMAIN"},
    {"ZeroToZero", "0^0\n", "DOMAIN"},
    {"PowerBeforeNegation", "~2I\n", "-4"},
    {"PowersLeftToRight", "2^3^2\n", "64"},
    {"SideBySidePi", "2[^\n", "6.283185307"},
    {"PrimesUpTo100", "100P", "25"},
    {"PrimesUpTo2", "2P", "1"},
    {"PrimesUpTo1", "1P", "0"},
    {"PrimesOfNegative", "~5P", "0"},
    {"PrimesOfExpression", "6*5P", "10"},
    {"PrimesOfFraction", "2.5P", "DOMAIN"},
    {"PrimesOfError", "1/0P", "DIVIDE BY 0"},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The text of the last result as the firmware made it for the screen (nbuf), its signs as
// text: the negative sign '-', the exponent's mark 'E'.
std::string shown_result(const std::map<std::string, unsigned>& sym) {
  std::string text;
  for (unsigned a = sym.at("nbuf"); Z80_RDMEM(static_cast<int>(a)) != 0 && text.size() < 24; ++a) {
    const char c = static_cast<char>(Z80_RDMEM(static_cast<int>(a)));
    text += c == '"' ? '-' : c == '<' ? 'E' : c;
  }
  return text;
}

// Types the keys after CLEAR and waits for the calculator to be idle again; the result as
// shown, or the error's name.
std::string outcome(int model, const std::string& keys) {
  const std::map<std::string, unsigned> sym = calc::symbols(model);
  if (!calc::type("#" + keys)) return "(a key name without a key)";
  int periods = 0;
  while (!calc::idle(sym.at("main")) && periods < 2000) {
    calc::run(1);
    ++periods;
  }
  if (!calc::idle(sym.at("main"))) return "(still busy after 2000 periods)";
  const int error = Z80_RDMEM(static_cast<int>(sym.at("lasterr")));
  return error ? kErrors[error] : shown_result(sym);
}

class Arithmetic : public testing::TestWithParam<Case> {};

TEST_P(Arithmetic, Result) {
  const Case& c = GetParam();
  power_on({83, 12});
  EXPECT_EQ(c.shown, outcome(83, c.keys));
}

INSTANTIATE_TEST_SUITE_P(Keys, Arithmetic, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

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
  const Typing typings[] = {{"each held over the next", 2, 2},
                            {"one up as the next goes down", 2, 0},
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
  ASSERT_TRUE(calc::type("#2*3\n"));  // the error stays until a key (CLEAR) is pressed
  EXPECT_EQ(0, Z80_RDMEM(static_cast<int>(sym["lasterr"])));
  EXPECT_EQ(6, static_cast<int32_t>(calc::peek32(sym["result"])));
}

}  // namespace
