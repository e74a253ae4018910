// exec.h: the child's last step when a test runs the real zelkora program: ZELKORA_BINARY
// (the build's path of it, defined by the test's CMake target) with the arguments given.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

[[noreturn]] inline void exec_zelkora(const std::vector<std::string>& args) {
  std::vector<char*> argv = {const_cast<char*>(ZELKORA_BINARY)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(ZELKORA_BINARY, argv.data());
  _exit(127);
}
