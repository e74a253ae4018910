// console.cpp: the terminal the program was started from, through standard input and output.
#include "host/console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

static bool word_cut;
static int word_end = EOF;  // the character that ended the last word read

void clrscr() {
  if (isatty(STDOUT_FILENO)) std::fputs("\x1b[H\x1b[2J", stdout);
}

int console_columns() {
  winsize size{};
  if (!isatty(STDOUT_FILENO) || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

static bool is_separator(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool console_read_word(char* buf, size_t size) {
  std::fflush(stdout);
  word_cut = false;
  int c = std::getchar();
  while (c != EOF && is_separator(c)) c = std::getchar();
  if (c == EOF) {
    std::clearerr(stdin);
    if (size > 0) buf[0] = '\0';
    return false;
  }
  size_t n = 0;
  for (; c != EOF && !is_separator(c); c = std::getchar()) {
    if (n + 1 < size) {
      buf[n++] = static_cast<char>(c);
    } else {
      word_cut = true;
    }
  }
  word_end = c;
  if (size > 0) buf[n] = '\0';
  return true;
}

bool console_word_was_cut() { return word_cut; }

// Blanks up to the next word or the line's end are read here; a line end is put back, so
// that asking twice gives the same answer.
bool console_word_follows() {
  if (word_end == '\n' || word_end == EOF) return false;
  int c = std::getchar();
  while (c != '\n' && c != EOF && is_separator(c)) c = std::getchar();
  if (c == EOF) {
    word_end = EOF;  // left for the next read to see
    return false;
  }
  std::ungetc(c, stdin);
  return c != '\n';
}
