// system.h: time, pacing and termination requests from the operating system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

uint64_t host_now_ns();          // monotonic clock
void host_sleep_until(uint64_t deadline_ns);

// Flushes an open file through to the disk; false (errno set) when that fails.
bool host_sync_file(std::FILE* f);
// The file a name stands for, with every symbolic link followed; false when it does not exist
// or its name is longer than size - 1.
bool host_real_path(const char* path, char* out, size_t size);
// Gives an open file the permission bits of the file at `from`, if that exists.
void host_copy_permissions(const char* from, std::FILE* to);

// SIGINT and SIGTERM set a flag instead of ending the program; the periodic service polls it
// (together with the window's close button) and leaves as F11 does.
void host_install_signals();
bool host_quit_requested();
void host_request_quit();
void host_clear_quit();
