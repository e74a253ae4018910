// bench_script: how fast a scripted run goes, in emulated seconds per host second.
//
// The real program runs a script headless on Zelkora's TI-83 firmware, as a build machine
// would: idle (ten minutes of the calculator waiting for a key in HALT) and busy (a minute of
// the firmware counting primes, the Z80 never resting). Each is run several times; the median
// of the wall-clock times is reported, with the host CPU the program used. The target is 300
// emulated seconds per host second.
//
//   bench_script [runs (default 5)]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/clock.h"

namespace {

constexpr double TARGET = 300;

struct Workload {
  const char* name;
  const char* script;
  double emulated_seconds;  // what the script's waits and presses add up to
};

// The firmware starts within the first second; type 1000000 is seven presses of 100 ms, PRGM
// another; the primes up to a million then take the calculator minutes.
const Workload kWorkloads[] = {
    {"idle (HALT)", "wait 600s\n", 600},
    {"busy (primes)", "wait 1s\ntype 1000000\npress PRGM\nwait 60s\n", 61.8},
};

struct Sample {
  double wall, cpu;
};

// One run of the program with the script on standard input; false when it did not end well.
bool run(const char* script, Sample* s) {
  int in[2];
  if (pipe(in) != 0) return false;
  const double start = clock_seconds(CLOCK_MONOTONIC);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    close(in[0]);
    close(in[1]);
    const std::string rom = std::string(ZELKORA_FIRMWARE_DIR) + "/ti83.rom";
    execl(ZELKORA_BINARY, ZELKORA_BINARY, "83", "-rom", rom.c_str(), "-script", "-",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  const std::string text = script;
  const bool written = write(in[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(in[1]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  s->wall = clock_seconds(CLOCK_MONOTONIC) - start;
  s->cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  return written && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  if (runs < 1) {
    std::fprintf(stderr, "usage: bench_script [runs]\n");
    return 2;
  }
  std::printf("bench_script: scripted runs of the TI-83 firmware, median of %d\n", runs);
  std::printf("%-14s %12s %10s %10s %22s\n", "workload", "emulated s", "wall s", "CPU s",
              "emulated s per host s");
  for (const Workload& w : kWorkloads) {
    std::vector<double> wall, cpu;
    for (int i = 0; i < runs; ++i) {
      Sample s;
      if (!run(w.script, &s)) {
        std::fprintf(stderr, "%s: the scripted run failed\n", w.name);
        return 1;
      }
      wall.push_back(s.wall);
      cpu.push_back(s.cpu);
    }
    const double rate = w.emulated_seconds / median(wall);
    std::printf("%-14s %12.1f %10.3f %10.3f %17.0f x %s\n", w.name, w.emulated_seconds,
                median(wall), median(cpu), rate,
                rate >= TARGET ? "(target 300 x met)" : "(below the 300 x target)");
  }
  return 0;
}
