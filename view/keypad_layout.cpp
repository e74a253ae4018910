// keypad_layout.cpp: the four keypads, key by key.
//
// Rows of a table go from the top of the keypad down, left to right. Names and matrix
// positions are those of machine/keypad.cpp, whose tables give each key's PC keys
// (tests/window/layout_test.cpp holds the two against each other); the alpha letters of the
// real calculators are the letters among those PC keys.
#include "view/keypad_layout.h"

#include <array>

namespace {

using enum KeyStyle;

// --- geometry ------------------------------------------------------------------------------
// Every row has a strip for the 2nd and alpha labels above its keys.
constexpr int ROW_TOP = 6;
constexpr int ROW_PITCH = 44;
constexpr int KEY_HEIGHT = 24;
constexpr int TOP_KEY_HEIGHT = 21;  // the flat keys below the screen
static_assert(ROW_TOP + 10 * ROW_PITCH + 10 == KEYPAD_HEIGHT, "ten rows and a margin below");
constexpr int ARROW_HEIGHT = 26;

struct Grid {
  int margin, pitch, key_w;
  constexpr int width() const { return 2 * margin + 4 * pitch + key_w; }
};
constexpr Grid GRID96{16, 76, 64};
constexpr Grid GRID128{20, 100, 88};
static_assert(GRID96.width() == (96 + 4) * UNITS_PER_PIXEL &&
              GRID128.width() == (128 + 4) * UNITS_PER_PIXEL);
static_assert(GRID96.pitch - GRID96.key_w == KEY_GAP && GRID128.pitch - GRID128.key_w == KEY_GAP);

constexpr Rect cell(const Grid& g, int row, int col) {
  return {g.margin + col * g.pitch, ROW_TOP + row * ROW_PITCH + LABEL_STRIP, g.key_w,
          row == 0 ? TOP_KEY_HEIGHT : KEY_HEIGHT};
}

// The cursor keys sit in a cross over columns 3 and 4 of rows 1 and 2.
constexpr Rect arrow(const Grid& g, Direction d) {
  const int x0 = g.margin + 3 * g.pitch, x1 = g.margin + 4 * g.pitch + g.key_w;
  const int y0 = ROW_TOP + ROW_PITCH, y1 = ROW_TOP + 2 * ROW_PITCH + LABEL_STRIP + KEY_HEIGHT;
  const int up_w = (x1 - x0) * 3 / 8, side_w = (x1 - x0) * 2 / 5;
  const int cx = (x0 + x1) / 2, side_y = (y0 + y1) / 2 - ARROW_HEIGHT / 2;
  switch (d) {
    case Direction::Up: return {cx - up_w / 2, y0, up_w, ARROW_HEIGHT};
    case Direction::Down: return {cx - up_w / 2, y1 - ARROW_HEIGHT, up_w, ARROW_HEIGHT};
    case Direction::Left: return {x0, side_y, side_w, ARROW_HEIGHT};
    case Direction::Right: return {x1 - side_w, side_y, side_w, ARROW_HEIGHT};
  }
  return {};
}

constexpr Rect a(int row, int col) { return cell(GRID96, row, col); }
constexpr Rect b(int row, int col) { return cell(GRID128, row, col); }

// --- TI-83 (the TI-82 differs in some labels) ------------------------------------------------
constexpr std::array<PadKey, 50> KEYS83 = {{
    {"YEQU", "Y=", "STAT PLOT", "", {6, 4}, Top, a(0, 0)},
    {"WINDOW", "WINDOW", "TBLSET", "", {6, 3}, Top, a(0, 1)},
    {"ZOOM", "ZOOM", "FORMAT", "", {6, 2}, Top, a(0, 2)},
    {"TRACE", "TRACE", "CALC", "", {6, 1}, Top, a(0, 3)},
    {"GRAPH", "GRAPH", "TABLE", "", {6, 0}, Top, a(0, 4)},

    {"2ND", "2nd", "", "", {6, 5}, Second, a(1, 0)},
    {"MODE", "MODE", "QUIT", "", {6, 6}, Dark, a(1, 1)},
    {"DEL", "DEL", "INS", "", {6, 7}, Dark, a(1, 2)},
    {"UP", "▲", "", "", {0, 3}, Arrow, arrow(GRID96, Direction::Up)},
    {"LEFT", "◀", "", "", {0, 1}, Arrow, arrow(GRID96, Direction::Left)},
    {"RIGHT", "▶", "", "", {0, 2}, Arrow, arrow(GRID96, Direction::Right)},
    {"DOWN", "▼", "", "", {0, 0}, Arrow, arrow(GRID96, Direction::Down)},
    {"ALPHA", "ALPHA", "A-LOCK", "", {5, 7}, Alpha, a(2, 0)},
    {"XTTHETA", "X,T,θ", "LINK", "", {4, 7}, Dark, a(2, 1)},
    {"STAT", "STAT", "LIST", "", {3, 7}, Dark, a(2, 2)},

    {"MATH", "MATH", "TEST", "A", {5, 6}, Dark, a(3, 0)},
    {"MATRX", "MATRX", "ANGLE", "B", {4, 6}, Dark, a(3, 1)},
    {"PRGM", "PRGM", "DRAW", "C", {3, 6}, Dark, a(3, 2)},
    {"VARS", "VARS", "Y-VARS", "", {2, 6}, Dark, a(3, 3)},
    {"CLEAR", "CLEAR", "", "", {1, 6}, Dark, a(3, 4)},

    {"RECIP", "x⁻¹", "", "D", {5, 5}, Dark, a(4, 0)},
    {"SIN", "SIN", "SIN⁻¹", "E", {4, 5}, Dark, a(4, 1)},
    {"COS", "COS", "COS⁻¹", "F", {3, 5}, Dark, a(4, 2)},
    {"TAN", "TAN", "TAN⁻¹", "G", {2, 5}, Dark, a(4, 3)},
    {"POWER", "^", "π", "H", {1, 5}, Operator, a(4, 4)},

    {"SQUARE", "x²", "√", "I", {5, 4}, Dark, a(5, 0)},
    {"COMMA", ",", "EE", "J", {4, 4}, Dark, a(5, 1)},
    {"LPAREN", "(", "{", "K", {3, 4}, Dark, a(5, 2)},
    {"RPAREN", ")", "}", "L", {2, 4}, Dark, a(5, 3)},
    {"DIV", "÷", "e", "M", {1, 4}, Operator, a(5, 4)},

    {"LOG", "LOG", "10ˣ", "N", {5, 3}, Dark, a(6, 0)},
    {"7", "7", "u", "O", {4, 3}, Light, a(6, 1)},
    {"8", "8", "v", "P", {3, 3}, Light, a(6, 2)},
    {"9", "9", "w", "Q", {2, 3}, Light, a(6, 3)},
    {"MUL", "×", "[", "R", {1, 3}, Operator, a(6, 4)},

    {"LN", "LN", "eˣ", "S", {5, 2}, Dark, a(7, 0)},
    {"4", "4", "L4", "T", {4, 2}, Light, a(7, 1)},
    {"5", "5", "L5", "U", {3, 2}, Light, a(7, 2)},
    {"6", "6", "L6", "V", {2, 2}, Light, a(7, 3)},
    {"SUB", "−", "]", "W", {1, 2}, Operator, a(7, 4)},

    {"STO", "STO▸", "RCL", "X", {5, 1}, Dark, a(8, 0)},
    {"1", "1", "L1", "Y", {4, 1}, Light, a(8, 1)},
    {"2", "2", "L2", "Z", {3, 1}, Light, a(8, 2)},
    {"3", "3", "L3", "θ", {2, 1}, Light, a(8, 3)},
    {"ADD", "+", "MEM", "\"", {1, 1}, Operator, a(8, 4)},

    {"ON", "ON", "OFF", "", KEY_ON_ID, Dark, a(9, 0)},
    {"0", "0", "CATALOG", "␣", {4, 0}, Light, a(9, 1)},
    {"DOT", ".", "i", ":", {3, 0}, Light, a(9, 2)},
    {"NEG", "(−)", "ANS", "?", {2, 0}, Light, a(9, 3)},
    {"ENTER", "ENTER", "ENTRY", "SOLVE", {1, 0}, Operator, a(9, 4)},
}};

// --- TI-86 (the TI-85 differs in some labels) ------------------------------------------------
constexpr std::array<PadKey, 50> KEYS86 = {{
    {"F1", "F1", "M1", "", {6, 4}, Top, b(0, 0)},
    {"F2", "F2", "M2", "", {6, 3}, Top, b(0, 1)},
    {"F3", "F3", "M3", "", {6, 2}, Top, b(0, 2)},
    {"F4", "F4", "M4", "", {6, 1}, Top, b(0, 3)},
    {"F5", "F5", "M5", "", {6, 0}, Top, b(0, 4)},

    {"2ND", "2nd", "", "", {6, 5}, Second, b(1, 0)},
    {"EXIT", "EXIT", "QUIT", "", {6, 6}, Dark, b(1, 1)},
    {"MORE", "MORE", "MODE", "", {6, 7}, Dark, b(1, 2)},
    {"UP", "▲", "", "", {0, 3}, Arrow, arrow(GRID128, Direction::Up)},
    {"LEFT", "◀", "", "", {0, 1}, Arrow, arrow(GRID128, Direction::Left)},
    {"RIGHT", "▶", "", "", {0, 2}, Arrow, arrow(GRID128, Direction::Right)},
    {"DOWN", "▼", "", "", {0, 0}, Arrow, arrow(GRID128, Direction::Down)},
    {"ALPHA", "ALPHA", "alpha", "", {5, 7}, Alpha, b(2, 0)},
    {"XVAR", "x-VAR", "LINK", "x", {4, 7}, Dark, b(2, 1)},
    {"DEL", "DEL", "INS", "", {3, 7}, Dark, b(2, 2)},

    {"GRAPH", "GRAPH", "", "", {5, 6}, Dark, b(3, 0)},
    {"STAT", "STAT", "", "", {4, 6}, Dark, b(3, 1)},
    {"PRGM", "PRGM", "", "", {3, 6}, Dark, b(3, 2)},
    {"CUSTOM", "CUSTOM", "CATLG-VARS", "", {2, 6}, Dark, b(3, 3)},
    {"CLEAR", "CLEAR", "", "", {1, 6}, Dark, b(3, 4)},

    {"LOG", "LOG", "10ˣ", "A", {5, 5}, Dark, b(4, 0)},
    {"SIN", "SIN", "SIN⁻¹", "B", {4, 5}, Dark, b(4, 1)},
    {"COS", "COS", "COS⁻¹", "C", {3, 5}, Dark, b(4, 2)},
    {"TAN", "TAN", "TAN⁻¹", "D", {2, 5}, Dark, b(4, 3)},
    {"POWER", "^", "π", "E", {1, 5}, Operator, b(4, 4)},

    {"LN", "LN", "eˣ", "F", {5, 4}, Dark, b(5, 0)},
    {"EE", "EE", "x⁻¹", "G", {4, 4}, Dark, b(5, 1)},
    {"LPAREN", "(", "[", "H", {3, 4}, Dark, b(5, 2)},
    {"RPAREN", ")", "]", "I", {2, 4}, Dark, b(5, 3)},
    {"DIV", "÷", "CALC", "J", {1, 4}, Operator, b(5, 4)},

    {"SQUARE", "x²", "√", "K", {5, 3}, Dark, b(6, 0)},
    {"7", "7", "MATRX", "L", {4, 3}, Light, b(6, 1)},
    {"8", "8", "VECTR", "M", {3, 3}, Light, b(6, 2)},
    {"9", "9", "CPLX", "N", {2, 3}, Light, b(6, 3)},
    {"MUL", "×", "MATH", "O", {1, 3}, Operator, b(6, 4)},

    {"COMMA", ",", "ANGLE", "P", {5, 2}, Dark, b(7, 0)},
    {"4", "4", "STRNG", "Q", {4, 2}, Light, b(7, 1)},
    {"5", "5", "LIST", "R", {3, 2}, Light, b(7, 2)},
    {"6", "6", "CONS", "S", {2, 2}, Light, b(7, 3)},
    {"SUB", "−", "TEST", "T", {1, 2}, Operator, b(7, 4)},

    {"STO", "STO▸", "RCL", "=", {5, 1}, Dark, b(8, 0)},
    {"1", "1", "BASE", "U", {4, 1}, Light, b(8, 1)},
    {"2", "2", "CONV", "V", {3, 1}, Light, b(8, 2)},
    {"3", "3", "SOLVER", "W", {2, 1}, Light, b(8, 3)},
    {"ADD", "+", "MEM", "X", {1, 1}, Operator, b(8, 4)},

    {"ON", "ON", "OFF", "", KEY_ON_ID, Dark, b(9, 0)},
    {"0", "0", "CHAR", "Y", {4, 0}, Light, b(9, 1)},
    {"DOT", ".", "", "Z", {3, 0}, Light, b(9, 2)},
    {"NEG", "(−)", "ANS", "␣", {2, 0}, Light, b(9, 3)},
    {"ENTER", "ENTER", "ENTRY", "", {1, 0}, Operator, b(9, 4)},
}};

// --- the labels in which the older model of each pair differs -------------------------------
struct Relabel {
  const char* name;
  const char* second;
  const char* alpha;
};

// The TI-82 has no catalogue, complex numbers, ANGLE menu or equation solver; its sequences
// are Un and Vn of n, where the TI-83 has u, v and w.
// clang-format off
constexpr Relabel TI82_LABELS[] = {
    {"WINDOW", "TblSet", ""}, {"MATRX", "", "B"}, {"DIV", "", "M"},  {"7", "Un", "O"},
    {"8", "Vn", "P"},         {"9", "n", "Q"},    {"0", "", "␣"},     {"DOT", "", ":"},
    {"ENTER", "ENTRY", ""},
};
// clang-format on

// The TI-85 has a catalogue of functions where the TI-86 lists variables too.
constexpr Relabel TI85_LABELS[] = {
    {"CUSTOM", "CATALOG", ""},
};

constexpr bool same(const char* x, const char* y) { return std::string_view(x) == y; }

template <size_t N>
constexpr std::array<PadKey, 50> relabel(std::array<PadKey, 50> keys, const Relabel (&changes)[N]) {
  for (const Relabel& c : changes) {
    bool found = false;
    for (PadKey& k : keys) {
      if (same(k.name, c.name)) {
        k.second = c.second;
        k.alpha = c.alpha;
        found = true;
      }
    }
    if (!found) throw "a relabelled key is not on the keypad";  // stops the compilation
  }
  return keys;
}

constexpr std::array<PadKey, 50> KEYS82 = relabel(KEYS83, TI82_LABELS);
constexpr std::array<PadKey, 50> KEYS85 = relabel(KEYS86, TI85_LABELS);

// --- colours ---------------------------------------------------------------------------------
// By KeyStyle: Top, Dark, Light, Operator, Second, Alpha, Arrow.
constexpr Rgba WHITE = rgb(0xFFFFFF), INK = rgb(0x1A1A1A);

// TI-82: dark grey case, blue 2nd, grey ALPHA with light grey letters.
// clang-format off
constexpr KeypadColours COLOURS82 = {
    rgb(0x3C3E42), rgb(0x5CB4E8), rgb(0xC8CACC),
    {{rgb(0x5E6268), WHITE}, {rgb(0x26282C), WHITE}, {rgb(0xD4D4CE), INK}, {rgb(0x6C7078), WHITE},
     {rgb(0x3C9CD8), WHITE}, {rgb(0x9A9CA0), INK}, {rgb(0x585C62), WHITE}}};
// clang-format on

// TI-83: slate-blue case, yellow 2nd, green ALPHA.
// clang-format off
constexpr KeypadColours COLOURS83 = {
    rgb(0x2E3646), rgb(0xF0C828), rgb(0x5CC46C),
    {{rgb(0x56606E), WHITE}, {rgb(0x20242C), WHITE}, {rgb(0xDADAD4), INK}, {rgb(0x6A7A90), WHITE},
     {rgb(0xE8C020), INK}, {rgb(0x3A9A50), WHITE}, {rgb(0x4E5664), WHITE}}};
// clang-format on

// TI-85: charcoal case, yellow 2nd, blue ALPHA, light grey F keys.
// clang-format off
constexpr KeypadColours COLOURS85 = {
    rgb(0x313336), rgb(0xE8C040), rgb(0x6AA8E8),
    {{rgb(0xB4B8BC), INK}, {rgb(0x1E2022), WHITE}, {rgb(0xC8CACA), INK}, {rgb(0x5A5E64), WHITE},
     {rgb(0xE0B030), INK}, {rgb(0x3A78C8), WHITE}, {rgb(0x505458), WHITE}}};
// clang-format on

// TI-86: dark grey case, amber 2nd, blue ALPHA.
// clang-format off
constexpr KeypadColours COLOURS86 = {
    rgb(0x2C2E30), rgb(0xF0A830), rgb(0x70B0F0),
    {{rgb(0xA8ACB0), INK}, {rgb(0x1C1D1F), WHITE}, {rgb(0xCDD0D0), INK}, {rgb(0x4E5258), WHITE},
     {rgb(0xE8A020), INK}, {rgb(0x3A80D0), WHITE}, {rgb(0x4A4E54), WHITE}}};
// clang-format on

constexpr KeypadLayout PADS[] = {
    {82, 96, GRID96.width(), KEYPAD_HEIGHT, KEYS82, &COLOURS82},
    {83, 96, GRID96.width(), KEYPAD_HEIGHT, KEYS83, &COLOURS83},
    {85, 128, GRID128.width(), KEYPAD_HEIGHT, KEYS85, &COLOURS85},
    {86, 128, GRID128.width(), KEYPAD_HEIGHT, KEYS86, &COLOURS86},
};

}  // namespace

const KeypadLayout* keypad_layout(int model) {
  for (const KeypadLayout& p : PADS) {
    if (p.model == model) return &p;
  }
  return nullptr;
}

std::optional<size_t> find_key(const KeypadLayout& pad, KeyId id) {
  for (size_t i = 0; i < pad.keys.size(); ++i) {
    if (pad.keys[i].id == id) return i;
  }
  return std::nullopt;
}

std::optional<size_t> find_key(const KeypadLayout& pad, std::string_view name) {
  for (size_t i = 0; i < pad.keys.size(); ++i) {
    if (pad.keys[i].name == name) return i;
  }
  return std::nullopt;
}

std::optional<size_t> key_at(const KeypadLayout& pad, int scale, int x, int y) {
  for (size_t i = 0; i < pad.keys.size(); ++i) {
    if (to_pixels(pad.keys[i].rect, scale).contains(x, y)) return i;
  }
  return std::nullopt;
}

std::span<const uint8_t> pc_keys_of(const KeypadLayout& pad, const PadKey& key) {
  return pc_keys_of(static_cast<uint8_t>(pad.model), CalcKey{key.name, key.id.group, key.id.bit});
}
