// console_io.h: the console (standard input and output) redirected to files in a scratch
// directory, for the transcript tests.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/lib/tempdir.h"

// The console input becomes the given text, read from a file.
inline void feed_stdin(const TempDir& dir, const std::string& text) {
  const std::string name = dir / "input";
  write_text(name, text);
  if (std::freopen(name.c_str(), "r", stdin) == nullptr) std::abort();
}

// Runs body with standard output going to a file and returns what it printed.
template <typename Body>
std::string capture_stdout(const TempDir& dir, Body body) {
  const std::string name = dir / "output";
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (saved < 0 || fd < 0) std::abort();
  dup2(fd, STDOUT_FILENO);
  close(fd);
  body();
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  return read_text(name);
}
