// tifile.h: calculator files of the TI-82, TI-83, TI-85 and TI-86, read and written with no
// library: one variable (.83p, .86l, ...) or a group of them (.83g).
//
// Offers read_tifile (bytes in, the variables out, or why the bytes are not a file of the
// calculator) and write_tifile (the bytes libtifiles2 writes for the same variables and
// comment), the suffix of each variable type, and a variable's name as the calculator shows it
// and as a file is named after it.
//
//   0     8   signature "**TI83**" (**TI82**, **TI85**, **TI86**)
//   8     3   1A 0A 00 (1A 0C 00 on the TI-85)
//   11    42  comment, NUL-padded
//   53    2   length n of the data section
//   55    n   entries: header length h, data length d, type, name, d again, the data
//                TI-82/83  h = 11  name 8 bytes, NUL-padded
//                TI-85     h = 4 + k  name length k, k bytes
//                TI-86     h = 12  name length k, 8 bytes padded with spaces
//   55+n  2   checksum: the low 16 bits of the data section's sum
// Numbers are little-endian. Used by the browser build, so nothing here needs a library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace transfer {

// A variable as the link carries it: its name in the calculator's own characters (no
// padding), its type and its data.
struct TiVar {
  std::string name;
  uint8_t type = 0;
  std::vector<uint8_t> data;
  bool operator==(const TiVar&) const = default;
};

struct TiFile {
  int model = 0;  // 82, 83, 85, 86
  std::string comment;
  std::vector<TiVar> vars;
};

// The longest file of these calculators: a data section of 65535 bytes.
constexpr size_t TIFILE_MAX_BYTES = 55 + 0xFFFF + 2;

struct TiFileRead {
  std::optional<TiFile> file;  // nothing when the bytes are not a file that can be sent
  std::string error;           // why: "not a calculator file", "corrupt file: ..."
  std::string warning;         // a file whose only fault is its stored checksum
};

// The file in bytes, for a calculator of `model` (the file's signature must name it). Errors
// and warnings are phrases to follow the file's name: "a TI-83 file, but the calculator is a
// TI-86".
TiFileRead read_tifile(std::span<const uint8_t> bytes, int model);

// One variable as a single-variable file, several as a group; the comment cut to 42 bytes.
std::vector<uint8_t> write_tifile(const TiFile& file);

// "83p" for a TI-83 program, "" for a type the model does not have (or a backup's).
std::string tifile_suffix(int model, uint8_t type);
// "82g" ... "86g".
std::string group_suffix(int model);
// "TI-83".
std::string model_name(int model);

// The name as the calculator shows it, in UTF-8 ("L₁", "[A]", "Str1", "θ"); the settings, which
// come with no name, by their type ("Window", "Func").
std::string var_display_name(int model, const TiVar& var);
// The file a variable goes to, as the desktop names it: "PROG.83p", "L₁.83l".
std::string tifile_name(int model, const TiVar& var);
// Subscript digits as ASCII ("L₁" -> "L1"), so that a name can be typed as it looks.
std::string fold(std::string s);

}  // namespace transfer
