// main.cpp: the zelkora program.
#include "core/z80.h"
#include "shell/zelkora.h"

int main(int argc, char** argv) {
  StartUp(argc, argv);
  return static_cast<int>(Z80());
}
