// monitor.cpp: the text monitor. The calculator stands still while it runs: it is called from
// the periodic service between two bursts of instructions, and the CPU continues from the
// register record, with every change made here, when it returns.
#include "debugger/monitor.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/z80.h"
#include "debugger/debugger.h"
#include "debugger/format.h"
#include "debugger/registers.h"
#include "display/display.h"
#include "host/console.h"
#include "machine/hardware.h"

using debugger::the_debugger;

namespace {

constexpr size_t WORD_BYTES = 256;  // a typed word: 255 characters and the terminator

// After a command: read the next one, leave the monitor for the calculator to run (Q, G, T,
// N, P), the console's input has ended, or the program is to end.
enum class Input { OPEN, LEAVE, ENDED, END_PROGRAM };

const MonitorHost* host;  // for the running monitor

// A command refused for what was typed for it: the rest of its line is no command (in
// `w qq x` the x is no order to quit), and is dropped once the command returns.
bool cancelled;

void invalid_number() {
  std::fputs("\nInvalid number!\n\n", stdout);
  cancelled = true;
}

// What came back for a prompt that asks for a number.
enum class Answer { NUMBER, INVALID, ENDED };

// --- reading the console --------------------------------------------------------------------

// ASCII letters only: a byte of another character set stays as it is.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Hexadecimal (C000, 0xC000, $C000, 0C000h); the value keeps its low 32 bits, of which every
// target uses 16 or 8.
bool parse_hex(const char* word, uint32_t* value) {
  const std::optional<uint32_t> v = debugger::parse_hex(word);
  if (v) *value = *v;
  return v.has_value();
}

Answer ask_number(const char* prompt, uint32_t* value) {
  console_prompt(prompt);
  char word[WORD_BYTES];
  if (!console_read_word(word, sizeof word)) return Answer::ENDED;
  if (console_word_was_cut() || !parse_hex(word, value)) {
    invalid_number();
    return Answer::INVALID;
  }
  return Answer::NUMBER;
}

// A command whose answer was not a number is dropped; the loop goes on with the next word.
Input after(Answer a) { return a == Answer::ENDED ? Input::ENDED : Input::OPEN; }

// --- the commands ---------------------------------------------------------------------------

Input list_commands() {
  std::puts(
      "\nCommands: [B,C,D,E,F,G,I,K,L,M,N,O,P,Q,R,S,T,U,W,X,Y]\n"
      "  ?                        this list\n"
      "  B [r|w|i|o] addr [page]  breakpoint: exec; r/w read, write; i/o port in, out\n"
      "  B                        list the breakpoints\n"
      "  C                        clear the terminal, then show the registers\n"
      "  D                        show the registers, the stack and the code at PC\n"
      "  E reg value              set a register: AF, A, AF', A', IXH, ... (not I, R)\n"
      "  F addr count value       fill count bytes from addr (none into ROM)\n"
      "  G [addr]                 resume the calculator; with addr, until PC is there\n"
      "  I port                   read a port, with every side effect of IN\n"
      "  K n                      remove breakpoint n\n"
      "  L file                   load symbols: pasmo's file, or name = value lines\n"
      "  M [addr] [count]         dump count (80h) bytes from addr (on from the last)\n"
      "  N                        step over: a CALL, RST or block loop runs to its end\n"
      "  O port value             write a port, with every side effect of OUT\n"
      "  P                        run until the routine now running returns\n"
      "  Q                        resume the calculator\n"
      "  R addr                   read a byte of memory\n"
      "  S                        save the RAM image and quit\n"
      "  T [n]                    execute n (1) instructions, each with the registers\n"
      "  U [addr] [count]         disassemble count (10h) instructions from addr (PC)\n"
      "  W addr value             write a byte of memory (none into ROM)\n"
      "  X                        quit without saving\n"
      "  Y [file]                 trace every instruction into file; Y alone ends it\n"
      "Only a command's first letter counts. Words in [ ] are optional and are taken\n"
      "from the command's own line only. A page (romN or ramN, N hexadecimal) limits a\n"
      "breakpoint to the times that page is at addr (for a port: where the code runs).\n"
      "Numbers are hexadecimal: C000, 0xC000, $C000 or 0C000h. An addr may also be a\n"
      "symbol's name; a word that is both (add, c0de) is the symbol, and $add or 0addh\n"
      "the number.\n");
  return Input::OPEN;
}

uint8_t read_cpu(uint16_t address) { return static_cast<uint8_t>(Z80_RDMEM(address)); }

// The register dump, then the instruction at PC marked.
void dump_registers() {
  Z80_RegisterDump();
  const debugger::Instruction at_pc = disassemble(read_cpu, R.PC.W, &the_debugger().symbols());
  std::puts(debugger::listing_line(at_pc, true).c_str());
}

Input clear_and_dump() {
  clrscr();
  dump_registers();
  std::putchar('\n');
  return Input::OPEN;
}

Input dump() {
  std::putchar('\n');
  dump_registers();
  std::putchar('\n');
  return Input::OPEN;
}

Input edit_register() {
  char name[WORD_BYTES];
  console_prompt("\nREG   : ");
  if (!console_read_word(name, sizeof name)) return Input::ENDED;
  uint32_t value;
  const Answer a = ask_number("VALUE : 0x", &value);
  if (a != Answer::NUMBER) return after(a);
  for (char* c = name; *c; ++c) *c = upper(*c);
  std::putchar('\n');
  // I, R, the interrupt flip-flops and the interrupt mode cannot be set from here.
  const debugger::RegisterName* r = debugger::find_register(name);
  if (r == nullptr || r->kind == debugger::RegisterName::CONTROL) {
    std::puts("Invalid register!\n");
    return Input::OPEN;
  }
  debugger::set_register(R, *r, value);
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

Input resume() {
  the_debugger().resume();
  return Input::LEAVE;
}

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

// --- the debugger's commands ----------------------------------------------------------------
// Their required answers are asked for with a prompt, as those of the commands above; their
// optional ones (U, M, B, G, T, Y) are taken only from the rest of the command's line, so a
// command alone on its line takes its defaults and the next line is the next command.

constexpr uint32_t LIST_INSTRUCTIONS = 0x10;  // U without a count
constexpr uint32_t DUMP_BYTES = 0x80;         // M without a count

uint16_t next_dump;  // where M without an address goes on

void complain(const std::string& what) {
  std::printf("\n%s!\n\n", what.c_str());
  cancelled = true;
}

// A word as typed, and whether its buffer cut it.
struct Word {
  std::string text;
  bool cut;
};

std::optional<Word> read_word() {
  char word[WORD_BYTES];
  if (!console_read_word(word, sizeof word)) return std::nullopt;
  return Word{word, console_word_was_cut()};
}

// An optional answer: the next word, when it is on the command's own line.
std::optional<Word> word_on_line() {
  if (!console_word_follows()) return std::nullopt;
  return read_word();
}

std::optional<Word> ask_word(const char* prompt) {
  console_prompt(prompt);
  return read_word();
}

// An address: the name of a symbol L has loaded, or a hexadecimal number.
bool parse_address(const Word& w, uint16_t* address) {
  const debugger::AddressWord a =
      w.cut ? debugger::AddressWord{std::nullopt, debugger::AddressWord::NOT_A_NUMBER, ""}
            : debugger::read_address(w.text, the_debugger().symbols());
  switch (a.error) {
    case debugger::AddressWord::NONE: *address = *a.value; return true;
    case debugger::AddressWord::NOT_A_NUMBER: invalid_number(); break;
    case debugger::AddressWord::NO_SYMBOLS:
      complain("Invalid address: " + w.text + " is no number, and no symbols are loaded (L file)");
      break;
    case debugger::AddressWord::NO_SUCH_NAME: complain("Invalid address: " + a.message); break;
  }
  return false;
}

// A count of instructions, bytes or steps: 1 to FFFF.
bool parse_count(const Word& w, uint32_t* count) {
  if (w.cut || !parse_hex(w.text.c_str(), count)) {
    invalid_number();
    return false;
  }
  if (*count == 0 || *count > 0xFFFF) {
    complain("Invalid count: " + w.text + " (1 to FFFF)");
    return false;
  }
  return true;
}

// The optional [addr] [count] of U and M.
bool address_and_count(uint16_t* address, uint32_t* count) {
  std::optional<Word> w = word_on_line();
  if (!w) return true;
  if (!parse_address(*w, address)) return false;
  w = word_on_line();
  return !w || parse_count(*w, count);
}

void print_lines(const std::vector<std::string>& lines) {
  std::putchar('\n');
  for (const std::string& line : lines) std::puts(line.c_str());
  std::putchar('\n');
}

Input list_code() {
  uint16_t address = R.PC.W;
  uint32_t count = LIST_INSTRUCTIONS;
  if (!address_and_count(&address, &count)) return Input::OPEN;
  print_lines(debugger::listing(read_cpu, address, static_cast<int>(count), R.PC.W,
                                &the_debugger().symbols())
                  .lines);
  return Input::OPEN;
}

Input dump_memory() {
  uint16_t address = next_dump;
  uint32_t count = DUMP_BYTES;
  if (!address_and_count(&address, &count)) return Input::OPEN;
  print_lines(debugger::memory_dump(read_cpu, address, count));
  next_dump = static_cast<uint16_t>(address + count);
  return Input::OPEN;
}

// Each byte is written as W writes it: through the paging in force, nothing into ROM.
Input fill_memory() {
  std::optional<Word> w = ask_word("\nADDR  : 0x");
  if (!w) return Input::ENDED;
  uint16_t address;
  if (!parse_address(*w, &address)) return Input::OPEN;
  if (!(w = ask_word("COUNT : 0x"))) return Input::ENDED;
  uint32_t count;
  if (!parse_count(*w, &count)) return Input::OPEN;
  uint32_t value;
  const Answer a = ask_number("VALUE : 0x", &value);
  if (a != Answer::NUMBER) return after(a);
  std::putchar('\n');
  for (uint32_t i = 0; i < count; ++i)
    Z80_WRMEM(static_cast<uint16_t>(address + i), static_cast<int>(value & 0xFF));
  return Input::OPEN;
}

void print_breakpoint(const debugger::Breakpoint& b, const char* after) {
  std::printf("Break %X: %s%s\n", static_cast<unsigned>(b.number),
              describe(b, the_debugger().symbols()).c_str(), after);
}

// A breakpoint the panes disabled is listed as such; it stops nothing until enabled again.
Input list_breakpoints() {
  const auto& list = the_debugger().breakpoints();
  std::putchar('\n');
  if (list.empty()) std::puts("No breakpoints");
  for (const debugger::Breakpoint& b : list) print_breakpoint(b, b.enabled ? "" : " (disabled)");
  std::putchar('\n');
  return Input::OPEN;
}

// B, B addr [page], B r|w|i|o addr [page]: everything on the command's line.
Input set_breakpoint() {
  std::optional<Word> w = word_on_line();
  if (!w) return list_breakpoints();
  using debugger::Access;
  Access access = Access::EXEC;
  if (w->text.size() == 1) {
    switch (upper(w->text[0])) {
      case 'R': access = Access::READ; break;
      case 'W': access = Access::WRITE; break;
      case 'I': access = Access::IN; break;
      case 'O': access = Access::OUT; break;
      default: break;
    }
  }
  if (access != Access::EXEC) {
    const std::string kind = w->text;
    if (!(w = word_on_line())) {
      complain("Invalid breakpoint: B " + kind + " needs an address or port on its line");
      return Input::OPEN;
    }
  }
  uint16_t address;
  if (!parse_address(*w, &address)) return Input::OPEN;
  const bool port = access == Access::IN || access == Access::OUT;
  if (port) address &= 0xFF;
  std::optional<debugger::Page> page;
  if (std::optional<Word> p = word_on_line()) {
    if (!p->cut) page = debugger::parse_page(p->text);
    if (!page) {
      complain("Invalid page: " + p->text + " (romN or ramN, N hexadecimal)");
      return Input::OPEN;
    }
    const auto wrong = debugger::page_error(*page, port ? std::nullopt : std::optional(address));
    if (wrong) {
      complain("Invalid page: " + *wrong);
      return Input::OPEN;
    }
  }
  const auto added = the_debugger().add(access, address, page);
  std::putchar('\n');
  print_breakpoint(added.breakpoint, added.existed ? " (already set)" : "");
  std::putchar('\n');
  return Input::OPEN;
}

Input remove_breakpoint() {
  uint32_t number;
  const Answer a = ask_number("\nBREAK : 0x", &number);
  if (a != Answer::NUMBER) return after(a);
  if (number > 0xFFFF || !the_debugger().remove(static_cast<int>(number))) {
    std::printf("\nNo break %X!\n\n", static_cast<unsigned>(number));
    return Input::OPEN;
  }
  std::printf("\nBreak %X removed\n\n", static_cast<unsigned>(number));
  return Input::OPEN;
}

Input load_symbols() {
  const std::optional<Word> w = ask_word("\nFILE  : ");
  if (!w) return Input::ENDED;
  if (w->cut) {
    complain("File name too long");
    return Input::OPEN;
  }
  debugger::SymbolTable& symbols = the_debugger().symbols();
  if (const std::optional<std::string> error = symbols.load_file(w->text)) {
    std::printf("\n%s\n\n", error->c_str());
    return Input::OPEN;
  }
  std::printf("\nSymbols: %zu from %s\n\n", symbols.size(), w->text.c_str());
  return Input::OPEN;
}

Input trace() {
  debugger::Debugger& d = the_debugger();
  const std::optional<Word> w = word_on_line();
  if (!w) {
    if (d.tracing()) {
      std::printf("\nTrace ended: %s\n\n", d.stop_trace().c_str());
    } else {
      std::puts("\nNo trace is running (Y file starts one)\n");
    }
    return Input::OPEN;
  }
  if (w->cut) {
    complain("File name too long");
    return Input::OPEN;
  }
  const debugger::Debugger::TraceStart started = d.start_trace(w->text);
  if (started.error) {
    std::printf("\nTrace not started: %s\n\n", started.error->c_str());
    return Input::OPEN;
  }
  if (started.ended) std::printf("\nTrace ended: %s\n", started.ended->c_str());
  std::printf("\nTracing into %s\n\n", w->text.c_str());
  return Input::OPEN;
}

// T, N, P and G leave the monitor; the main loop runs the calculator and opens the monitor
// again at the stop.
Input step() {
  uint32_t count = 1;
  if (std::optional<Word> w = word_on_line())
    if (!parse_count(*w, &count)) return Input::OPEN;
  std::putchar('\n');
  the_debugger().step(count);
  return Input::LEAVE;
}

Input step_over() {
  std::putchar('\n');
  the_debugger().step_over();
  return Input::LEAVE;
}

Input run_to_return() {
  std::putchar('\n');
  the_debugger().run_to_return();
  return Input::LEAVE;
}

Input go() {
  std::optional<Word> w = word_on_line();
  uint16_t address = 0;
  if (w && !parse_address(*w, &address)) return Input::OPEN;
  std::putchar('\n');
  if (w) {
    the_debugger().go_until(address);
  } else {
    the_debugger().resume();
  }
  return Input::LEAVE;
}

// What the monitor says when it opens at a stop; after T and N the lines of the steps said it.
void report_stop() {
  const debugger::Debugger& d = the_debugger();
  if (d.stop().kind == debugger::Stop::STEPPED) {
    std::putchar('\n');
    return;
  }
  std::puts(d.stop_text().c_str());
  dump_registers();
  std::putchar('\n');
}

// What the runs the monitor asked for show on the way.
class MonitorFace : public debugger::Face {
 public:
  void stepped(const debugger::Instruction& ins) override {
    std::printf("%s\n        %s\n", debugger::listing_line(ins, false).c_str(),
                debugger::register_line(R).c_str());
  }
  void interrupted(const std::string& line) override { std::printf("  ----  %s\n", line.c_str()); }
  void trace_stopped(const std::string& why) override {
    std::printf("\nTrace stopped: %s\n", why.c_str());
  }
};

MonitorFace face;

struct Command {
  char letter;  // upper case
  Input (*run)();
};

// clang-format off
constexpr Command kCommands[] = {
    {'?', list_commands},  {'B', set_breakpoint}, {'C', clear_and_dump},    {'D', dump},
    {'E', edit_register},  {'F', fill_memory},    {'G', go},                {'I', read_port},
    {'K', remove_breakpoint}, {'L', load_symbols}, {'M', dump_memory},      {'N', step_over},
    {'O', write_port},     {'P', run_to_return},  {'Q', resume},            {'R', read_memory},
    {'S', save_and_end},   {'T', step},           {'U', list_code},         {'W', write_memory},
    {'X', end_without_saving}, {'Y', trace},
};
// clang-format on

Input run_command(char letter) {
  for (const Command& c : kCommands)
    if (c.letter == letter) return c.run();
  std::puts("\nInvalid command!\n");
  return Input::OPEN;
}

// Commands until one leaves or the input ends (which resumes as Q does).
std::optional<int> read_commands() {
  char command[WORD_BYTES];
  for (;;) {
    console_prompt(": ");
    if (!console_read_word(command, sizeof command)) {
      std::putchar('\n');
      the_debugger().resume();
      break;
    }
    cancelled = false;
    const Input next = run_command(upper(command[0]));
    if (cancelled) {
      char rest[WORD_BYTES];
      while (console_word_follows() && console_read_word(rest, sizeof rest)) {}
    }
    if (next == Input::END_PROGRAM) return 0;
    if (next == Input::LEAVE) break;
    if (next == Input::ENDED) {
      std::putchar('\n');
      the_debugger().resume();
      break;
    }
  }
  the_debugger().left_stop(&face);
  // The display restarts blank and light; the picture fades in again over the next refreshes.
  InitDisplay();
  return std::nullopt;
}

// Tab in the terminal completes the loaded symbols' names.
void complete_symbols() {
  console_complete_with([](std::string_view prefix) {
    std::vector<std::string> names;
    for (std::string_view n : the_debugger().symbols().names_starting(prefix))
      names.emplace_back(n);
    return names;
  });
}

}  // namespace

std::optional<int> TICalcDebug(const MonitorHost& h) {
  host = &h;
  complete_symbols();
  SetVideoMode(MODE_TEXT);
  clrscr();
  dump_registers();
  std::putchar('\n');
  return read_commands();
}

std::optional<int> TICalcDebugAtStop(const MonitorHost& h) {
  host = &h;
  complete_symbols();
  SetVideoMode(MODE_TEXT);
  report_stop();
  return read_commands();
}
