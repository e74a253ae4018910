// run.h: a real program of the build (zelkora, zelkora-pack) run in a scratch directory, with
// its standard input fed from a string and its standard output and error kept apart.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/lib/exec.h"
#include "tests/lib/tempdir.h"

struct Ran {
  std::string out, err;
  int status = -1;  // the exit status; 128 + the signal when one ended it; -1 when it hung
};

struct RunOptions {
  std::string input;                        // standard input
  std::chrono::milliseconds term_after{0};  // send `signal` this long after the start (0: never)
  std::chrono::milliseconds limit{60'000};  // killed after this long: a hang
  bool stdout_closed = false;               // nobody reads standard output (out stays empty)
  int signal = SIGTERM;                     // what term_after sends
  std::string stdin_from{};                 // a file opened as standard input in place of `input`
  std::vector<int> closed{};                // standard descriptors the program starts without
};

// Runs the program at `path` with `args` in `dir`. No display is reachable (DISPLAY names
// none), so a run of zelkora that opened a window would say so on stderr.
inline Ran run_program(const char* path, const TempDir& dir, const std::vector<std::string>& args,
                       const RunOptions& o = {}) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {"", "pipe failed", -1};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    if (!o.stdin_from.empty()) {
      const int f = open(o.stdin_from.c_str(), O_RDONLY);
      if (f < 0) _exit(127);
      dup2(f, STDIN_FILENO);
      close(f);
    }
    for (int fd : o.closed) close(fd);
    if (chdir(dir.path.c_str()) != 0) _exit(127);
    unsetenv("ZELKORA_VIDEO");
    setenv("DISPLAY", ":65000", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    signal(SIGPIPE, SIG_DFL);  // as a shell starts it, whatever this test ignores
    exec_program(path, args);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (o.stdout_closed) close(out[0]);
  signal(SIGPIPE, SIG_IGN);

  Ran r;
  size_t written = 0;
  if (o.input.empty()) close(in[1]);
  const auto start = std::chrono::steady_clock::now();
  bool termed = false, open_out = !o.stdout_closed, open_err = true;
  while (open_out || open_err) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    if (o.term_after.count() > 0 && !termed && elapsed >= o.term_after) {
      kill(pid, o.signal);
      termed = true;
    }
    if (elapsed >= o.limit) {
      kill(pid, SIGKILL);
      break;
    }
    pollfd fds[3] = {{open_out ? out[0] : -1, POLLIN, 0},
                     {open_err ? err[0] : -1, POLLIN, 0},
                     {written < o.input.size() ? in[1] : -1, POLLOUT, 0}};
    poll(fds, 3, 10);
    char buf[65536];
    for (int i = 0; i < 2; ++i) {
      bool& open = i == 0 ? open_out : open_err;
      if (!open || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
      } else {
        open = false;
      }
    }
    if (written < o.input.size() && (fds[2].revents & (POLLOUT | POLLERR))) {
      const ssize_t n = write(in[1], o.input.data() + written, o.input.size() - written);
      written = n > 0 ? written + static_cast<size_t>(n) : o.input.size();
      if (written == o.input.size()) close(in[1]);
    }
  }
  if (written < o.input.size()) close(in[1]);
  if (!o.stdout_closed) close(out[0]);
  close(err[0]);
  int wstatus = 0;
  // A program that closed its outputs (or started without them) may still be running.
  while (waitpid(pid, &wstatus, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() - start >= o.limit) kill(pid, SIGKILL);
    usleep(10'000);
  }
  if (std::chrono::steady_clock::now() - start >= o.limit) return r;
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return r;
}

#ifdef ZELKORA_BINARY
inline Ran run_zelkora(const TempDir& dir, const std::vector<std::string>& args,
                       const RunOptions& o = {}) {
  return run_program(ZELKORA_BINARY, dir, args, o);
}
#endif
