// console.h: the text console, the terminal the program was started from.
//
// Offers clrscr (clears the terminal only when standard output is one) and a reader of
// whitespace-separated words from standard input.
#pragma once

#include <cstddef>

void clrscr();

// Reads the next word into buf (at most size - 1 characters; the rest of an over-long word
// is skipped). Returns false at the end of the input.
bool console_read_word(char* buf, size_t size);
