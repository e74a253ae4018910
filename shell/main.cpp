// main.cpp: the zelkora program.
#include "host/files.h"
#include "shell/app.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  host_open_standard_descriptors();  // before the RAM image's lock can take one of their numbers
  if (std::optional<int> ended = StartUp(argc, argv)) return *ended;
  return RunCalculator();
}
