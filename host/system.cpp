// system.cpp: monotonic time, sleeping, and SIGINT, SIGTERM and SIGHUP turned into a polled
// request.
#include "host/system.h"

#include <csignal>
#include <ctime>

// Volatile sig_atomic_t because on_signal may write these between any two instructions of the
// polling code.
static volatile sig_atomic_t quit_requested, quit_signalled, last_signal;

uint64_t host_now_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

// The deadline is absolute on the clock of host_now_ns, so a sleep cut short by a signal is simply
// repeated without growing longer; 2000000005 splits into 2 s and 5 ns.
void host_sleep_until(uint64_t deadline_ns) {
  timespec ts;
  ts.tv_sec = static_cast<time_t>(deadline_ns / 1000000000ull);
  ts.tv_nsec = static_cast<long>(deadline_ns % 1000000000ull);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {}
}

// Only stores flags, since little else is allowed inside a signal handler.
static void on_signal(int signal) {
  quit_requested = 1;
  quit_signalled = 1;
  last_signal = signal;
}

void host_install_signals() {
  struct sigaction sa = {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

bool host_quit_requested() { return quit_requested != 0; }
bool host_quit_by_signal() { return quit_signalled != 0; }
const char* host_quit_signal() {
  if (!quit_signalled) return nullptr;
  switch (last_signal) {
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
    // SIGTERM is the one other signal that on_signal is installed for.
    default: return "SIGTERM";
  }
}
void host_request_quit() { quit_requested = 1; }
// last_signal may stay stale, as host_quit_signal checks quit_signalled first.
void host_clear_quit() {
  quit_requested = 0;
  quit_signalled = 0;
}
