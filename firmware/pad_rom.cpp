// pad_rom: turns the assembled firmware into a ROM image of the calculator's size.
//
//   pad_rom <assembled.bin> <symbols.sym> <rom size> <out.rom> [source.asm...]
//
// The assembler's output covers CPU addresses 0000h-7FFFh: ROM page 0, then the code
// assembled at 4000h, which belongs in ROM page CODEPAGE (a symbol of the firmware). Every
// other byte of the image is 0FFh, as in an erased flash ROM. The tool refuses an image whose
// cold start would not find the firmware's power-on code: the emulator starts at the first
// LD A,16h / OUT (4),A (TI-86: LD A,56h) in 0000h-4000h, which must be the symbol boot.
//
// The assembler writes labels and constants alike as "name<tab>EQU 01234H". With the sources
// given, the symbol file is written again with a colon after each name that a source defines as
// a label (a line beginning "name:"), so the debugger tells places in the code from constants.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr size_t kPage = 0x4000;

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "pad_rom: %s\n", message.c_str());
  std::exit(1);
}

std::vector<unsigned char> read_file(const char* name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) fail(std::string("cannot read ") + name);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The assembler's symbol file holds lines "name<tab>EQU 01234H".
long symbol(const char* sym_file, const char* name) {
  std::ifstream in(sym_file);
  if (!in) fail(std::string("cannot read ") + sym_file);
  std::string line;
  while (std::getline(in, line)) {
    const size_t end = line.find_first_of(" \t:");
    if (end == std::string::npos || line.compare(0, end, name) != 0 || end != std::strlen(name))
      continue;
    const size_t equ = line.find("EQU", end);
    if (equ == std::string::npos) break;
    return std::strtol(line.c_str() + equ + 3, nullptr, 16);
  }
  fail(std::string("symbol ") + name + " missing from " + sym_file);
}

bool in_name(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '?' || c == '@' || c == '$';
}

// The names the sources define as labels: "name:" at the start of a line.
std::set<std::string> labels_of(char** sources, int count) {
  std::set<std::string> labels;
  for (int i = 0; i < count; ++i) {
    std::ifstream in(sources[i]);
    if (!in) fail(std::string("cannot read ") + sources[i]);
    std::string line;
    while (std::getline(in, line)) {
      size_t n = 0;
      while (n < line.size() && in_name(line[n])) ++n;
      if (n > 0 && n < line.size() && line[n] == ':') labels.insert(line.substr(0, n));
    }
  }
  return labels;
}

// The symbol file again, each label's name followed by a colon.
void mark_labels(const char* sym_file, const std::set<std::string>& labels) {
  std::ifstream in(sym_file);
  if (!in) fail(std::string("cannot read ") + sym_file);
  std::ostringstream marked;
  std::string line;
  while (std::getline(in, line)) {
    const size_t end = line.find_first_of(" \t");
    if (end != std::string::npos && labels.count(line.substr(0, end)))
      marked << line.substr(0, end) << ':' << line.substr(end) << '\n';
    else
      marked << line << '\n';
  }
  in.close();
  std::ofstream out(sym_file, std::ios::trunc);
  out << marked.str();
  if (!out.flush()) fail(std::string("cannot write ") + sym_file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5)
    fail("usage: pad_rom <assembled.bin> <symbols.sym> <rom size> <out.rom> [source.asm...]");
  const std::vector<unsigned char> code = read_file(argv[1]);
  const long model = symbol(argv[2], "MODEL");
  const long boot = symbol(argv[2], "boot");
  const long code_page = symbol(argv[2], "CODEPAGE");
  const size_t rom_size = std::strtoul(argv[3], nullptr, 0);

  if (rom_size != 2 * 0x10000 && rom_size != 4 * 0x10000) fail("the ROM size is 128 or 256 KB");
  if (code.size() < kPage || code.size() > 2 * kPage)
    fail("the firmware must fill ROM page 0 and end below 8000h");
  if (code_page < 1 || static_cast<size_t>(code_page + 1) * kPage > rom_size)
    fail("CODEPAGE is not a ROM page of this model");

  std::vector<unsigned char> rom(rom_size, 0xFF);
  std::memcpy(rom.data(), code.data(), kPage);
  std::memcpy(rom.data() + code_page * kPage, code.data() + kPage, code.size() - kPage);

  const unsigned char entry[4] = {0x3E, static_cast<unsigned char>(model == 86 ? 0x56 : 0x16), 0xD3,
                                  0x04};
  long found = -1;
  for (size_t x = 0; x <= kPage; ++x) {
    if (std::memcmp(rom.data() + x, entry, sizeof entry) == 0) {
      found = static_cast<long>(x);
      break;
    }
  }
  if (found != boot) {
    char message[160];
    std::snprintf(message, sizeof message,
                  "the cold start would begin at %lXh, not at boot (%lXh): the boot entry's "
                  "bytes occur earlier in the ROM",
                  static_cast<unsigned long>(found), static_cast<unsigned long>(boot));
    fail(found < 0 ? std::string("no boot entry in 0000h-4000h") : std::string(message));
  }

  std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
  if (!out.flush()) fail(std::string("cannot write ") + argv[4]);
  if (argc > 5) mark_labels(argv[2], labels_of(argv + 5, argc - 5));
  return 0;
}
