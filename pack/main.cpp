// zelkora-pack: an assembled Z80 program as a calculator file that a calculator (or
// zelkora -send) takes.
//
//   zelkora-pack MODEL NAME BINARY [-o FILE] [-protected]
//
// MODEL is 82, 83, 85 or 86; NAME the program's name on the calculator; BINARY the assembler's
// output (- reads standard input), which becomes the program's contents byte for byte. The
// file is FILE, by default NAME.83p (.82p, .85p, .86p) in the current directory, written whole
// or not at all. -protected makes a TI-82/83 program that the calculator's editor will not
// open. Exit status 0 when the file is written (or the usage shown: -help, no argument), 1 when
// it cannot be, 2 for a bad command line.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/files.h"
#include "transfer/link.h"

namespace {

constexpr int FAILED = 1, USAGE = 2;

// A program's data as the link carries it: its length in two bytes, low byte first, then the
// program itself. A calculator file's variables take at most 65535 bytes with their headers
// (16 bytes for a name of 8 on the TI-85/86, 15 on the TI-82/83) and the length.
constexpr size_t MAX_PROGRAM = 0xFFFF - 16 - 2;

struct ModelRules {
  int model;
  uint8_t program, protected_program;  // variable types; 0: the model has none
  bool lower_case;                     // names may have small letters
};

// The program types of each model's link protocol. The TI-82 and TI-83 list a protected
// program under a type of its own; the TI-85 and TI-86 have none.
constexpr ModelRules kModels[] = {
    {82, 0x05, 0x06, false},
    {83, 0x05, 0x06, false},
    {85, 0x12, 0x00, true},
    {86, 0x12, 0x00, true},
};

const ModelRules* find_model(const std::string& word) {
  for (const ModelRules& m : kModels)
    if (word == std::to_string(m.model)) return &m;
  return nullptr;
}

bool is_letter(char c, bool lower_case) {
  return (c >= 'A' && c <= 'Z') || (lower_case && c >= 'a' && c <= 'z');
}

// A program name: 1 to 8 letters and digits, the first a letter; capitals only on the TI-82/83.
std::optional<std::string> name_fault(const ModelRules& m, const std::string& name) {
  bool ok = !name.empty() && name.size() <= 8 && is_letter(name[0], m.lower_case);
  for (char c : name) ok = ok && (is_letter(c, m.lower_case) || (c >= '0' && c <= '9'));
  if (ok) return std::nullopt;
  return std::string("a TI-") + std::to_string(m.model) + " program's name is 1 to 8 " +
         (m.lower_case ? "letters" : "capital letters") + " and digits, the first a letter";
}

void usage(std::FILE* to) {
  std::fputs(
      "Usage: zelkora-pack MODEL NAME BINARY [-o FILE] [-protected]\n"
      "  MODEL       82, 83, 85 or 86\n"
      "  NAME        the program's name on the calculator (PROG)\n"
      "  BINARY      the assembled program (- : standard input)\n"
      "  -o FILE     the calculator file to write (default NAME.83p, .82p, .85p, .86p)\n"
      "  -protected  a protected program, which the editor will not open (TI-82/83)\n",
      to);
}

int bad_command_line(const std::string& what) {
  std::fprintf(stderr, "zelkora-pack: %s (zelkora-pack -help shows the usage)\n", what.c_str());
  return USAGE;
}

int failed(const std::string& what) {
  std::fprintf(stderr, "zelkora-pack: %s\n", what.c_str());
  return FAILED;
}

bool stdin_closed;  // at the start: standard input is then /dev/null, and "-" is refused

// The whole of a file or of standard input, read no further than a program can be; the reason
// when it cannot be read. A named file is a regular one (a FIFO or a device is refused by its
// kind, before it is opened, as zelkora refuses them); standard input may also be a pipe.
std::optional<std::string> read_input(const std::string& path, std::vector<uint8_t>& out) {
  const std::string too_long = ": more than " + std::to_string(MAX_PROGRAM) +
                               " bytes, but a program holds at most " + std::to_string(MAX_PROGRAM);
  std::string bytes;
  if (path == "-") {
    struct stat st;
    if (stdin_closed || fstat(STDIN_FILENO, &st) != 0)
      return std::string("standard input is closed");
    if (S_ISDIR(st.st_mode)) return std::string("standard input: a directory, not a program");
    if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode))
      return std::string("standard input: not a file or a pipe but a device");
    char buf[65536];
    for (;;) {
      const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::string("standard input: ") + std::strerror(errno);
      if (n == 0) break;
      if (bytes.size() + static_cast<size_t>(n) > MAX_PROGRAM) return "standard input" + too_long;
      bytes.append(buf, static_cast<size_t>(n));
    }
  } else {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return path + ": a directory, not a program";
    if (const std::optional<FileFault> fault =
            host_read_whole(path.c_str(), MAX_PROGRAM, "a program", &bytes)) {
      if (fault->error != EFBIG) return path + ": " + fault->reason;
      const uintmax_t size = std::filesystem::file_size(path, ec);
      return path + (ec || size <= MAX_PROGRAM
                         ? too_long
                         : ": " + std::to_string(size) + " bytes, but a program holds at most " +
                               std::to_string(MAX_PROGRAM));
    }
  }
  if (bytes.empty())
    return (path == "-" ? std::string("standard input") : path) + ": empty, no program in it";
  out.assign(bytes.begin(), bytes.end());
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  stdin_closed = host_open_standard_descriptors() & 1;
  std::vector<std::string> words;
  std::string output;
  bool protect = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-help" || arg == "--help") {
      usage(stdout);
      return 0;
    } else if (arg == "-protected") {
      protect = true;
    } else if (arg == "-o") {
      if (i + 1 == argc) return bad_command_line("-o: the file to write must follow it");
      output = argv[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      return bad_command_line(arg + ": no such option");
    } else {
      words.push_back(arg);
    }
  }
  if (words.size() != 3) {
    if (argc == 1) {  // as zelkora does with no argument
      usage(stdout);
      return 0;
    }
    return bad_command_line(words.size() < 3
                                ? "the model, the program's name and the binary are needed"
                                : words[3] + ": one word too many");
  }
  const ModelRules* m = find_model(words[0]);
  if (!m) return bad_command_line(words[0] + ": the model is 82, 83, 85 or 86");
  const std::string& name = words[1];
  if (const std::optional<std::string> why = name_fault(*m, name))
    return bad_command_line(name + ": " + *why);
  if (protect && !m->protected_program)
    return bad_command_line("-protected: the TI-" + words[0] +
                            " has no protected programs (the TI-82 and TI-83 have)");

  std::vector<uint8_t> code;
  if (const std::optional<std::string> why = read_input(words[2], code)) return failed(*why);
  if (code.size() > MAX_PROGRAM)
    return failed(words[2] + ": " + std::to_string(code.size()) +
                  " bytes, but a program holds at most " + std::to_string(MAX_PROGRAM));

  transfer::Variable var{name, protect ? m->protected_program : m->program, {}};
  var.data = {static_cast<uint8_t>(code.size() & 0xFF), static_cast<uint8_t>(code.size() >> 8)};
  var.data.insert(var.data.end(), code.begin(), code.end());
  if (output.empty()) output = name + "." + words[0] + "p";
  if (const std::optional<std::string> why =
          transfer::write_variable(m->model, var, "Packed by zelkora-pack", output))
    return failed(*why);
  std::printf("wrote %s: the TI-%d %sprogram %s, %zu bytes\n", output.c_str(), m->model,
              protect ? "protected " : "", name.c_str(), code.size());
  return 0;
}
