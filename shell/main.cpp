// main.cpp: the zelkora program.
#include "shell/zelkora.h"

int main(int argc, char** argv) {
  if (std::optional<int> ended = StartUp(argc, argv)) return *ended;
  return RunCalculator();
}
