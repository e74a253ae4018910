// cables.cpp: the link cables of modes G, P and S on Linux devices.
#include "host/cables.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

constexpr int RATE_9600 = 12;
constexpr uint8_t LINES_IDLE = 3;  // an absent device: both lines high

// The line bits of a status or modem status register: bits 4 and 5.
constexpr int LINES_SHIFT = 4;
constexpr uint8_t OUT_DTR = 0x01, OUT_RTS = 0x02;  // the cable's outputs on a serial port

std::string device_name(const char* variable, const char* device, int n) {
  char name[PATH_MAX];  // a device may be named by a long path (/dev/serial/by-id/...)
  host_device_name(variable, device, n, name, sizeof name);
  return name;
}

void report(const std::string& name, const char* what) {
  std::fprintf(stderr, "%s: %s (%s); its link lines read idle\n", name.c_str(), what,
               std::strerror(errno));
}

}  // namespace

// --- mode G --------------------------------------------------------------------------------------
AdapterCable::AdapterCable(int port) {
  dzcomm_init();
  port_ = comm_port_init(port);
  comm_port_set_baud_rate(port_, RATE_9600);
  comm_port_set_flow_control(port_, COMM_FLOW_NONE);
  open_ = port_ && comm_port_install_handler(port_);
  if (!open_) error_ = port_ ? comm_port_error() : "no such serial port";
}

AdapterCable::~AdapterCable() {
  if (open_) comm_port_close(port_);
}

bool AdapterCable::byte_waiting() { return open_ && queue_empty(comm_port_in_queue(port_)) == 0; }

int AdapterCable::take_byte() { return open_ ? comm_port_test(port_) : -1; }

void AdapterCable::send_byte(uint8_t byte) {
  if (open_) comm_port_out(port_, byte);
}

// --- the line devices ----------------------------------------------------------------------------
// The parallel port must be claimed before its lines can be used, and a tty without modem
// lines (a pseudo-terminal, say) fails TIOCMGET.
int LineDevice::get(const std::string& name, bool parallel) {
  if (tried_) return fd_;
  tried_ = true;
  parallel_ = parallel;
  const int flags = parallel ? O_RDWR : O_RDWR | O_NOCTTY | O_NONBLOCK;
  const int fd = open(name.c_str(), flags | O_CLOEXEC);
  if (fd < 0) {
    report(name, parallel ? "cannot open the parallel port" : "cannot open the serial port");
    return -1;
  }
  int lines;
  if (parallel ? ioctl(fd, PPCLAIM) != 0 : ioctl(fd, TIOCMGET, &lines) != 0) {
    report(name, parallel ? "cannot claim the parallel port" : "no modem lines on this device");
    close(fd);
    return -1;
  }
  fd_ = fd;
  return fd_;
}

LineDevice::~LineDevice() {
  if (fd_ < 0) return;
  if (parallel_) ioctl(fd_, PPRELEASE);
  close(fd_);
}

// --- mode P --------------------------------------------------------------------------------------
ParallelCable::ParallelCable(int port) : name_(device_name("ZELKORA_LPT", "/dev/parport", port)) {}

void ParallelCable::drive(uint8_t outputs) {
  const int fd = device_.get(name_, true);
  unsigned char data = outputs;
  if (fd >= 0) ioctl(fd, PPWDATA, &data);
}

uint8_t ParallelCable::sense() {
  const int fd = device_.get(name_, true);
  unsigned char status;
  if (fd < 0 || ioctl(fd, PPRSTATUS, &status) != 0) return LINES_IDLE;
  return (status >> LINES_SHIFT) & 3;
}

// --- mode S --------------------------------------------------------------------------------------
ModemCable::ModemCable(int port) : name_(device_name("ZELKORA_COM", "/dev/ttyS", port)) {}

// DTR and RTS follow the outputs; the other lines are the driver's.
void ModemCable::drive(uint8_t outputs) {
  const int fd = device_.get(name_, false);
  int lines;
  if (fd < 0 || ioctl(fd, TIOCMGET, &lines) != 0) return;
  lines &= ~(TIOCM_DTR | TIOCM_RTS);
  if (outputs & OUT_DTR) lines |= TIOCM_DTR;
  if (outputs & OUT_RTS) lines |= TIOCM_RTS;
  ioctl(fd, TIOCMSET, &lines);
}

uint8_t ModemCable::sense() {
  const int fd = device_.get(name_, false);
  int lines;
  if (fd < 0 || ioctl(fd, TIOCMGET, &lines) != 0) return LINES_IDLE;
  return static_cast<uint8_t>((lines & TIOCM_CTS ? 1 : 0) | (lines & TIOCM_DSR ? 2 : 0));
}
