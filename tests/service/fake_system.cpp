// A stand-in for host/system.cpp: a clock that only moves when told (or when slept on), and a
// quit request the tests set themselves.
#include "tests/service/fake_system.h"

#include "host/system.h"

uint64_t fake_now_ns = 1'000'000'000'000ull;
std::vector<uint64_t> fake_sleeps;
static bool quit;

uint64_t host_now_ns() { return fake_now_ns; }

void host_sleep_until(uint64_t deadline_ns) {
  fake_sleeps.push_back(deadline_ns);
  if (deadline_ns > fake_now_ns) fake_now_ns = deadline_ns;
}

void host_install_signals() {}
bool host_quit_requested() { return quit; }
bool host_quit_by_signal() { return false; }  // the tests' requests are the window's
const char* host_quit_signal() { return nullptr; }
void host_request_quit() { quit = true; }
void host_clear_quit() { quit = false; }
