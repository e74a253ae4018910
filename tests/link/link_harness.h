// link_harness.h: what the link tests share: output capture, a forked child for the paths
// that end the program, a pseudo-terminal as the far end of a serial line, and the link
// state put back to power-on.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/cables.h"
#include "machine/hardware.h"
#include "machine/link.h"

// Everything written to file descriptor fd (1 or 2) while body runs.
template <typename Body>
std::string capture_fd(int fd, Body body) {
  std::fflush(nullptr);
  FILE* tmp = std::tmpfile();
  if (!tmp) std::abort();
  const int saved = dup(fd);
  dup2(fileno(tmp), fd);
  body();
  std::fflush(nullptr);
  dup2(saved, fd);
  close(saved);
  std::string text;
  std::rewind(tmp);
  for (int c; (c = std::fgetc(tmp)) != EOF;) text += static_cast<char>(c);
  std::fclose(tmp);
  return text;
}

struct ChildRun {
  int status;       // exit status, or -1 if the child did not exit
  std::string out;  // what it printed on standard output
};

// Runs body in a child process; a body that returns exits with status 0.
template <typename Body>
ChildRun run_in_child(Body body) {
  int pipefd[2];
  if (pipe(pipefd) != 0) std::abort();
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipefd[0]);
    dup2(pipefd[1], STDOUT_FILENO);
    body();
    std::exit(0);
  }
  close(pipefd[1]);
  ChildRun run{-1, {}};
  char buf[256];
  for (ssize_t n; (n = read(pipefd[0], buf, sizeof buf)) > 0;) run.out.append(buf, n);
  close(pipefd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

inline void reset_link_state(uint8_t calc) {
  CALC = calc;
  LinkReg = 0;
  link_reset_adapter();
  link_attach(nullptr);
  Sector1_Page = 0;
}

// A pseudo-terminal: the test holds the master side, the emulator opens the slave by name.
// A second descriptor on the slave lets the test see how many bytes wait there for the
// emulator, since bytes written to the master reach the slave a moment later.
struct Pty {
  int master = -1;
  int slave_probe = -1;
  std::string slave;

  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) std::abort();
    slave = ptsname(master);
    slave_probe = open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave_probe < 0) std::abort();
    fcntl(master, F_SETFL, O_NONBLOCK);
  }
  ~Pty() {
    close(slave_probe);
    close(master);
  }

  // The far end sends: returns once the bytes wait on the slave side (false after 2 s).
  bool send(const std::vector<uint8_t>& bytes) {
    if (write(master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      return false;
    return wait_pending(static_cast<int>(bytes.size()));
  }

  bool wait_pending(int count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int n = 0;
    while (ioctl(slave_probe, FIONREAD, &n) == 0 && n < count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return n >= count;
  }

  // What has reached the far end: waits up to wait_ms for a first byte, then takes what
  // follows without a pause.
  std::vector<uint8_t> read_some(int wait_ms) {
    std::vector<uint8_t> got;
    pollfd p{master, POLLIN, 0};
    for (int timeout = wait_ms; poll(&p, 1, timeout) == 1; timeout = 0) {
      uint8_t buf[256];
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      got.insert(got.end(), buf, buf + n);
    }
    return got;
  }

  // The bytes the far end receives until `expected` have come (2 s at most), and any that
  // follow within 20 ms, so that a byte too many shows.
  std::vector<uint8_t> received(size_t expected) {
    std::vector<uint8_t> got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (got.size() < expected && std::chrono::steady_clock::now() < deadline) {
      const std::vector<uint8_t> part = read_some(10);
      got.insert(got.end(), part.begin(), part.end());
    }
    for (std::vector<uint8_t> part; !(part = read_some(20)).empty();)
      got.insert(got.end(), part.begin(), part.end());
    return got;
  }
};

// Points ZELKORA_COM<digit> at the pty and selects mode G with a link adapter on it.
inline std::unique_ptr<AdapterCable> attach_adapter(const Pty& pty, char digit) {
  const std::string var = std::string("ZELKORA_COM") + digit;
  setenv(var.c_str(), pty.slave.c_str(), 1);
  SetLink('g', digit);
  auto cable = std::make_unique<AdapterCable>(digit - '1');
  link_attach(cable.get());
  return cable;
}
