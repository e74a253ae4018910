// bench_transfer: how fast a file goes to the calculator and back, through the whole stack:
// libticalcs2 and our cable, the byte channel, a pseudo-terminal, the zelkora binary's link
// port in mode G and Zelkora's own firmware, which takes every bit with the two-line handshake.
//
// For the TI-83 and TI-86, at -speed 100 (a real calculator's speed) and -speed 0 (as fast as
// the PC allows): a program of 16 KB of data is sent, then fetched back by name; each is timed
// from the call to its return, and the median of the runs is reported in bytes per second of
// variable data.
//
//   bench_transfer [runs (default 3)]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/lib/tempdir.h"
#include "tests/transfer/harness.h"
#include "tests/transfer/vars.h"
#include "transfer/link.h"

namespace {

using clock_type = std::chrono::steady_clock;
constexpr size_t kBytes = 16384;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

struct Rates {
  std::vector<double> send, get;
  bool ok = true;
};

void run_once(int model, int speed, Rates& r) {
  TempDir dir;
  transfer::ByteChannel channel;
  harness::PtyCable pty(channel);
  const std::string rom =
      std::string(ZELKORA_FIRMWARE_DIR) + "/ti" + std::to_string(model) + ".rom";
  harness::Emulator emulator(ZELKORA_BINARY, model, rom, dir.path.string(), pty.slave(), speed);
  std::string error;
  auto link = transfer::Link::open(model, channel, error);
  if (!link || !emulator.wait_for_device(pty.slave(), std::chrono::seconds(5))) {
    std::fprintf(stderr, "bench_transfer: no calculator: %s\n", error.c_str());
    r.ok = false;
    return;
  }
  if (!link->ping().ok) {
    std::fprintf(stderr, "bench_transfer: the calculator does not answer\n");
    r.ok = false;
    return;
  }
  const std::string file = dir / ("big" + vars::suffix(model, 'p'));
  const uint8_t program = model == 83 ? 0x05 : 0x12;
  harness::var_file(model, {{"BIG", program, vars::program(kBytes)}}, file);

  auto t0 = clock_type::now();
  const auto sent = link->send(file);
  const double send_s = std::chrono::duration<double>(clock_type::now() - t0).count();
  t0 = clock_type::now();
  const auto got = link->get("BIG", dir.path.string());
  const double get_s = std::chrono::duration<double>(clock_type::now() - t0).count();
  if (!sent.ok || !got.ok) {
    std::fprintf(stderr, "bench_transfer: %s / %s\n", sent.message.c_str(), got.message.c_str());
    r.ok = false;
    return;
  }
  r.send.push_back(kBytes / send_s);
  r.get.push_back(kBytes / get_s);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  if (runs < 1) {
    std::fprintf(stderr, "usage: bench_transfer [runs]\n");
    return 2;
  }
  std::printf("bench_transfer: a 16 KB program to the calculator and back, median of %d runs\n",
              runs);
  std::printf("%-6s %-7s %16s %16s\n", "model", "speed", "send bytes/s", "get bytes/s");
  bool ok = true;
  for (int model : {83, 86})
    for (int speed : {100, 0}) {
      Rates r;
      for (int i = 0; i < runs && r.ok; ++i) run_once(model, speed, r);
      ok = ok && r.ok;
      std::printf("TI-%-3d %-7d %16.0f %16.0f\n", model, speed, median(r.send), median(r.get));
    }
  return ok ? 0 : 1;
}
