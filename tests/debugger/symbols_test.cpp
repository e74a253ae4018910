// The symbol table: the firmware assembler's own output, the hand-written forms, the errors
// a user meets, and the lookups both ways.
#include "debugger/symbols.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

#include "tests/lib/tempdir.h"

using debugger::SymbolTable;

namespace {

const std::string kFirmwareSymbols = std::string(ZELKORA_FIRMWARE_DIR) + "/ti83.sym";

// Every line of the firmware's file (pasmo's, with the build's colon after each label), read
// here with strtol, is found with its value. The labels name the places in the code; a constant
// never does, even where it shares a label's value.
TEST(Symbols, LoadTheFirmwaresSymbolFile) {
  SymbolTable table;
  // Loading returns an optional error message, so std::nullopt here means success.
  ASSERT_EQ(table.load_file(kFirmwareSymbols), std::nullopt);
  std::istringstream lines(read_text(kFirmwareSymbols));
  std::string name, equ, value;
  size_t count = 0, labels = 0, shared = 0;
  std::vector<std::pair<std::string, uint16_t>> equates;
  // Splitting at blanks takes three words a line, so this loop relies on lines that hold a name,
  // EQU and a value and nothing else; a trailing comment would shift the words of the lines after
  // it.
  while (lines >> name >> equ >> value) {
    ++count;
    // Base 16 needs no prefix, and strtol stops at the closing H: "0009DH" gives 9Dh.
    const auto v = uint16_t(std::strtol(value.c_str(), nullptr, 16));
    // No blank parts the colon from its label, so it is still the last character of the name. It
    // marks the label and comes off before the lookup, since the table keeps names without it.
    const bool label = name.back() == ':';
    if (label) name.pop_back();
    EXPECT_EQ(table.find(name).value, v) << name;
    if (label) {
      ++labels;
      // This has to be an ASSERT, because the next line dereferences the result.
      ASSERT_TRUE(table.label_at(v)) << name;
      // Two labels may share an address, and label_at gives just one of them. So the value of the
      // label it gives is compared, not its name.
      EXPECT_TRUE(table.find(*table.label_at(v)).value == v) << name;
      EXPECT_EQ(table.name_at(v), table.label_at(v)) << name;
    } else {
      equates.emplace_back(name, v);
    }
  }
  for (const auto& [equate, v] : equates) {
    // An empty result also differs from the name, so this holds both where no label has the value
    // and where a label does.
    EXPECT_NE(table.label_at(v), equate) << equate;
    if (table.label_at(v)) ++shared;
  }
  // Equal counts show that no line was dropped and that nothing was added besides.
  EXPECT_EQ(table.size(), count);
  // The lower bounds keep the loops above from passing on a file that is empty or has no marked
  // labels.
  EXPECT_GT(labels, 100u);
  EXPECT_GT(equates.size(), 50u);
  EXPECT_GT(shared, 0u) << "the firmware has constants that share a value with a label";
  // Where the firmware has no label, its constants of that value name no place in the code.
  EXPECT_EQ(table.find("P_LINK").value, 0u);
  EXPECT_EQ(table.label_at(0x0000), std::nullopt);
  EXPECT_EQ(table.label_at(*table.find("boot").value), "boot");
}

// One source text, the single symbol it must define and that symbol's value.
struct FormCase {
  const char* name;
  const char* text;
  const char* symbol;
  uint16_t value;
};

// The same value is written in several notations: 0009DH, 9dh, 0x9D and decimal 157 are all 9Dh.
// Digits with neither prefix nor suffix count as decimal.
TEST(Symbols, EveryFormOfLine) {
  const FormCase cases[] = {
      {"pasmo", "main_loop\tEQU 0009DH", "main_loop", 0x009D},
      {"pasmo with two tabs", "BPR\t\tEQU 0000CH", "BPR", 0x000C},
      {"equ in lower case, no leading zero", "main_loop equ 9dh", "main_loop", 0x009D},
      {"label with a colon", "main_loop: equ 157", "main_loop", 157},
      {"colon without a blank", "main_loop:EQU 0x9D", "main_loop", 0x009D},
      {"equals, 0x", "main_loop = 0x009D", "main_loop", 0x009D},
      {"equals without blanks, $", "main_loop=$FC00", "main_loop", 0xFC00},
      {"hex with h, no leading digit", "main_loop = FC00h", "main_loop", 0xFC00},
      {"indented, with a comment", "  main_loop = 65535 ; the top", "main_loop", 0xFFFF},
      {"zero", "main_loop = 0", "main_loop", 0},
      {"Windows line end", "main_loop = 12h\r", "main_loop", 0x12},
      {"every name character", ".local?@_x$2 = 2 ; two", ".local?@_x$2", 2},
  };
  for (const FormCase& c : cases) {
    SymbolTable table;
    ASSERT_EQ(table.load_text(c.text, "t"), std::nullopt) << c.name;
    // The value is an optional, so a name that was not found fails the comparison too.
    EXPECT_EQ(table.find(c.symbol).value, c.value) << c.name;
    EXPECT_EQ(table.size(), 1u) << c.name;
  }
  SymbolTable table;
  // Comment lines, empty lines and lines of blanks alone define nothing and are no error, and a
  // line may end in CR LF.
  ASSERT_EQ(table.load_text("; symbols\n\n   \none = 1\r\n\ttwo = 2 ; the second\n", "t"),
            std::nullopt);
  EXPECT_EQ(table.find("one").value, 1);
  EXPECT_EQ(table.find("two").value, 2);
  EXPECT_EQ(table.size(), 2u);
}

// The message is the whole text the load must return, beginning with the source name given to
// load_text, here "t".
struct ErrorCase {
  const char* name;
  std::string text;
  std::string message;
};

// A bad file leaves the table as it was, whatever line the error is on.
TEST(Symbols, BadLinesAreNamedAndNothingIsLoaded) {
  // This makes 84 characters. The message keeps the first 60 of them, "x = " and 56 digits, and
  // then adds three dots.
  const std::string long_line = "x = " + std::string(80, '1');
  // clang-format off
  const ErrorCase cases[] = {
      {"an instruction", "ld a,5", "t: line 1 not understood: ld a,5"},
      {"after good lines", "a = 1\n\nb = 70000",
       "t: line 3 has no value of 0 to 0FFFFh: b = 70000"},
      {"over 16 bits in hex", "b = 10000h", "t: line 1 has no value of 0 to 0FFFFh: b = 10000h"},
      {"not a number", "b = 0x", "t: line 1 has no value of 0 to 0FFFFh: b = 0x"},
      {"a hex digit in decimal", "b = 12A", "t: line 1 has no value of 0 to 0FFFFh: b = 12A"},
      {"no value", "b equ", "t: line 1 not understood: b equ"},
      {"colon and equals", "b: = 5", "t: line 1 not understood: b: = 5"},
      {"two values", "b = 5 6", "t: line 1 not understood: b = 5 6"},
      {"a negative value", "b = -1", "t: line 1 not understood: b = -1"},
      {"a name starting with a digit", "1b = 5", "t: line 1 not understood: 1b = 5"},
      {"defined twice", "a = 1\nb = 2\na = 1", "t: line 3: a is already defined on line 1"},
      {"a long line is cut", long_line,
       "t: line 1 has no value of 0 to 0FFFFh: " + long_line.substr(0, 60) + "..."},
      {"a control character", "a\x01 = 1", "t: line 1 not understood: a  = 1"},
      {"bytes from 7Fh on", "a\x7f\x9b" "2J\xc3\xa9 = 1", "t: line 1 not understood: a\\x7F\\x9B2J\\xC3\\xA9 = 1"},
  };
  // clang-format on
  for (const ErrorCase& c : cases) {
    SymbolTable table;
    // The table starts with one known symbol, so that a failed load has something it could damage.
    ASSERT_EQ(table.load_text("old = 1234h", "t"), std::nullopt);
    EXPECT_EQ(table.load_text(c.text, "t"), c.message) << c.name;
    EXPECT_EQ(table.size(), 1u) << c.name;
    EXPECT_EQ(table.find("old").value, 0x1234) << c.name;
  }
}

TEST(Symbols, FilesThatCannotBeRead) {
  TempDir dir;
  SymbolTable table;
  EXPECT_EQ(table.load_file(dir / "missing.sym"),
            "cannot read " + (dir / "missing.sym") + ": No such file or directory");
  EXPECT_EQ(table.load_file(dir.path.string()),
            "cannot read " + dir.path.string() + ": not a regular file but a directory");
  write_text(dir / "bad.sym", "main = 1\nmain = 2\n");
  // For a file, the path stands in the message where load_text puts the name it was given.
  EXPECT_EQ(table.load_file(dir / "bad.sym"),
            dir / "bad.sym" + ": line 2: main is already defined on line 1");
  write_text(dir / "good.sym", "main = 1\n");
  // The same table has been through three failed loads by now and must still take a good file.
  EXPECT_EQ(table.load_file(dir / "good.sym"), std::nullopt);
  EXPECT_EQ(table.find("main").value, 1);
  // A second load replaces the first.
  write_text(dir / "other.sym", "loop = 2\n");
  EXPECT_EQ(table.load_file(dir / "other.sym"), std::nullopt);
  EXPECT_EQ(table.find("main").value, std::nullopt);
  EXPECT_EQ(table.size(), 1u);
}

TEST(Symbols, NamesAreFoundInAnyCaseUnlessThatIsAmbiguous) {
  SymbolTable table;
  // Names that differ only in case are separate symbols, so Main and MAIN are not a double
  // definition.
  ASSERT_EQ(table.load_text("Main = 1\nMAIN = 2\nloop = 3\nmain_loop = 4\n", "t"), std::nullopt);
  // An exact spelling wins even though another name matches it when case is ignored; only without
  // one does the search ignore case.
  EXPECT_EQ(table.find("Main").value, 1);
  EXPECT_EQ(table.find("MAIN").value, 2);
  EXPECT_EQ(table.find("LOOP").value, 3);
  EXPECT_EQ(table.find("Main_Loop").value, 4);
  // Neither name is spelled this way and both match without case, so the result is an error naming
  // the two, not a choice between them.
  const auto ambiguous = table.find("main");
  EXPECT_EQ(ambiguous.value, std::nullopt);
  EXPECT_EQ(ambiguous.error, "main could be Main or MAIN");
  const auto missing = table.find("mian");
  EXPECT_EQ(missing.value, std::nullopt);
  EXPECT_EQ(missing.error, "no symbol mian");
}

struct ValueCase {
  const char* name;
  const char* text;
  const char* shown;
};

// No name here has a colon, so a lower-case letter is what makes a name a label. A label goes
// before a constant wherever it stands in the file; between two of a kind the first wins.
TEST(Symbols, TheNameShownForAValue) {
  const ValueCase cases[] = {
      {"a label before a constant", "VARS = 0C000h\nticks = 0C000h", "ticks"},
      {"a label before a later constant", "ticks = 0C000h\nVARS = 0C000h", "ticks"},
      {"the first of two constants", "P_LINK = 0C000h\nP_SCREEN = 0C000h", "P_LINK"},
      {"the first of two labels", "here = 0C000h\nthere = 0C000h", "here"},
      {"one name", "only = 0C000h\nother = 0C001h", "only"},
  };
  for (const ValueCase& c : cases) {
    SymbolTable table;
    ASSERT_EQ(table.load_text(c.text, "t"), std::nullopt) << c.name;
    EXPECT_EQ(table.name_at(0xC000), c.shown) << c.name;
    // Only an exact value has a name: the symbol at C001h, one below, is not offered.
    EXPECT_EQ(table.name_at(0xC002), std::nullopt) << c.name;
  }
  SymbolTable table;
  ASSERT_EQ(table.load_text("VARS = 0C000h\nticks = 0C000h\nX = 1", "t"), std::nullopt);
  // Unlike name_at, which would give ticks, this lists all the names of the value in file order,
  // constants included.
  EXPECT_EQ(table.names_at(0xC000), (std::vector<std::string_view>{"VARS", "ticks"}));
}

// The two expectations differ where only a constant has the value: name_at still gives its name,
// label_at gives nothing.
struct KindCase {
  const char* name;
  const char* text;
  std::optional<std::string_view> shown, label;  // name_at and label_at of 0C000h
};

// A file that marks labels with the colon says which names are places in the code; in one
// that marks none, the names with a lower-case letter are.
TEST(Symbols, LabelsAndEquates) {
  // clang-format off
  const KindCase cases[] = {
      {"unmarked: a capitals-only name is a constant", "P_LINK EQU 0C000h\nboot EQU 1", "P_LINK",
       std::nullopt},
      {"unmarked: a lower-case name is a label", "P_LINK EQU 0C000h\nboot EQU 0C000h", "boot",
       "boot"},
      {"marked: a lower-case equate is no label", "ticks EQU 0C000h\nboot: EQU 1", "ticks",
       std::nullopt},
      {"marked: a capitals label before a lower-case equate", "ticks EQU 0C000h\nMAIN: EQU 0C000h",
       "MAIN", "MAIN"},
      {"marked: the first of two labels", "here:\tEQU 0C000H\nthere:\tEQU 0C000H", "here", "here"},
      {"marked: a lower-case label before a capitals one", "MAIN: EQU 0C000h\nmain: EQU 0C000h", "main",
       "main"},
  };
  // clang-format on
  for (const KindCase& c : cases) {
    // Whether labels are marked is decided for the whole text: "boot:" at address 1 is enough to
    // make ticks a constant. Each case therefore needs its own table.
    SymbolTable table;
    ASSERT_EQ(table.load_text(c.text, "t"), std::nullopt) << c.name;
    // Among marked labels a lower-case name goes before one in capitals, even a earlier one: MAIN
    // comes first in the last case, yet main is shown.
    EXPECT_EQ(table.name_at(0xC000), c.shown) << c.name;
    EXPECT_EQ(table.label_at(0xC000), c.label) << c.name;
  }
}

}  // namespace
