// console.h: the text console, the terminal the program was started from.
//
// Offers clrscr (clears the terminal only when standard output is one), console_columns (its
// width), console_prompt and a reader of whitespace-separated words from standard input. The monitor asks and answers here
// while the window shows the frozen picture; its other text is printed with printf on
// standard output.
//
// When standard input and output are both a terminal (and TERM names one that can edit), the
// words come from lines read with libedit: the line can be edited (arrows, Home, End, Ctrl-A,
// Ctrl-E, Ctrl-W, ...) and earlier lines come back with Up and Down or Ctrl-R; ~/.editrc
// applies as in any libedit program. A prompt whose answer already waits on the line typed
// before is printed with that answer and a line end, so the terminal reads as if each answer
// had been typed at its prompt (": r 8000" shows "ADDR  : 0x8000", then the value). Tab
// completes the word before the cursor from the words a completer gives (the monitor's: the
// loaded symbols), and lists them when several fit. Otherwise
// (a pipe, a file, a test) the input is read character by character and the prompts are
// printed as they come, exactly as they always were.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

void clrscr();

// A prompt for the next word: printed at once when the input is not a terminal; on a
// terminal its last line is the line editor's prompt, and what comes before that is printed.
void console_prompt(const char* text);

// Reads the next word into buf (at most size - 1 characters; the rest of an over-long word
// is skipped). Words are separated by blanks, tabs and line ends, so the answers to a
// command may follow it on the same line. Standard output is flushed first, so a prompt
// printed without a line end is on the screen before the read waits. Returns false at the
// end of the input (also when a signal interrupts the wait for it); the end is then
// forgotten, so that a terminal on which Ctrl-D was typed can be read again the next time.
bool console_read_word(char* buf, size_t size);

// What Tab completes on a terminal: the words that may stand where `prefix` was begun.
using ConsoleCompleter = std::function<std::vector<std::string>(std::string_view prefix)>;
void console_complete_with(ConsoleCompleter completer);

// True when the last word read was longer than its buffer and was cut.
bool console_word_was_cut();

// True when another word follows the last word read on the same line; false when that word
// ended its line or the input. A command's optional answers are taken from its own line only.
bool console_word_follows();

// The width in columns of the terminal on standard output; 0 when standard output is no
// terminal.
int console_columns();
