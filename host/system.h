// system.h: time, pacing and termination requests from the operating system.
#pragma once

#include <cstdint>

uint64_t host_now_ns();  // monotonic clock
void host_sleep_until(uint64_t deadline_ns);

// SIGINT, SIGTERM and SIGHUP (the terminal was closed) set a flag instead of ending the
// program; the periodic service polls it (together with the window's close button) and leaves
// as F11 does. The handler does not restart an interrupted read, so a monitor waiting for the
// terminal resumes the calculator and the request is seen. SIGPIPE is ignored: a standard
// output that nobody reads any more loses the lines, not the calculator.
void host_install_signals();
bool host_quit_requested();
bool host_quit_by_signal();      // the request came from a signal, not from the window
const char* host_quit_signal();  // its name ("SIGHUP"); nullptr when none came
void host_request_quit();
void host_clear_quit();
