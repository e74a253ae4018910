// program.h: the real zelkora program, run headless in a scratch directory with its standard
// output and error read while it runs; killed if a test leaves it running.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/lib/exec.h"

// Forks a child with its output and error on pipes, then gathers both into strings as the test
// polls it. There is no reader thread: the accessors, running() and whatever waits through it
// empty the pipes, so a test that sleeps on its own without calling them can leave a talkative
// child blocked on a full pipe. running() also reaps the child and records its status, which
// status() merely returns.
class Program {
 public:
  using Env = std::vector<std::pair<std::string, std::string>>;

  Program(const std::string& dir, const std::vector<std::string>& args, const Env& env = {}) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      dup2(err[1], STDERR_FILENO);
      const int null = open("/dev/null", O_RDONLY);
      dup2(null, STDIN_FILENO);
      for (int fd : {out[0], out[1], err[0], err[1], null}) close(fd);
      if (chdir(dir.c_str()) != 0) _exit(127);
      setenv("ZELKORA_VIDEO", "headless", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      // Set after the defaults and with overwrite on, so a test can replace either of them.
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      exec_zelkora(args);
    }
    close(out[1]);
    close(err[1]);
    out_fd_ = out[0];
    err_fd_ = err[0];
    fcntl(out_fd_, F_SETFL, O_NONBLOCK);
    fcntl(err_fd_, F_SETFL, O_NONBLOCK);
  }
  ~Program() {
    if (running()) {
      kill(pid_, SIGKILL);
      wait_for(std::chrono::seconds(10));
    }
    if (out_fd_ >= 0) close(out_fd_);
    if (err_fd_ >= 0) close(err_fd_);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool running() {
    drain();
    if (ended_) return false;
    int wstatus;
    // waitpid gives 0 while the child lives; with no child started, pid_ is -1 and the answer is
    // false.
    if (pid_ <= 0 || waitpid(pid_, &wstatus, WNOHANG) != pid_) return pid_ > 0;
    ended_ = true;
    // A child killed by SIGKILL (9) gives 137.
    status_ = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    // Picks up what the child wrote between the first drain and its end.
    drain();
    return false;
  }

  // True when the program ended within `wait`.
  bool wait_for(std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (running()) {
      // Tested after running(), so even a zero wait polls once.
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  void signal(int sig) {
    // running() comes first because a reaped pid may already belong to another process.
    if (running()) kill(pid_, sig);
  }

  // SIGTERM, and SIGKILL when that has not ended it within 10 s; the exit status.
  int stop() {
    signal(SIGTERM);
    if (!wait_for(std::chrono::seconds(10))) {
      kill(pid_, SIGKILL);
      wait_for(std::chrono::seconds(10));
    }
    return status_;
  }

  pid_t pid() const { return pid_; }
  int status() const { return status_; }  // exit status, 128 + signal, or -1 while running
  // The reference is to the live buffer, which later calls extend.
  const std::string& out() {
    drain();
    return out_;
  }
  const std::string& err() {
    drain();
    return err_;
  }

 private:
  void drain() {
    char buf[4096];
    ssize_t n;
    // The descriptors are non-blocking, so an empty pipe ends the loop with -1 and a closed one
    // with 0.
    while (out_fd_ >= 0 && (n = read(out_fd_, buf, sizeof buf)) > 0)
      out_.append(buf, static_cast<size_t>(n));
    while (err_fd_ >= 0 && (n = read(err_fd_, buf, sizeof buf)) > 0)
      err_.append(buf, static_cast<size_t>(n));
  }

  pid_t pid_ = -1;
  int out_fd_ = -1, err_fd_ = -1;
  bool ended_ = false;
  int status_ = -1;
  std::string out_, err_;
};
