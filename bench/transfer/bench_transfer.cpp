// bench_transfer: how fast a file goes to the calculator and back, on Zelkora's own firmware,
// which takes every bit with the two-line handshake, through the two ways of reaching it:
//
//   in-process  the program's own transfers (-send, -get): libticalcs2 on the link thread, the
//               byte channel, the link port in mode G with the in-process adapter
//   pty         libticalcs2 in this process, a pseudo-terminal, the program's serial link
//               adapter (-link G1), as a second program or a real cable reaches it
//
// For the TI-83 and TI-86, at -speed 100 (a real calculator's speed) and -speed 0 (as fast as
// the PC allows): a program of 16 KB of data is sent, then fetched back by name. In-process,
// each is timed from the line that ends the transfer before it to its own line (a small file
// is sent first, so that the calculator has answered); through the pty, from the call to its
// return. The two ways alternate run by run; the medians are in bytes per second of variable
// data.
//
//   bench_transfer [runs (default 3)]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/clock.h"
#include "tests/lib/tempdir.h"
#include "tests/shell/program.h"
#include "tests/transfer/harness.h"
#include "tests/transfer/vars.h"
#include "transfer/link.h"

namespace {

using clock_type = std::chrono::steady_clock;
constexpr size_t kBytes = 16384;

double seconds(clock_type::duration d) { return std::chrono::duration<double>(d).count(); }

struct Rates {
  std::vector<double> send, get;
  bool ok = true;
};

std::string rom(int model) {
  return std::string(ZELKORA_FIRMWARE_DIR) + "/ti" + std::to_string(model) + ".rom";
}

std::string big_file(int model, const TempDir& dir) {
  const std::string file = dir / ("big" + vars::suffix(model, 'p'));
  const uint8_t program = model == 83 ? 0x05 : 0x12;
  harness::var_file(model, {{"BIG", program, vars::program(kBytes)}}, file);
  return file;
}

// When each of the lines came on the program's standard error (30 s at most).
std::vector<clock_type::time_point> line_times(Program& p, const std::vector<std::string>& lines) {
  std::vector<clock_type::time_point> at;
  const auto until = clock_type::now() + std::chrono::seconds(30);
  while (at.size() < lines.size() && p.running() && clock_type::now() < until) {
    if (p.err().find(lines[at.size()]) != std::string::npos) {
      at.push_back(clock_type::now());
      continue;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return at;
}

void in_process(int model, int speed, Rates& r) {
  TempDir dir;
  big_file(model, dir);
  const std::string small = "small" + vars::suffix(model, 'p');
  harness::var_file(model,
                    {{"S", static_cast<uint8_t>(model == 83 ? 0x05 : 0x12), vars::program(10)}},
                    dir / small);
  const std::string big = "big" + vars::suffix(model, 'p');
  Program p(dir.path.string(),
            {std::to_string(model), "-rom", rom(model), "-speed", std::to_string(speed), "-send",
             small, "-send", big, "-get", "BIG"});
  const auto at = line_times(p, {"sent " + small, "sent " + big, "received BIG"});
  p.stop();
  if (at.size() != 3) {
    std::fprintf(stderr, "bench_transfer: in-process: %s\n", p.err().c_str());
    r.ok = false;
    return;
  }
  r.send.push_back(kBytes / seconds(at[1] - at[0]));
  r.get.push_back(kBytes / seconds(at[2] - at[1]));
}

void through_pty(int model, int speed, Rates& r) {
  TempDir dir;
  transfer::ByteChannel channel;
  harness::PtyCable pty(channel);
  harness::Emulator emulator(ZELKORA_BINARY, model, rom(model), dir.path.string(), pty.slave(),
                             speed);
  std::string error;
  auto link = transfer::Link::open(model, channel, error);
  if (!link || !emulator.wait_for_device(pty.slave(), std::chrono::seconds(5)) ||
      !link->ping().ok) {
    std::fprintf(stderr, "bench_transfer: pty: the calculator does not answer %s\n", error.c_str());
    r.ok = false;
    return;
  }
  const std::string file = big_file(model, dir);
  auto t0 = clock_type::now();
  const auto sent = link->send(file);
  const double send_s = seconds(clock_type::now() - t0);
  t0 = clock_type::now();
  const auto got = link->get("BIG", dir.path.string());
  const double get_s = seconds(clock_type::now() - t0);
  if (!sent.ok || !got.ok) {
    std::fprintf(stderr, "bench_transfer: pty: %s / %s\n", sent.message.c_str(),
                 got.message.c_str());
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
  std::printf("%-6s %-6s %-11s %14s %14s\n", "model", "speed", "path", "send bytes/s",
              "get bytes/s");
  bool ok = true;
  for (int model : {83, 86})
    for (int speed : {100, 0}) {
      Rates in, pty;
      for (int i = 0; i < runs && in.ok && pty.ok; ++i) {
        in_process(model, speed, in);
        through_pty(model, speed, pty);
      }
      ok = ok && in.ok && pty.ok;
      std::printf("TI-%-3d %-6d %-11s %14.0f %14.0f\n", model, speed, "in-process", median(in.send),
                  median(in.get));
      std::printf("TI-%-3d %-6d %-11s %14.0f %14.0f\n", model, speed, "pty", median(pty.send),
                  median(pty.get));
    }
  return ok ? 0 : 1;
}
