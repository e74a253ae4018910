// key_map_test: the user's key map file read line by line (view/key_map.h), and a pasted text
// as the keys that type it (view/typed_keys.h).
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "view/key_map.h"
#include "view/keypad_layout.h"
#include "view/typed_keys.h"

namespace {

// The PC keys' names as the window's SDL gives them, a few.
int named(std::string_view name) {
  if (name == "F9") return 66;
  if (name == "Insert") return 73;
  if (name == "Right Ctrl") return 228;
  return 0;
}

// Each mapping as "key -> keys", the key a scancode ("#73") or a character (U+XXXX).
std::string mappings_of(const KeyMap& map) {
  std::string out;
  for (const KeyMapping& m : map.mappings) {
    char key[16];
    if (m.scancode) {
      std::snprintf(key, sizeof key, "#%d", m.scancode);
    } else {
      std::snprintf(key, sizeof key, "U+%04X", static_cast<unsigned>(m.character));
    }
    out += std::string(key) + " -> " + m.keys.joined() + "; ";
  }
  return out;
}

struct MapCase {
  int model;
  const char* line;
  const char* mapped;  // "" where the line is refused
  const char* why;     // the reason given then
};

// clang-format off
const MapCase MAP_CASES[] = {
    // PC keys by name, calculator keys by the scripts' names in any case or by their labels
    {83, "Insert = ADD",          "#73 -> ADD; ",          ""},
    {83, "Insert = 2ND SIN # as SIN⁻¹", "#73 -> 2ND SIN; ",  ""},
    {83, "F9 = 2nd sin",          "#66 -> 2ND SIN; ",      ""},
    {83, "  Right Ctrl\t=  x²  ", "#228 -> SQUARE; ",      ""},
    {86, "F9 = x-VAR",            "#66 -> XVAR; ",         ""},
    // characters: one as typed (UTF-8 too), = itself, one by its number (# begins a comment)
    {83, "~ = 2ND POWER",         "U+007E -> 2ND POWER; ", ""},
    {83, "π = 2ND POWER",         "U+03C0 -> 2ND POWER; ", ""},
    {83, "= = STO",               "U+003D -> STO; ",       ""},
    {83, "U+0023 = ALPHA 0 ENTER", "U+0023 -> ALPHA 0 ENTER; ", ""},
    // refused, with the reason
    {83, "Hyper = ADD",           "", "no PC key is named Hyper"},
    {83, "F9 = FROB",             "", "the TI-83 has no key FROB"},
    {83, "F9 = 2ND MORE",         "", "the TI-83 has no key MORE"},
    {83, "Delete",                "", "no PC key = calculator key"},
    {83, "= ADD",                 "", "no PC key = calculator key"},
    {83, "F9 =",                  "", "no calculator key after ="},
    {83, "F9 = 2ND 2ND 2ND 2ND",  "", "more than 3 calculator keys"},
    {83, "U+110000 = ADD",        "", "no PC key is named U+110000"},
};
// clang-format on

TEST(KeyMap, EachLineMapsAKeyOrSaysWhyNot) {
  for (const MapCase& c : MAP_CASES) {
    const KeyMap map = parse_key_map(c.line, *keypad_layout(c.model), named);
    EXPECT_EQ(mappings_of(map), c.mapped) << c.line;
    if (*c.why) {
      ASSERT_EQ(map.problems.size(), 1u) << c.line;
      EXPECT_EQ(map.problems[0].why, c.why) << c.line;
    } else {
      EXPECT_TRUE(map.problems.empty()) << c.line << ": " << map.problems[0].why;
    }
  }
}

// Comments and blank lines are skipped but counted; a bad line costs itself only; a later line
// for the same key wins.
TEST(KeyMap, AFileOfLines) {
  const KeyMap map = parse_key_map(
      "# my keys\n\nInsert = ADD\r\nF9 = FROB\n  # indented\nInsert = SUB\n~ = 2ND POWER\nX",
      *keypad_layout(83), named);
  EXPECT_EQ(mappings_of(map), "#73 -> SUB; U+007E -> 2ND POWER; ");
  ASSERT_EQ(map.problems.size(), 2u);
  EXPECT_EQ(map.problems[0].line, 4);
  EXPECT_EQ(map.problems[0].text, "F9 = FROB");
  EXPECT_EQ(map.problems[1].line, 8);
  EXPECT_TRUE(parse_key_map("", *keypad_layout(83), named).mappings.empty());
}

struct PasteCase {
  int model;
  const char* text;
  const char* keys;  // each character's keys, "|" after each
  int typed;
  const char* skipped;
};

// clang-format off
const PasteCase PASTE_CASES[] = {
    {83, "7*6+1\n",        "7|MUL|6|ADD|1|ENTER|",                      6, ""},
    {83, "a\r\nb\rc",      "ALPHA MATH|ENTER|ALPHA MATRX|ENTER|ALPHA PRGM|", 5, ""},
    {86, "x=2",            "ALPHA XVAR|ALPHA STO|2|",                   3, ""},
    // no key: each named once, in the order met; a byte of no UTF-8 as U+FFFD
    {83, "2#3&#",          "2|3|",                                      2, "#&"},
    {83, "1\xF0\x9F\x98\x80\xFF" "2\xFF", "1|2|",                       2, "\xF0\x9F\x98\x80\xEF\xBF\xBD"},
    {83, "",               "",                                          0, ""},
};
// clang-format on

TEST(PastedKeys, LinesEndInEnterAndWhatHasNoKeyIsNamed) {
  for (const PasteCase& c : PASTE_CASES) {
    const PastedKeys p = keys_of_paste(*keypad_layout(c.model), c.text);
    std::string keys;
    for (const TypedKeys& t : p.keys) keys += t.joined() + "|";
    EXPECT_EQ(keys, c.keys) << c.text;
    EXPECT_EQ(p.typed, c.typed) << c.text;
    EXPECT_EQ(p.skipped, c.skipped) << c.text;
  }
}

}  // namespace
