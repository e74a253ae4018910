// disk_full.h: a disk that takes no file longer than a few kilobytes (or the size given) while
// a DiskFull lives, as a full disk does: a write past the limit fails with EFBIG. Unlike file permissions it
// holds for root too.
#pragma once

#include <sys/resource.h>

#include <csignal>

class DiskFull {
 public:
  static constexpr rlim_t LIMIT = 16384;  // below every RAM image, above the tests' own output

  explicit DiskFull(rlim_t bytes = LIMIT) {
    getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of the process
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~DiskFull() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }
  DiskFull(const DiskFull&) = delete;
  DiskFull& operator=(const DiskFull&) = delete;

 private:
  rlimit old_;
  void (*old_handler_)(int);
};
