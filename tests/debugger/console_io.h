// console_io.h: a scratch directory and the redirection of the console (standard input and
// output) to files in it, for the transcript tests.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// A fresh directory under the system's temporary directory, removed with everything in it.
struct ScratchDir {
  std::filesystem::path path;
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zelkora-monitor-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
  }
  ~ScratchDir() { std::filesystem::remove_all(path); }
  std::string file(const char* name) const { return (path / name).string(); }
};

inline void write_file(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

inline std::string read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The console input becomes the given text, read from a file.
inline void feed_stdin(const ScratchDir& dir, const std::string& text) {
  const std::string name = dir.file("input");
  write_file(name, text);
  if (std::freopen(name.c_str(), "r", stdin) == nullptr) std::abort();
}

// Runs body with standard output going to a file and returns what it printed.
template <typename Body>
std::string capture_stdout(const ScratchDir& dir, Body body) {
  const std::string name = dir.file("output");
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
  return read_file(name);
}
