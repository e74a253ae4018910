// files.cpp: flushing a file through to the disk (its own file, so that tests can replace the
// clock and signals of system.cpp without it).
#include <unistd.h>

#include "host/system.h"

bool host_sync_file(std::FILE* f) { return std::fflush(f) == 0 && fsync(fileno(f)) == 0; }
