// tifile.cpp: calculator files read and written, byte by byte.
#include "transfer/tifile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace transfer {

namespace {

// Turns the bytes of a calculator file into typed variables and back, and derives the names under
// which a variable is shown and saved. Reading works from the outside in: signature, model, backup
// type and total size are settled first, then read_entry walks the data section entry by entry,
// and the checksum comes last because a mismatch only warns. Writing lays down the same sections
// in file order and fills in the length and checksum once the entries stand. File suffixes come
// from per-model type tables, display names from the name bytes or, for a nameless setting, its
// type.
constexpr size_t SIGNATURE_BYTES = 8, COMMENT_AT = 11, COMMENT_BYTES = 42, DATA_LENGTH_AT = 53,
                 DATA_AT = 55, TYPE_AT = 59;

struct Signature {
  const char* text;
  int model;  // 0: a calculator Zelkora is not
  const char* name;
};
// clang-format off
constexpr Signature kSignatures[] = {
    {"**TI73**", 0, "TI-73"},       {"**TI82**", 82, "TI-82"}, {"**TI83**", 83, "TI-83"},
    {"**TI83F*", 0, "TI-83 Plus"},  {"**TI85**", 85, "TI-85"}, {"**TI86**", 86, "TI-86"},
    {"**TI89**", 0, "TI-89"},       {"**TI92**", 0, "TI-92"},  {"**TI92P*", 0, "TI-92 Plus"},
};
// clang-format on

// The suffix letter of each type, by model; 0 for none.
struct Suffix {
  uint8_t type;
  char letter;
};
// Looked up only for its own model, since one type can mean different things: 0x0C is 'z' here and
// 'c' on the TI-83.
constexpr Suffix k82[] = {{0x00, 'n'}, {0x01, 'l'}, {0x02, 'm'}, {0x03, 'y'},
                          {0x05, 'p'}, {0x06, 'p'}, {0x07, 'i'}, {0x08, 'd'},
                          {0x0B, 'w'}, {0x0C, 'z'}, {0x0D, 't'}};
constexpr Suffix k83[] = {{0x00, 'n'}, {0x01, 'l'}, {0x02, 'm'}, {0x03, 'y'}, {0x04, 's'},
                          {0x05, 'p'}, {0x06, 'p'}, {0x07, 'i'}, {0x08, 'd'}, {0x0C, 'c'},
                          {0x0F, 'w'}, {0x10, 'z'}, {0x11, 't'}};
constexpr Suffix k85[] = {{0x00, 'n'}, {0x01, 'c'}, {0x02, 'v'}, {0x03, 'v'}, {0x04, 'l'},
                          {0x05, 'l'}, {0x06, 'm'}, {0x07, 'm'}, {0x08, 'k'}, {0x09, 'c'},
                          {0x0A, 'y'}, {0x0C, 's'}, {0x0D, 'd'}, {0x0E, 'd'}, {0x0F, 'd'},
                          {0x10, 'd'}, {0x11, 'i'}, {0x12, 'p'}, {0x13, 'r'}, {0x17, 'w'},
                          {0x1B, 'z'}, {0x2A, 'y'}};
constexpr Suffix k86[] = {{0x00, 'n'}, {0x01, 'c'}, {0x02, 'v'}, {0x03, 'v'}, {0x04, 'l'},
                          {0x05, 'l'}, {0x06, 'm'}, {0x07, 'm'}, {0x08, 'k'}, {0x09, 'k'},
                          {0x0A, 'y'}, {0x0C, 's'}, {0x0D, 'd'}, {0x0E, 'd'}, {0x0F, 'd'},
                          {0x10, 'd'}, {0x11, 'i'}, {0x12, 'p'}, {0x13, 'r'}, {0x17, 'w'},
                          {0x18, 'w'}, {0x19, 'w'}, {0x1A, 'w'}, {0x1B, 'w'}};

std::span<const Suffix> suffixes(int model) {
  switch (model) {
    case 82: return k82;
    case 83: return k83;
    case 85: return k85;
    case 86: return k86;
    default: return {};
  }
}

uint8_t backup_type(int model) { return model == 82 ? 0x0F : model == 83 ? 0x13 : 0x1D; }

// The settings come with no name: the calculator knows them by their type.
const char* settings_name(int model, uint8_t type) {
  static constexpr const char* small[] = {"Window", "RclWin", "TblSet"};
  static constexpr const char* large[] = {"Func", "Pol", "Param", "DifEq", "ZRCL"};
  // The three types are consecutive on both models, so one table serves: 0x0C - 0x0B on the TI-82
  // and 0x10 - 0x0F on the TI-83 both pick entry 1, "RclWin".
  const uint8_t first = model == 82 ? 0x0B : 0x0F;
  if ((model == 82 || model == 83) && type >= first && type < first + 3) return small[type - first];
  if ((model == 85 || model == 86) && type >= 0x17 && type <= 0x1B) return large[type - 0x17];
  return nullptr;
}

// Low byte first, so 0B 00 is 11. Callers must know that at + 1 is inside the span; nothing is
// checked here.
unsigned word_at(std::span<const uint8_t> b, size_t at) { return b[at] | (b[at + 1] << 8); }

void put_word(std::vector<uint8_t>& out, size_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

std::string hex4(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", v & 0xFFFF);
  return text;
}

// One entry at `at` (before `end`): the variable and where the next entry starts, or why it
// does not fit.
std::optional<std::string> read_entry(std::span<const uint8_t> b, size_t at, size_t end, int model,
                                      TiVar& var, size_t& next) {
  const std::string where = "the entry at byte " + std::to_string(at);
  if (at + 4 > end) return where + " is cut short";
  const size_t header = word_at(b, at), data = word_at(b, at + 2);
  // The header length counts the data length, type and name, but not itself. A TI-83 entry at 55
  // with header 11 has its type at 59, its name at 60 to 67, the repeated length at 68 and its
  // data from 70.
  const size_t repeat = at + 2 + header;
  const bool large = model == 85 || model == 86;
  // The minimum keeps the type, and the name length on the TI-85 and TI-86, in front of `repeat`.
  // The repeated length is read only after its two bytes are known to lie before `end`.
  if (header < (large ? 4u : 3u) || repeat + 2 > end || word_at(b, repeat) != data)
    return where + " has a header that does not fit";
  if (repeat + 2 + data > end) return where + " runs past the data section";
  var.type = b[at + 4];
  size_t name_at = at + 5, name_max = repeat - name_at;
  if (large) {
    const size_t length = b[at + 5];
    ++name_at;
    --name_max;
    if (length > name_max || length > 8) return where + " has a name longer than its header";
    name_max = length;
  }
  var.name.assign(reinterpret_cast<const char*>(b.data() + name_at), std::min<size_t>(name_max, 8));
  // Padding goes here, and with it a NUL that was the second byte of a name: 5D 00 is kept as 5D
  // alone, which var_display_name still shows as L₁.
  if (const size_t nul = var.name.find('\0'); nul != std::string::npos) var.name.resize(nul);
  var.data.assign(b.begin() + static_cast<std::ptrdiff_t>(repeat + 2),
                  b.begin() + static_cast<std::ptrdiff_t>(repeat + 2 + data));
  // At least 7 bytes past `at`, so the caller's loop moves on even when name and data are empty.
  next = repeat + 2 + data;
  return std::nullopt;
}

void append_utf8_subscript(std::string& s, int digit) {
  s += "\xE2\x82";
  s += static_cast<char>(0x80 + digit);
}

}  // namespace

std::string model_name(int model) { return "TI-" + std::to_string(model); }

std::string tifile_suffix(int model, uint8_t type) {
  for (const Suffix& s : suffixes(model))
    if (s.type == type) return std::to_string(model) + s.letter;
  return "";
}

std::string group_suffix(int model) { return std::to_string(model) + "g"; }

TiFileRead read_tifile(std::span<const uint8_t> b, int model) {
  TiFileRead out;
  const Signature* sig = nullptr;
  for (const Signature& s : kSignatures)
    if (b.size() >= SIGNATURE_BYTES && std::memcmp(b.data(), s.text, SIGNATURE_BYTES) == 0)
      sig = &s;
  if (!sig) {
    out.error = "not a calculator file";
    return out;
  }
  if (sig->model != model) {
    out.error =
        std::string("a ") + sig->name + " file, but the calculator is a " + model_name(model);
    return out;
  }
  const auto corrupt = [&](const std::string& why) {
    out.error = "corrupt file: " + why;
    return out;
  };
  if (b.size() < DATA_AT + 2) return corrupt("it ends inside its header");
  const size_t end = DATA_AT + word_at(b, DATA_LENGTH_AT);
  // Tested before the size checks, so a backup is reported as one even if its length would not
  // pass them. The byte is the first entry's type, 4 bytes into the data section.
  if (b.size() > TYPE_AT && b[TYPE_AT] == backup_type(model)) {
    out.error = "a backup of a whole calculator: only variables and groups can be sent here";
    return out;
  }
  if (b.size() < end + 2) return corrupt("it ends before its data section does");
  // Only a size of exactly end + 2 gets past this, which keeps each later read, the checksum word
  // included, inside the bytes.
  if (b.size() > end + 2) return corrupt("it goes on past its data section and checksum");
  TiFile file;
  file.model = model;
  file.comment.assign(reinterpret_cast<const char*>(b.data() + COMMENT_AT), COMMENT_BYTES);
  if (const size_t nul = file.comment.find('\0'); nul != std::string::npos)
    file.comment.resize(nul);
  for (size_t at = DATA_AT; at < end;) {
    TiVar var;
    size_t next = 0;
    if (const std::optional<std::string> why = read_entry(b, at, end, model, var, next))
      return corrupt(*why);
    file.vars.push_back(std::move(var));
    at = next;
  }
  if (file.vars.empty()) {
    out.error = "the file holds no variable";
    return out;
  }
  unsigned sum = 0;
  for (size_t i = DATA_AT; i < end; ++i) sum += b[i];
  const unsigned stored = word_at(b, end);
  if ((sum & 0xFFFF) != stored)
    out.warning = "its stored checksum is " + hex4(stored) + ", its data sums to " + hex4(sum) +
                  "; sent as it is";
  out.file = std::move(file);
  return out;
}

std::vector<uint8_t> write_tifile(const TiFile& file) {
  const int model = file.model;
  std::vector<uint8_t> out;
  const std::string sig = "**TI" + std::to_string(model) + "**";
  out.insert(out.end(), sig.begin(), sig.end());
  out.insert(out.end(), {0x1A, static_cast<uint8_t>(model == 85 ? 0x0C : 0x0A), 0x00});
  std::string comment = file.comment.substr(0, COMMENT_BYTES);
  // Exactly 42 bytes, cut or padded, or the length word would miss offset 53 and the entries
  // offset 55.
  comment.resize(COMMENT_BYTES, '\0');
  out.insert(out.end(), comment.begin(), comment.end());
  put_word(out, 0);  // the data section's length, once it is known
  for (const TiVar& v : file.vars) {
    const std::string name = v.name.substr(0, 8);
    if (model == 82 || model == 83) {
      put_word(out, 11);
      put_word(out, v.data.size());
      out.push_back(v.type);
      std::string padded = name;
      padded.resize(8, '\0');
      out.insert(out.end(), padded.begin(), padded.end());
    } else {
      // A 3-character name gives 7 on the TI-85; the TI-86 has 12 for any name, as its field is 8
      // bytes wide. The length byte below is the unpadded one, which lets read_entry drop the
      // padding.
      put_word(out, model == 85 ? 4 + name.size() : 12);
      put_word(out, v.data.size());
      out.push_back(v.type);
      out.push_back(static_cast<uint8_t>(name.size()));
      std::string padded = name;
      if (model == 86) padded.resize(8, ' ');
      out.insert(out.end(), padded.begin(), padded.end());
    }
    put_word(out, v.data.size());
    out.insert(out.end(), v.data.begin(), v.data.end());
  }
  const size_t length = out.size() - DATA_AT;
  out[DATA_LENGTH_AT] = static_cast<uint8_t>(length & 0xFF);
  out[DATA_LENGTH_AT + 1] = static_cast<uint8_t>((length >> 8) & 0xFF);
  unsigned sum = 0;
  for (size_t i = DATA_AT; i < out.size(); ++i) sum += out[i];
  put_word(out, sum & 0xFFFF);
  return out;
}

std::string var_display_name(int model, const TiVar& var) {
  const std::string& n = var.name;
  if (n.empty()) {
    const char* s = settings_name(model, var.type);
    return s ? s : "";
  }
  std::string out;
  const auto b = [&](size_t i) { return static_cast<uint8_t>(n[i]); };
  if (model == 82 || model == 83) {
    const uint8_t k = n.size() > 1 ? b(1) : 0;  // a NUL second byte ends the name
    // The first byte tells the kind of name and the second which one of it. Except for lists, a
    // second byte outside the ranges below leaves the switch, and the name is spelled out
    // character by character at the end.
    switch (b(0)) {
      case 0x5D:  // a list: L1 to L6, or one named by the rest
        if (k < 6) {
          out = "L";
          append_utf8_subscript(out, k + 1);
          return out;
        }
        // k is at least 6 here, so there is a second byte and the rest is never empty; each call
        // is a byte shorter.
        return var_display_name(model, {n.substr(1), var.type, {}});
      case 0x5C:
        if (k < 10) return std::string("[") + static_cast<char>('A' + k) + "]";
        break;
      case 0x5E:  // the equations
        if (k >= 0x10 && k <= 0x19) {
          out = "Y";
          append_utf8_subscript(out, (k - 0x10 + 1) % 10);
          return out;
        }
        if (k >= 0x20 && k <= 0x2B) {
          out = (k & 1) ? "Y" : "X";
          // X and Y alternate within a pair: 0x20 is X₁, 0x21 is Y₁, and 0x2B gives 11 / 2 + 1 =
          // 6, so Y₆.
          append_utf8_subscript(out, (k - 0x20) / 2 + 1);
          return out + "\xE2\x8A\xBA";  // the transpose sign the parametric names carry
        }
        if (k >= 0x40 && k <= 0x45) {
          out = "r";
          append_utf8_subscript(out, k - 0x40 + 1);
          return out;
        }
        if (k >= 0x80 && k <= 0x82) {
          if (model == 83) return std::string(1, static_cast<char>('u' + (k - 0x80)));
          return std::string(1, static_cast<char>('U' + (k - 0x80))) + "\xCE\xB7";
        }
        break;
      case 0x60:
        if (k < 10) return "Pic" + std::to_string((k + 1) % 10);
        break;
      case 0x61:
        if (k < 10) return "GDB" + std::to_string((k + 1) % 10);
        break;
      case 0xAA:
        if (k < 10) return "Str" + std::to_string((k + 1) % 10);
        break;
    }
  }
  for (size_t i = 0; i < n.size(); ++i) {
    const uint8_t c = b(i);
    // Has to come before the printable range, which holds 0x5B as '[' and keeps it so on the TI-85
    // and TI-86.
    if ((model == 82 || model == 83) && c == 0x5B)
      out += "\xCE\xB8";  // theta
    else if (c >= 0x20 && c < 0x7F)
      out += static_cast<char>(c);
    else
      out += '_';
  }
  return out;
}

std::string tifile_name(int model, const TiVar& var) {
  std::string stem = var_display_name(model, var);
  // A slash would split the file name into a path. The bytes of multi-byte characters are all 0x80
  // or above, so none is hit.
  std::replace(stem.begin(), stem.end(), '/', '_');
  std::replace(stem.begin(), stem.end(), '\\', '_');
  if (stem.empty()) stem = "variable";
  return stem + "." + tifile_suffix(model, var.type);
}

std::string fold(std::string s) {
  // "L₁" is 4C E2 82 81; at i = 1 the three bytes become '1', and the loop goes on behind it in
  // the shortened string. Writing the bound as i + 2 keeps a string under 3 bytes from wrapping
  // the unsigned size.
  for (size_t i = 0; i + 2 < s.size(); ++i)
    if (static_cast<uint8_t>(s[i]) == 0xE2 && static_cast<uint8_t>(s[i + 1]) == 0x82 &&
        static_cast<uint8_t>(s[i + 2]) >= 0x80 && static_cast<uint8_t>(s[i + 2]) <= 0x89)
      s.replace(i, 3, 1, static_cast<char>('0' + static_cast<uint8_t>(s[i + 2]) - 0x80));
  return s;
}

}  // namespace transfer
