// monitor.cpp: the text monitor. The calculator stands still while it runs: it is called from
// the periodic service between two bursts of instructions, and the CPU continues from the
// register record, with every change made here, when it returns.
#include "debugger/monitor.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/z80.h"
#include "display/display.h"
#include "host/console.h"
#include "machine/hardware.h"

namespace {

constexpr size_t WORD_BYTES = 256;  // a typed word: 255 characters and the terminator

// Whether the console can still be read after a command, or the program is to end.
enum class Input { OPEN, ENDED, END_PROGRAM };

const MonitorHost* host;  // for the running monitor

// What came back for a prompt that asks for a number.
enum class Answer { NUMBER, INVALID, ENDED };

// --- the registers E can set ----------------------------------------------------------------

// Which part of a register word a name sets: the whole pair, or one of its byte halves.
enum Half : uint8_t { PAIR, HIGH, LOW };

struct RegisterName {
  const char* name;
  Z80_Word Z80_RegisterSet::*word;
  Half half;
};

// In a pair the first letter names the high byte: A is the high byte of AF, F the low one.
// I, R, the interrupt flip-flops and the interrupt mode cannot be set from here.
constexpr RegisterName kRegisterNames[] = {
    {"AF", &Z80_RegisterSet::AF, PAIR},       {"BC", &Z80_RegisterSet::BC, PAIR},
    {"DE", &Z80_RegisterSet::DE, PAIR},       {"HL", &Z80_RegisterSet::HL, PAIR},
    {"AF'", &Z80_RegisterSet::AltAF, PAIR},   {"BC'", &Z80_RegisterSet::AltBC, PAIR},
    {"DE'", &Z80_RegisterSet::AltDE, PAIR},   {"HL'", &Z80_RegisterSet::AltHL, PAIR},
    {"IX", &Z80_RegisterSet::IX, PAIR},       {"IY", &Z80_RegisterSet::IY, PAIR},
    {"PC", &Z80_RegisterSet::PC, PAIR},       {"SP", &Z80_RegisterSet::SP, PAIR},
    {"A", &Z80_RegisterSet::AF, HIGH},        {"F", &Z80_RegisterSet::AF, LOW},
    {"B", &Z80_RegisterSet::BC, HIGH},        {"C", &Z80_RegisterSet::BC, LOW},
    {"D", &Z80_RegisterSet::DE, HIGH},        {"E", &Z80_RegisterSet::DE, LOW},
    {"H", &Z80_RegisterSet::HL, HIGH},        {"L", &Z80_RegisterSet::HL, LOW},
    {"A'", &Z80_RegisterSet::AltAF, HIGH},    {"F'", &Z80_RegisterSet::AltAF, LOW},
    {"B'", &Z80_RegisterSet::AltBC, HIGH},    {"C'", &Z80_RegisterSet::AltBC, LOW},
    {"D'", &Z80_RegisterSet::AltDE, HIGH},    {"E'", &Z80_RegisterSet::AltDE, LOW},
    {"H'", &Z80_RegisterSet::AltHL, HIGH},    {"L'", &Z80_RegisterSet::AltHL, LOW},
    {"IXH", &Z80_RegisterSet::IX, HIGH},      {"IXL", &Z80_RegisterSet::IX, LOW},
    {"IYH", &Z80_RegisterSet::IY, HIGH},      {"IYL", &Z80_RegisterSet::IY, LOW},
};

const RegisterName* find_register(const char* name) {
  for (const RegisterName& r : kRegisterNames)
    if (std::strcmp(r.name, name) == 0) return &r;
  return nullptr;
}

// A pair keeps its upper 16 bits at zero, as the core expects of every register word.
void set_register(const RegisterName& r, uint32_t value) {
  Z80_Word& word = R.*r.word;
  switch (r.half) {
    case PAIR: word.D = value & 0xFFFF; break;
    case HIGH: word.B.h = static_cast<uint8_t>(value); break;
    case LOW: word.B.l = static_cast<uint8_t>(value); break;
  }
}

// --- reading the console --------------------------------------------------------------------

// ASCII letters only: a byte of another character set stays as it is.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Hexadecimal digits, optionally after 0x; the value keeps its low 32 bits, of which every
// target uses 16 or 8.
bool parse_hex(const char* word, uint32_t* value) {
  if (word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) word += 2;
  if (*word == '\0') return false;
  uint32_t v = 0;
  for (; *word; ++word) {
    const int d = hex_digit(*word);
    if (d < 0) return false;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  *value = v;
  return true;
}

Answer ask_number(const char* prompt, uint32_t* value) {
  std::fputs(prompt, stdout);
  char word[WORD_BYTES];
  if (!console_read_word(word, sizeof word)) return Answer::ENDED;
  if (console_word_was_cut() || !parse_hex(word, value)) {
    std::fputs("\nInvalid number!\n\n", stdout);
    return Answer::INVALID;
  }
  return Answer::NUMBER;
}

// A command whose answer was not a number is dropped; the loop goes on with the next word.
Input after(Answer a) { return a == Answer::ENDED ? Input::ENDED : Input::OPEN; }

// --- the commands ---------------------------------------------------------------------------

Input list_commands() {
  std::puts("\nCommands: [C,D,E,I,O,Q,R,S,W,X]\n");
  return Input::OPEN;
}

Input clear_and_dump() {
  clrscr();
  Z80_RegisterDump();
  std::putchar('\n');
  return Input::OPEN;
}

Input dump() {
  std::putchar('\n');
  Z80_RegisterDump();
  std::putchar('\n');
  return Input::OPEN;
}

Input edit_register() {
  char name[WORD_BYTES];
  std::fputs("\nREG   : ", stdout);
  if (!console_read_word(name, sizeof name)) return Input::ENDED;
  uint32_t value;
  const Answer a = ask_number("VALUE : 0x", &value);
  if (a != Answer::NUMBER) return after(a);
  for (char* c = name; *c; ++c) *c = upper(*c);
  std::putchar('\n');
  const RegisterName* r = find_register(name);
  if (r == nullptr) {
    std::puts("Invalid register!\n");
    return Input::OPEN;
  }
  set_register(*r, value);
  return Input::OPEN;
}

// The two address spaces the monitor reads and writes as the CPU does. A port access has
// every side effect of an IN or OUT (the TI-82/83 LCD data port moves its cursor, the TI-83
// link port takes a byte from the link); memory is seen through the paging in force, and a
// write that lands on ROM is dropped.
struct Space {
  const char* prompt;
  uint32_t mask;  // ports have 8 bits, addresses 16
  int (*read)(int);
  void (*write)(int, int);
};

constexpr Space kPorts{"\nPORT  : 0x", 0xFF, Z80_In, Z80_Out};
constexpr Space kMemory{"\nADDR  : 0x", 0xFFFF, Z80_RDMEM, Z80_WRMEM};

Input read_from(const Space& space) {
  uint32_t where;
  const Answer a = ask_number(space.prompt, &where);
  if (a != Answer::NUMBER) return after(a);
  std::printf("VALUE : 0x%02X\n\n", space.read(static_cast<int>(where & space.mask)) & 0xFF);
  return Input::OPEN;
}

Input write_to(const Space& space) {
  uint32_t where, value;
  Answer a = ask_number(space.prompt, &where);
  if (a == Answer::NUMBER) a = ask_number("VALUE : 0x", &value);
  if (a != Answer::NUMBER) return after(a);
  std::putchar('\n');
  space.write(static_cast<int>(where & space.mask), static_cast<int>(value & 0xFF));
  return Input::OPEN;
}

Input read_port() { return read_from(kPorts); }
Input write_port() { return write_to(kPorts); }
Input read_memory() { return read_from(kMemory); }
Input write_memory() { return write_to(kMemory); }

Input resume() { return Input::OPEN; }

// The program ends only when the image is really on disk; otherwise the monitor stays, so
// the running calculator is not lost.
Input save_and_end() {
  SetVideoMode(MODE_TEXT);
  clrscr();
  errno = 0;
  if (host->save()) {
    std::printf("RAM image saved to: %s\n", host->image_name);
    return Input::END_PROGRAM;
  }
  const int reason = errno;
  std::printf("RAM image not saved: could not write %s: %s\n\n", host->image_name,
              reason != 0 ? std::strerror(reason) : "the write failed");
  return Input::OPEN;
}

Input end_without_saving() {
  SetVideoMode(MODE_TEXT);
  clrscr();
  std::puts("RAM image not saved");
  return Input::END_PROGRAM;
}

struct Command {
  char letter;  // upper case
  Input (*run)();
};

constexpr Command kCommands[] = {
    {'?', list_commands}, {'C', clear_and_dump}, {'D', dump},          {'E', edit_register},
    {'I', read_port},     {'O', write_port},     {'Q', resume},        {'R', read_memory},
    {'S', save_and_end},  {'W', write_memory},   {'X', end_without_saving},
};

Input run_command(char letter) {
  for (const Command& c : kCommands)
    if (c.letter == letter) return c.run();
  std::puts("\nInvalid command!\n");
  return Input::OPEN;
}

}  // namespace

std::optional<int> TICalcDebug(const MonitorHost& h) {
  host = &h;
  char command[WORD_BYTES] = " ";
  SetVideoMode(MODE_TEXT);
  clrscr();
  Z80_RegisterDump();
  std::putchar('\n');

  while (upper(command[0]) != 'Q') {
    std::fputs(": ", stdout);
    if (!console_read_word(command, sizeof command)) {
      std::putchar('\n');
      break;
    }
    command[0] = upper(command[0]);
    const Input next = run_command(command[0]);
    if (next == Input::END_PROGRAM) return 0;
    if (next == Input::ENDED) {
      std::putchar('\n');
      break;
    }
  }

  // The display restarts blank and light; the picture fades in again over the next refreshes.
  InitDisplay();
  return std::nullopt;
}
