// script.h: the script of a headless run, from its text to commands.
//
// Offers parse_script (the lines of a script as commands for one model, or every line that is
// not a command with its number) and parse_duration (500ms, 1.5s, 60p as interrupt periods).
// Calls the keypad's names (machine/keypad.h); nothing runs here, the runner does that.
//
// One command per line; a "#" that begins a word begins a comment. Command words are taken
// in any case, key names too.
//
//   press KEY        down for 50 ms, then up for 50 ms      hold KEY, release KEY
//   type TEXT        a press for each character              wait DURATION
//   send FILE        get NAME FILE        receive FILE       screenshot FILE (.png or .bmp)
//   lcd              expect-lcd FILE (.png, else text)       save, load, quit [STATUS]
//
// Emulated time counts in interrupt periods of 1/120 s (50,000 T-states at 6 MHz). A duration
// that is not a whole number of periods is rounded up to the next one, so a wait is never
// shorter than asked: 1ms is one period, 10ms two, 500ms sixty.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "view/result.h"

constexpr int PERIODS_PER_SECOND = 120;
constexpr uint64_t TAP_PERIODS = 6;  // a press: 50 ms down, then 50 ms up

enum class Op {
  Press,
  Hold,
  Release,
  Type,
  Wait,
  Send,
  Get,
  Receive,
  Screenshot,
  Lcd,
  ExpectLcd,
  Save,
  Load,
  Quit
};

struct Command {
  int line = 0;
  Op op = Op::Lcd;
  std::vector<int> keys;  // PC key codes: one for press, hold and release, one per tap for type
  uint64_t periods = 0;   // wait
  int status = 0;         // quit
  std::string name;       // get: the calculator's variable
  std::string file;       // send, get, receive, screenshot, expect-lcd: as the script writes it
};

struct Script {
  std::string name;  // for messages: the file as given, or "stdin"
  std::string dir;   // the directory the script's file names are taken from ("" the current one)
  std::vector<Command> commands;
};

// The commands of `text` for the model `calc`. On mistakes, one line per mistake:
// "<name>:<line>: <what is wrong and what would be right>".
Result<Script> parse_script(std::string_view text, uint8_t calc, const std::string& name,
                            const std::string& dir);

// "500ms", "1.5s" (up to six decimals) or "60p" as periods, rounded up.
Result<uint64_t> parse_duration(std::string_view word);

// The key names of the model, separated by spaces: for messages and the README.
std::string key_names(uint8_t calc);

// The word that starts the command in a script ("expect-lcd"), for messages.
const char* command_word(Op op);
