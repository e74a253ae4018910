// layout_test.cpp: the four keypads against the calculators' key matrix, their geometry and
// hit testing, and where the LCD and keypad sit in a window of any size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>

#include "machine/hardware.h"
#include "machine/keypad.h"
#include "tests/machine/model.h"
#include "view/help.h"
#include "view/keypad_layout.h"
#include "view/screen.h"

namespace {

constexpr int MODELS[] = {82, 83, 85, 86};

using Position = std::pair<int, int>;  // group, data bit

// What the calculator's keypad port reads for every PC key alone: the PC keys of each matrix
// position, as machine/keypad.cpp gives them.
std::map<Position, std::set<int>> machine_positions(int model) {
  // The model is chosen before the port is read, since the same PC key can sit on different
  // positions on different models.
  use_model(static_cast<uint8_t>(model));
  std::map<Position, std::set<int>> positions;
  for (int code = 1; code < KB_KEYS; ++code) {
    // Releasing first means that each code is measured alone; a key left down would add its
    // position to the next code's.
    keypad_release_all();
    keypad_press(code);
    for (int group = 0; group < 8; ++group) {
      // Groups are selected by a 0 bit, so the mask clears exactly one: group 2 gives 0xFB.
      KeypadMask = static_cast<uint8_t>(~(1u << group));
      // A pressed key pulls its line to 0, so the reading is inverted: 0xFD becomes 0x02, which is
      // data bit 1.
      const int lines = ~KeyboardRead() & 0xFF;
      for (int bit = 0; bit < 8; ++bit) {
        if (lines & (1 << bit)) positions[{group, bit}].insert(code);
      }
    }
  }
  // Leaves no key down for whatever uses the keypad next.
  keypad_release_all();
  return positions;
}

// A set, so that neither the order of the layout's codes nor a repeated one matters when it is
// compared with the machine's.
std::set<int> pc_keys(const KeypadLayout& pad, const PadKey& k) {
  const std::span<const uint8_t> codes = pc_keys_of(pad, k);
  return {codes.begin(), codes.end()};
}

}  // namespace

// Checks both directions: a key of the layout must sit on a position the machine answers to, and a
// position of the machine must have one key in the layout.
TEST(KeypadLayout, EveryMatrixPositionHasExactlyOneKeyWithTheMachinesPcKeys) {
  for (int model : MODELS) {
    SCOPED_TRACE("TI-" + std::to_string(model));
    const KeypadLayout* pad = keypad_layout(model);
    ASSERT_NE(pad, nullptr);
    const auto positions = machine_positions(model);

    std::map<Position, int> keys_at;
    for (const PadKey& k : pad->keys) {
      // ON is outside the matrix, so machine_positions has no entry for it; it is checked on its
      // own below.
      if (k.id == KEY_ON_ID) continue;
      keys_at[{k.id.group, k.id.bit}]++;
      const auto it = positions.find({k.id.group, k.id.bit});
      // An assertion, because the iterator is dereferenced next.
      ASSERT_NE(it, positions.end()) << k.name << " is on a position no PC key presses";
      EXPECT_EQ(pc_keys(*pad, k), it->second) << k.name;
      const CalcKey* named = find_calc_key(static_cast<uint8_t>(model), k.name);
      ASSERT_NE(named, nullptr) << k.name << " is not the machine's name of a key";
      EXPECT_EQ((KeyId{named->group, named->bit}), k.id) << k.name;
    }
    for (const auto& [pos, codes] : positions) {
      // Indexing adds a missing position with count 0, so a position without a key fails here with
      // its group and bit named.
      EXPECT_EQ(keys_at[pos], 1) << "group " << pos.first << " bit " << pos.second;
    }
    // After the loop keys_at holds at least the machine's positions, so equal sizes mean that it
    // holds no others.
    EXPECT_EQ(keys_at.size(), positions.size());

    // ON has a line of its own, read through the status port: Backslash.
    const auto on = find_key(*pad, KEY_ON_ID);
    ASSERT_TRUE(on);
    EXPECT_EQ(pc_keys(*pad, pad->keys[*on]), std::set<int>{KEY_BACKSLASH});
    // The one key more is ON.
    EXPECT_EQ(pad->keys.size(), positions.size() + 1);
  }
}

// On the real calculators the letter a PC key carries is the alpha label of the key it
// presses: the layouts' positions and the machine's tables confirm each other.
TEST(KeypadLayout, AlphaLettersAreThePcLetterKeys) {
  // Listed letter by letter because the key codes follow the rows of a PC keyboard, not the
  // alphabet, so KEY_A + i would not do. Index 0 is A and 25 is Z.
  constexpr uint8_t LETTER_KEYS[26] = {
      KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
      KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
  for (int model : MODELS) {
    SCOPED_TRACE("TI-" + std::to_string(model));
    const KeypadLayout* pad = keypad_layout(model);
    int letters = 0;
    for (const PadKey& k : pad->keys) {
      const std::string alpha = k.alpha;
      // A label counts as a letter when it is a single byte from A to Z; blank labels, words and
      // multi-byte symbols do not.
      const bool letter = alpha.size() == 1 && alpha[0] >= 'A' && alpha[0] <= 'Z';
      for (int i = 0; i < 26; ++i) {
        const bool pc_has = pc_keys(*pad, k).count(LETTER_KEYS[i]) > 0;
        const bool label_is = letter && alpha[0] == 'A' + i;
        // Equality tests both ways: a key with the label must have the PC letter, and a key
        // without it must not.
        EXPECT_EQ(pc_has, label_is) << k.name << ", letter " << static_cast<char>('A' + i);
      }
      letters += letter;
    }
    // Together with the comparison above, this rules out a layout that has lost a letter on both
    // sides at once.
    EXPECT_EQ(letters, 26);
  }
}

TEST(KeypadLayout, NamesAreUniqueUpperCaseWords) {
  for (int model : MODELS) {
    SCOPED_TRACE("TI-" + std::to_string(model));
    const KeypadLayout* pad = keypad_layout(model);
    std::set<std::string> names;
    for (const PadKey& k : pad->keys) {
      const std::string n = k.name;
      // insert reports false in second when the name is already there. Names must be unique
      // because find_key looks keys up by them.
      EXPECT_TRUE(names.insert(n).second) << n << " twice";
      ASSERT_FALSE(n.empty());
      // The casts matter: isupper and isdigit are undefined for a negative char, which a byte of a
      // UTF-8 symbol may be.
      for (char c : n)
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(c)) ||
                    std::isdigit(static_cast<unsigned char>(c)))
            << n;
      EXPECT_NE(std::string(k.label), "") << n;
    }
    for (const char* n : {"ENTER", "CLEAR", "2ND", "ALPHA", "ON", "UP", "DOWN", "LEFT", "RIGHT",
                          "MUL", "DIV", "ADD", "SUB", "NEG", "DOT", "0", "9", "STO", "DEL"}) {
      EXPECT_TRUE(find_key(*pad, n)) << n;
    }
  }
  // A model without a keypad gives a null pointer, not a default layout.
  EXPECT_EQ(keypad_layout(84), nullptr);
}

TEST(KeypadLayout, PairsShareTheirKeysAndDifferInLabels) {
  for (auto [older, newer] : {std::pair{82, 83}, std::pair{85, 86}}) {
    const KeypadLayout& a = *keypad_layout(older);
    const KeypadLayout& b = *keypad_layout(newer);
    ASSERT_EQ(a.keys.size(), b.keys.size());
    int relabelled = 0;
    // Keys are compared index by index, so a pair must list its keys in the same order as well as
    // agree on name, place and matrix position.
    for (size_t i = 0; i < a.keys.size(); ++i) {
      EXPECT_EQ(std::string(a.keys[i].name), b.keys[i].name);
      EXPECT_EQ(a.keys[i].rect, b.keys[i].rect);
      EXPECT_EQ(a.keys[i].id, b.keys[i].id);
      // The || is evaluated before +=, so a key adds 1 whether one of its labels differs or both
      // do.
      relabelled += std::string(a.keys[i].second) != b.keys[i].second ||
                    std::string(a.keys[i].alpha) != b.keys[i].alpha;
    }
    EXPECT_GT(relabelled, 0) << "TI-" << older;
  }
  // One known difference pins down which layout is which: 2ND 0 is CATALOG on the TI-83 and blank
  // on the TI-82.
  EXPECT_EQ(std::string(keypad_layout(83)->keys[*find_key(*keypad_layout(83), "0")].second),
            "CATALOG");
  EXPECT_EQ(std::string(keypad_layout(82)->keys[*find_key(*keypad_layout(82), "0")].second), "");
}

TEST(KeypadLayout, KeysLieInsideTheKeypadAndNeverOverlapAtAnyScale) {
  for (int model : MODELS) {
    SCOPED_TRACE("TI-" + std::to_string(model));
    const KeypadLayout* pad = keypad_layout(model);
    EXPECT_EQ(pad->width, (pad->lcd_width + 2 * LCD_BORDER) * UNITS_PER_PIXEL);
    EXPECT_EQ(pad->height, KEYPAD_HEIGHT);
    // Layout units are turned into whole pixels at each scale, and rounding could make neighbours
    // touch or a key vanish at one scale and not at another, so odd and even scales are both
    // tried.
    for (int scale : {1, 3, 4, 5, 7, 10}) {
      const Rect all = to_pixels({0, 0, pad->width, pad->height}, scale);
      for (size_t i = 0; i < pad->keys.size(); ++i) {
        const Rect r = to_pixels(pad->keys[i].rect, scale);
        EXPECT_FALSE(r.empty()) << pad->keys[i].name;
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.right() <= all.w && r.bottom() <= all.h)
            << pad->keys[i].name;
        // Starting at i + 1 visits each pair once and never compares a key with itself.
        for (size_t j = i + 1; j < pad->keys.size(); ++j) {
          EXPECT_FALSE(r.overlaps(to_pixels(pad->keys[j].rect, scale)))
              << pad->keys[i].name << " and " << pad->keys[j].name << " at " << scale << "x";
        }
      }
    }
  }
}

TEST(KeypadLayout, HitTestFindsTheKeyUnderThePointAndNothingBetweenKeys) {
  for (int model : MODELS) {
    const KeypadLayout* pad = keypad_layout(model);
    for (int scale : {3, 4, 6}) {
      SCOPED_TRACE("TI-" + std::to_string(model) + " at " + std::to_string(scale) + "x");
      for (size_t i = 0; i < pad->keys.size(); ++i) {
        const Rect r = to_pixels(pad->keys[i].rect, scale);
        EXPECT_EQ(key_at(*pad, scale, r.x + r.w / 2, r.y + r.h / 2), i) << pad->keys[i].name;
        // The left and top edges belong to the key while right() and bottom() are one past it, so
        // the last pixel inside is right() - 1.
        EXPECT_EQ(key_at(*pad, scale, r.x, r.y), i) << pad->keys[i].name;
        EXPECT_EQ(key_at(*pad, scale, r.right() - 1, r.bottom() - 1), i) << pad->keys[i].name;
        // The point just past the edge may be a gap or a neighbour; it must not be this key.
        EXPECT_NE(key_at(*pad, scale, r.right(), r.y + r.h / 2), i) << pad->keys[i].name;
        EXPECT_NE(key_at(*pad, scale, r.x + r.w / 2, r.bottom()), i) << pad->keys[i].name;
      }
      // The label strip above ENTER, the margin and points off the keypad are no key.
      const Rect enter = to_pixels(pad->keys[*find_key(*pad, "ENTER")].rect, scale);
      // Two pixels up is already the strip, so a click on a printed label presses nothing.
      EXPECT_FALSE(key_at(*pad, scale, enter.x + enter.w / 2, enter.y - 2));
      EXPECT_FALSE(key_at(*pad, scale, 0, 0));
      EXPECT_FALSE(key_at(*pad, scale, -1, enter.y));
      EXPECT_FALSE(key_at(*pad, scale, enter.x, 100000));
    }
  }
}

// --- the window --------------------------------------------------------------------------
struct LayoutCase {
  // The scale and the face rectangle expected for a window of the given size; the face is the LCD
  // with its border, plus the keypad where there is one.
  const char* name;
  int lcd_width;
  bool keypad;
  Size window;
  int scale;
  Rect face;
};

// At 1x the face is 96 + 4 = 100 wide and 68 + 114 = 182 high, so 4x is 400 x 728 and 5x needs a
// height of 910. At 500 x 909 it stays at 4x, and the spare 181 rows put it at y = 90. With the
// keypad the scale stops at 3 and without it at 1; a smaller window then gives a negative origin
// and cuts the face on both sides.
const LayoutCase kLayouts[] = {
    {"TI-83 at its own size 4x", 96, true, {400, 728}, 4, {0, 0, 400, 728}},
    {"TI-83 wider: bars left and right", 96, true, {600, 728}, 4, {100, 0, 400, 728}},
    {"TI-83 taller: bars above and below", 96, true, {400, 900}, 4, {0, 86, 400, 728}},
    {"TI-83 one pixel short of 5x", 96, true, {500, 909}, 4, {50, 90, 400, 728}},
    {"TI-83 at 5x", 96, true, {500, 910}, 5, {0, 0, 500, 910}},
    {"TI-86 at 3x", 128, true, {396, 546}, 3, {0, 0, 396, 546}},
    {"too small for the keypad: 3x, cut", 96, true, {200, 200}, 3, {-50, -173, 300, 546}},
    {"LCD alone fills a wide window", 96, false, {1920, 1000}, 14, {260, 24, 1400, 952}},
    {"LCD alone, tiny window", 128, false, {50, 50}, 1, {-41, -9, 132, 68}},
};

TEST(WindowLayout, LargestWholeScaleThatFitsCentredWithBars) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.name);
    const WindowLayout w = layout_window(c.lcd_width, c.keypad, c.window);
    EXPECT_EQ(w.scale, c.scale);
    EXPECT_EQ(w.face, c.face);
    EXPECT_EQ((Size{w.face.w, w.face.h}), face_size(c.lcd_width, c.keypad, w.scale))
        << "the shape is kept";
    // The border is 2 LCD pixels on each side, so it grows with the scale: at 4x the LCD starts 8
    // pixels in.
    EXPECT_EQ(w.lcd, (Rect{w.face.x + 2 * w.scale, w.face.y + 2 * w.scale, c.lcd_width * w.scale,
                           64 * w.scale}));
    // 68 is the LCD's 64 rows and its two borders; the keypad begins right where the glass ends.
    EXPECT_EQ(w.glass.bottom(), w.face.y + 68 * w.scale);
    EXPECT_EQ(w.keypad.empty(), !c.keypad);
    if (c.keypad) {
      EXPECT_EQ(w.keypad, (Rect{w.face.x, w.glass.bottom(), w.face.w, 114 * w.scale}));
    }
  }
}

TEST(WindowLayout, StartSizeIsTheLargestScaleThatFitsTheDesktopWithTheKeypadWhileItFits) {
  struct Case {
    const char* name;
    int lcd_width;
    bool keypad;
    Size extra;  // the menu bar
    Size room;   // the desktop's usable area less the window's frame
    // The scale, and whether the keypad is shown.
    StartSize start;
  };
  // The height mostly decides: the TI-83 at 4x needs 728 + 21 = 749 rows, so a room of 749 gives
  // 4x and 748 gives 3x. On 640 x 480 even 3x needs 567, so the keypad is dropped and the LCD
  // alone reaches 6x with 6 * 68 + 21 = 429.
  const Case cases[] = {
      {"TI-83 on 1024 x 768 with the menu bar", 96, true, {0, 21}, {1024, 768}, {4, true}},
      {"TI-83 on a 1366 x 768 laptop, panel and title bar",
       96,
       true,
       {0, 21},
       {1366, 768 - 32 - 30},
       {3, true}},
      {"TI-83 on 800 x 600", 96, true, {0, 21}, {800, 600}, {3, true}},
      {"TI-86 on 800 x 600", 128, true, {0, 21}, {800, 600}, {3, true}},
      {"one pixel short of 4x", 96, true, {0, 21}, {400, 748}, {3, true}},
      {"exactly 4x", 96, true, {0, 21}, {400, 749}, {4, true}},
      {"TI-83 on 3840 x 2160: the largest", 96, true, {0, 21}, {3840, 2160}, {11, true}},
      {"the cap", 96, true, {0, 0}, {10000, 10000}, {16, true}},
      {"640 x 480: no keypad fits, the LCD alone", 96, true, {0, 21}, {640, 480}, {6, false}},
      {"a tiny desktop: the LCD alone at 1x whatever", 128, true, {0, 21}, {100, 60}, {1, false}},
      {"LCD alone asked for", 96, false, {0, 21}, {1920, 1080}, {15, false}},
      {"a side area beside it", 96, true, {300, 21}, {700, 768}, {4, true}},
  };
  for (const Case& c : cases) {
    // The last argument caps the scale, which the 10000 x 10000 case reaches.
    EXPECT_EQ(start_size(c.lcd_width, c.keypad, c.extra, c.room, 16), c.start) << c.name;
    const Size face = face_size(c.lcd_width, c.start.keypad, c.start.scale);
    // 1x is the floor and is returned even where it does not fit, as on the 100 x 60 desktop, so
    // the fit is checked above it.
    if (c.start.scale > 1) {
      EXPECT_LE(face.w + c.extra.w, c.room.w) << c.name;
      EXPECT_LE(face.h + c.extra.h, c.room.h) << c.name;
    }
  }
}

TEST(WindowLayout, PlacedCentredAndNeverLeftOfOrAboveTheUsableArea) {
  struct Case {
    const char* name;
    Size size;
    Rect usable;
    Borders frame;
    // The top left corner of the window's contents, inside the frame.
    Point at;
  };
  // The window is centred together with its frame. In the second case 567 + 28 + 2 = 597 of 736
  // rows leaves 139, half of which is 69, added to the panel's 32 and the title bar's 28. Where
  // the size exceeds the room, the offset is 0 and not negative, which keeps the title bar within
  // reach.
  const Case cases[] = {
      {"centred", {400, 749}, {0, 0, 1024, 768}, {}, {312, 9}},
      {"a panel at the top, a title bar",
       {300, 567},
       {0, 32, 1366, 736},
       {28, 2, 2, 2},
       {533, 32 + 28 + 69}},
      {"exactly the height", {300, 600}, {0, 0, 800, 600}, {}, {250, 0}},
      {"too tall: at the top, never above", {400, 749}, {0, 0, 800, 600}, {30, 0, 0, 0}, {200, 30}},
      {"too wide on a second screen: at its left edge",
       {900, 500},
       {1024, 0, 800, 600},
       {},
       {1024, 50}},
  };
  for (const Case& c : cases) EXPECT_EQ(place_window(c.size, c.usable, c.frame), c.at) << c.name;
}

TEST(WindowLayout, WindowPointsHitKeysOnlyOnTheKeypad) {
  const KeypadLayout& pad = *keypad_layout(83);
  // The face is 400 x 728 here, so the bars are 100 pixels wide at the sides and 36 high above and
  // below.
  const WindowLayout w = layout_window(96, true, {600, 800});  // 4x with bars
  ASSERT_EQ(w.scale, 4);
  // Relative to the keypad's own corner, so the keypad's place in the window has to be added to
  // get window coordinates.
  const Rect seven = to_pixels(pad.keys[*find_key(pad, "7")].rect, 4);
  EXPECT_EQ(window_key_at(w, pad, w.keypad.x + seven.x + 3, w.keypad.y + seven.y + 3),
            find_key(pad, "7"));
  // Leaving out keypad.x moves the point 100 pixels to the left.
  EXPECT_FALSE(window_key_at(w, pad, seven.x + 3, w.keypad.y + seven.y + 3)) << "in the bar";
  EXPECT_FALSE(window_key_at(w, pad, w.lcd.x + 10, w.lcd.y + 10)) << "on the LCD";
  // The same point in the same window must find no key once the keypad is hidden, though the
  // layout passed in still has one there.
  const WindowLayout bare = layout_window(96, false, {600, 800});
  EXPECT_FALSE(window_key_at(bare, pad, w.keypad.x + seven.x + 3, w.keypad.y + seven.y + 3));
}

TEST(Help, EveryKeyHasItsPcKeysAndEveryHotkeyIsListed) {
  for (int model : MODELS) {
    const KeypadLayout& pad = *keypad_layout(model);
    const std::vector<HelpLine> lines = help_lines(pad);
    // Lines by their left column; headings are skipped so that their text cannot pass for a key.
    std::map<std::string, std::string> shown;
    for (const HelpLine& l : lines) {
      if (!l.heading) shown[l.left] = l.right;
    }
    for (const PadKey& k : pad.keys) {
      // Asserted before the lookup, because shown[...] would add an empty entry for a missing
      // label.
      ASSERT_TRUE(shown.count(k.label)) << k.name;
      EXPECT_EQ(shown[k.label], pc_keys_text(pad, k));
      EXPECT_NE(pc_keys_text(pad, k), "") << k.name;
    }
    for (const Hotkey& h : HOTKEYS) {
      // Tab runs unthrottled only where it is no calculator key (MORE on the TI-85/86).
      const bool here = !(h.code == KEY_TAB && (model == 85 || model == 86));
      // On the TI-85 and TI-86 the Tab line must be absent, not merely different, so the count is
      // compared with 0.
      EXPECT_EQ(shown.count(hotkey_keys(h)), here ? 1u : 0u) << hotkey_keys(h);
      if (here) { EXPECT_EQ(shown[hotkey_keys(h)], h.action); }
    }
  }
  const Hotkey* f11 = std::find_if(std::begin(HOTKEYS), std::end(HOTKEYS),
                                   [](const Hotkey& h) { return std::string(h.key) == "F11"; });
  // Stops before the pointer is dereferenced when no hotkey is called F11.
  ASSERT_NE(f11, std::end(HOTKEYS));
  EXPECT_EQ(hotkey_keys(*f11), "F11, Alt+Q");
  const KeypadLayout& pad = *keypad_layout(83);
  // Exact texts, since the loop above compares pc_keys_text with itself and would accept a wrong
  // wording.
  EXPECT_EQ(pc_keys_text(pad, pad.keys[*find_key(pad, "2ND")]), "Shift");
  EXPECT_EQ(pc_keys_text(pad, pad.keys[*find_key(pad, "DIV")]), "M, /, KP /");
  EXPECT_EQ(pc_keys_text(pad, pad.keys[*find_key(pad, "ON")]), "\\");
}
