// typed_keys_test: characters typed on a PC keyboard, as the calculator keys that type them
// (view/typed_keys.h), and the page's door to them (web/typed_exports.h).
#include <gtest/gtest.h>

#include <string>

#include "machine/keypad.h"
#include "view/keypad_layout.h"
#include "view/typed_keys.h"
#include "web/module.h"
#include "web/typed_exports.h"

namespace {

struct TypedCase {
  int model;
  char32_t c;
  const char* keys;  // "" for none
};

// clang-format off
const TypedCase TYPED_CASES[] = {
    // the signs of an expression, on every model
    {82, '2', "2"},        {83, '+', "ADD"},       {85, '-', "SUB"},        {86, '*', "MUL"},
    {83, '/', "DIV"},      {86, '^', "POWER"},     {82, '(', "LPAREN"},     {85, ')', "RPAREN"},
    {83, ',', "COMMA"},    {86, ',', "COMMA"},     {85, '.', "DOT"},        {83, U'×', "MUL"},
    // letters with ALPHA; the TI-85/86 have lower case (2nd ALPHA), the TI-82/83 only capitals
    {83, 'A', "ALPHA MATH"}, {83, 'a', "ALPHA MATH"}, {82, 'Z', "ALPHA 2"},
    {86, 'A', "ALPHA LOG"},  {86, 'a', "2ND ALPHA LOG"}, {85, 'Z', "ALPHA DOT"},
    {86, 'x', "ALPHA XVAR"},  // the TI-85/86 print a lower case x over x-VAR
    // signs in the alpha colour, then in the 2nd colour
    {86, '=', "ALPHA STO"},  {83, ' ', "ALPHA 0"},   {86, ' ', "ALPHA NEG"},   {83, '?', "ALPHA NEG"},
    {83, ':', "ALPHA DOT"},  {83, '"', "ALPHA ADD"}, {83, U'θ', "ALPHA 3"},
    {83, U'π', "2ND POWER"}, {86, U'π', "2ND POWER"}, {83, '{', "2ND LPAREN"}, {86, '[', "2ND LPAREN"},
    {83, 'e', "ALPHA SIN"},  // a letter before the 2nd label e
    // none: the TI-82/83 have no = of their own (it is in the TEST menu), nobody has @
    {83, '=', ""},           {82, '=', ""},         {86, '@', ""},           {83, 0x1F600, ""},
    {85, '[', "2ND LPAREN"},
};
// clang-format on

TEST(TypedKeys, CharactersAsTheKeysThatTypeThem) {
  for (const TypedCase& t : TYPED_CASES) {
    const KeypadLayout* pad = keypad_layout(t.model);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(typed_keys(*pad, t.c).joined(), t.keys)
        << "TI-" << t.model << " U+" << std::hex << static_cast<uint32_t>(t.c);
  }
}

// A window's text event: each character's keys in order; what the model has no key for, and
// bytes that are no UTF-8 (a lone continuation byte, a cut sequence), are left out.
TEST(TypedKeys, TextAsTheKeysOfEachCharacter) {
  const KeypadLayout& pad = *keypad_layout(83);
  std::string joined;
  for (const TypedKeys& t : keys_of_text(pad, "7*\xCF\x80@ \x80\xE2\x88z=\xCF"))
    joined += t.joined() + "|";
  EXPECT_EQ(joined, "7|MUL|2ND POWER|ALPHA 0|ALPHA 2|");
  EXPECT_TRUE(keys_of_text(pad, "").empty());
}

// Every key named is a key of the model, and every digit and capital letter has its keys.
TEST(TypedKeys, EveryDigitAndLetterOnEveryModel) {
  for (int model : {82, 83, 85, 86}) {
    const KeypadLayout& pad = *keypad_layout(model);
    for (char32_t c = ' '; c < 0x7F; ++c) {
      const TypedKeys t = typed_keys(pad, c);
      for (int i = 0; i < t.count; ++i) {
        EXPECT_TRUE(find_key(pad, std::string_view(t.keys[static_cast<size_t>(i)])))
            << "TI-" << model << " '" << static_cast<char>(c) << "': " << t.joined();
      }
      const bool needed =
          (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      if (needed) {
        EXPECT_GT(t.count, 0) << "TI-" << model << " '" << static_cast<char>(c) << "'";
      }
    }
  }
}

// The page's door taps the keys in turn through the key queue.
TEST(TypedKeys, TheModuleTapsThemInTurn) {
  ASSERT_GT(zk_power_on(83), 0);
  EXPECT_STREQ(zk_typed_keys('Q'), "ALPHA 9");
  EXPECT_STREQ(zk_typed_keys('='), "");
  const int before = zk_taps_done();
  EXPECT_EQ(zk_type('='), -1);
  const int last = zk_type('Q');
  EXPECT_EQ(last, before + 2);
  for (int i = 0; i < 100 && zk_taps_done() < last; ++i) zk_run(1);
  EXPECT_EQ(zk_taps_done(), last);
  ASSERT_GT(zk_power_on(86), 0);
  EXPECT_STREQ(zk_typed_keys('q'), "2ND ALPHA 4");
}

}  // namespace
