// console.cpp: the terminal the program was started from. Placeholder until the monitor lands.
#include "host/console.h"

#include <cstdio>
#include <unistd.h>

void clrscr() {
  if (isatty(STDOUT_FILENO)) std::fputs("\x1b[H\x1b[2J", stdout);
}

bool console_read_word(char* buf, size_t size) {
  (void)buf;
  (void)size;
  return false;
}
