// console.h: the text console, the terminal the program was started from.
//
// Offers clrscr (clears the terminal only when standard output is one), console_columns (its
// width) and a reader of whitespace-separated words from standard input. The monitor asks and answers here while
// the window shows the frozen picture; its prompts are printed with printf on standard output.
#pragma once

#include <cstddef>

void clrscr();

// Reads the next word into buf (at most size - 1 characters; the rest of an over-long word
// is skipped). Words are separated by blanks, tabs and line ends, so the answers to a
// command may follow it on the same line. Standard output is flushed first, so a prompt
// printed without a line end is on the screen before the read waits. Returns false at the
// end of the input; the end is then forgotten, so that a terminal on which Ctrl-D was typed
// can be read again the next time.
bool console_read_word(char* buf, size_t size);

// True when the last word read was longer than its buffer and was cut.
bool console_word_was_cut();

// True when another word follows the last word read on the same line; false when that word
// ended its line or the input. A command's optional answers are taken from its own line only.
bool console_word_follows();

// The width in columns of the terminal on standard output; 0 when standard output is no
// terminal.
int console_columns();
