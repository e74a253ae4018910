// exec.h: the child's last step when a test runs a real program of the build: exec_program,
// and exec_zelkora for ZELKORA_BINARY (the build's path of zelkora, defined by the test's CMake
// target), with the arguments given.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

[[noreturn]] inline void exec_program(const char* path, const std::vector<std::string>& args) {
  std::vector<char*> argv = {const_cast<char*>(path)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(path, argv.data());
  _exit(127);
}

#ifdef ZELKORA_BINARY
[[noreturn]] inline void exec_zelkora(const std::vector<std::string>& args) {
  exec_program(ZELKORA_BINARY, args);
}
#endif
