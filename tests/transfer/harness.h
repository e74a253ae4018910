// harness.h: the far ends of a transfer test.
//
// PtyCable: a pseudo-terminal whose slave side the emulator opens as its COM1 (-link G1 with
// ZELKORA_COM1), and whose master side a pump thread moves to and from a ByteChannel. The pump
// hands the pseudo-terminal a few bytes at a time, only once the emulator has read the last
// ones, so that "sent" means "taken by the calculator's side" as on a real serial line.
// Process, Emulator, PtyPair: programs run in a directory of their own: the real zelkora
// binary, headless, stopped with SIGTERM (which saves the RAM image); socat joining two
// pseudo-terminals, for two linked calculators.
// var_file and var_data: calculator files made with libtifiles2, and their variable data.
// Shared by the transfer tests and the transfer benchmark.
#pragma once

#include <fcntl.h>
#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <ticonv.h>
#include <tifiles.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "transfer/byte_channel.h"

extern char** environ;

namespace harness {

class PtyCable {
 public:
  explicit PtyCable(transfer::ByteChannel& channel) : channel_(channel) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_name_ = ptsname(master_);
    slave_ = open(slave_name_.c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    if (slave_ >= 0 && tcgetattr(slave_, &t) == 0) {
      cfmakeraw(&t);
      tcsetattr(slave_, TCSANOW, &t);
    }
    pump_ = std::jthread([this](std::stop_token stop) { run(stop); });
  }
  ~PtyCable() {
    pump_.request_stop();
    if (pump_.joinable()) pump_.join();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  PtyCable(const PtyCable&) = delete;
  PtyCable& operator=(const PtyCable&) = delete;

  bool ok() const { return slave_ >= 0; }

  // Waits until every byte written has been read by the emulator, and a little more for it
  // to act on them. The library's last EOT is never answered, so only this says it arrived.
  void wait_idle() {
    for (int i = 0; i < 500; ++i) {
      int pending = 0;
      if (channel_.to_calc.size() == 0 && ioctl(slave_, FIONREAD, &pending) == 0 && pending == 0)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  const std::string& slave() const { return slave_name_; }

 private:
  static constexpr size_t kChunk = 512;

  // ZELKORA_PTY_TRACE=1 prints every byte that passes, for a failing test.
  static void trace(const char* who, const uint8_t* b, size_t n) {
    static const bool on = std::getenv("ZELKORA_PTY_TRACE") != nullptr;
    if (!on || n == 0) return;
    std::fprintf(stderr, "%-4s", who);
    for (size_t i = 0; i < n; ++i) std::fprintf(stderr, " %02X", b[i]);
    std::fprintf(stderr, "\n");
  }

  void run(std::stop_token stop) {
    uint8_t buf[512];
    while (!stop.stop_requested()) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 1) > 0 && (p.revents & POLLIN)) {
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0) {
          trace("calc", buf, static_cast<size_t>(n));
          channel_.from_calc.push(std::span<const uint8_t>(buf, static_cast<size_t>(n)));
        }
      }
      int pending = 0;
      if (ioctl(slave_, FIONREAD, &pending) == 0 && pending == 0) {
        const size_t n = channel_.to_calc.try_pop(buf, kChunk);
        trace("pc", buf, n);
        if (n > 0 && write(master_, buf, n) < 0) return;
      }
    }
  }

  transfer::ByteChannel& channel_;
  int master_ = -1, slave_ = -1;
  std::string slave_name_;
  std::jthread pump_;
};

// A program of ours running in a directory of its own, its output in dir/<log>; stopped
// with SIGTERM.
class Process {
 public:
  Process(const std::vector<std::string>& args, const std::string& dir,
          const std::vector<std::string>& extra_env, const std::string& log) {
    std::vector<std::string> env = extra_env;
    for (char** e = environ; *e; ++e) {
      const std::string v = *e;
      if (v.rfind("ZELKORA_", 0) != 0) env.push_back(v);
    }
    std::vector<std::string> a = args;
    std::vector<char*> argv, envp;
    for (auto& x : a) argv.push_back(x.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string out = dir + "/" + log;
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawnp(&pid_, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Process() { stop(); }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool running() {
    if (pid_ <= 0) return false;
    return waitpid(pid_, &status_, WNOHANG) == 0;
  }
  // SIGTERM (the emulator saves its RAM image and quits); returns the exit status.
  int stop() {
    if (pid_ <= 0) return status_;
    kill(pid_, SIGTERM);
    waitpid(pid_, &status_, 0);
    pid_ = -1;
    return status_;
  }
  // Waits until the process has opened the file (a device: the emulator drops whatever came
  // before it opened it).
  bool wait_for_open(const std::string& file, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    const std::filesystem::path fds = "/proc/" + std::to_string(pid_) + "/fd";
    std::error_code ec;
    const auto target = std::filesystem::canonical(file, ec);
    while (std::chrono::steady_clock::now() < until && running()) {
      for (const auto& e : std::filesystem::directory_iterator(fds, ec))
        if (std::filesystem::read_symlink(e.path(), ec) == target) {
          std::this_thread::sleep_for(std::chrono::milliseconds(200));  // past its flush
          return true;
        }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
};

// The zelkora binary, headless: <model> -rom <rom> -link G1 -speed <speed>, COM1 = device.
struct Emulator : Process {
  Emulator(const std::string& binary, int model, const std::string& rom, const std::string& dir,
           const std::string& device, int speed = 100)
      : Process({binary, std::to_string(model), "-rom", rom, "-link", "G1", "-speed",
                 std::to_string(speed)},
                dir, {"ZELKORA_VIDEO=headless", "ZELKORA_COM1=" + device}, "zelkora.log") {}
  bool wait_for_device(const std::string& device, std::chrono::milliseconds timeout) {
    return wait_for_open(device, timeout);
  }
};

// socat joining two pseudo-terminals, dir/a and dir/b: what one side writes the other reads.
struct PtyPair : Process {
  explicit PtyPair(const std::string& dir)
      : Process({"socat", "PTY,link=" + dir + "/a,raw,echo=0", "PTY,link=" + dir + "/b,raw,echo=0"},
                dir, {}, "socat.log"),
        a(dir + "/a"),
        b(dir + "/b") {}
  bool ready(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
      if (std::filesystem::exists(a) && std::filesystem::exists(b)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  std::string a, b;
};

// --- calculator files ------------------------------------------------------------------------
struct Var {
  std::string name;  // as the calculator spells it (raw bytes)
  uint8_t type;
  std::vector<uint8_t> data;
};

inline CalcModel calc_model(int model) {
  return model == 82 ? CALC_TI82 : model == 83 ? CALC_TI83 : model == 85 ? CALC_TI85 : CALC_TI86;
}

// A single-variable file, or a group file when there are several.
inline bool var_file(int model, const std::vector<Var>& vars, const std::string& path) {
  tifiles_library_init();
  FileContent* c = tifiles_content_create_regular(calc_model(model));
  for (const Var& v : vars) {
    VarEntry* ve = tifiles_ve_create_alloc_data(static_cast<uint32_t>(v.data.size()));
    std::snprintf(ve->name, sizeof ve->name, "%s", v.name.c_str());
    ve->type = v.type;
    ve->size = static_cast<uint32_t>(v.data.size());
    std::copy(v.data.begin(), v.data.end(), ve->data);
    tifiles_content_add_entry(c, ve);
  }
  std::memset(c->comment, 0, sizeof c->comment);  // the library's default comment is longer
  std::snprintf(c->comment, sizeof c->comment, "%s", "made by the Zelkora tests");
  const int err = tifiles_file_write_regular(path.c_str(), c, nullptr);
  tifiles_content_delete_regular(c);
  return err == 0;
}

// The variables of a file, as libtifiles2 reads them; none when it cannot be read.
inline std::vector<Var> var_data(int model, const std::string& path) {
  tifiles_library_init();
  std::vector<Var> vars;
  FileContent* c = tifiles_content_create_regular(calc_model(model));
  if (tifiles_file_read_regular(path.c_str(), c) != 0) return vars;  // the library freed c
  for (unsigned i = 0; i < c->num_entries; ++i) {
    const VarEntry* ve = c->entries[i];
    vars.push_back({ve->name, ve->type, std::vector<uint8_t>(ve->data, ve->data + ve->size)});
  }
  tifiles_content_delete_regular(c);
  return vars;
}

}  // namespace harness
