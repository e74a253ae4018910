// pcio.cpp: PC I/O ports on Linux: the parallel port through ppdev, a serial port's modem
// lines through the tty ioctls, and the speaker port 0x61.
#include "host/pcio.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/serial.h"

namespace {

constexpr int IDLE = 0xFF;  // an absent device: every line high

// One device behind a group of ports: opened on first use; a failure is reported once.
struct Device {
  int fd = -1;
  bool tried = false;
};

Device parallel[LPT_PORTS];
Device serial[4];
uint8_t speaker_port = 0xFF;
bool speaker_opened;
bool closer_registered;

void close_all() {
  for (Device& d : parallel) {
    if (d.fd < 0) continue;
    ioctl(d.fd, PPRELEASE);
    close(d.fd);
    d.fd = -1;
  }
  for (Device& d : serial) {
    if (d.fd < 0) continue;
    close(d.fd);
    d.fd = -1;
  }
}

// Parallel port i: ZELKORA_LPT<i+1> if set, else /dev/parport<i>.
void parallel_name(int i, char* buf, size_t size) {
  host_device_name("ZELKORA_LPT", "/dev/parport", i, buf, size);
}

void report(const char* name, const char* what) {
  std::fprintf(stderr, "%s: %s (%s); its link lines read idle\n", name, what, std::strerror(errno));
}

// Opens a device on its first use. `probe` is an ioctl the device must answer before its
// lines can be used: the parallel port must be claimed, and a tty without modem lines (a
// pseudo-terminal, say) fails TIOCMGET.
int first_use(Device& d, const char* name, int flags, unsigned long probe, void* arg,
              const char* cannot_open, const char* cannot_use) {
  if (d.tried) return d.fd;
  d.tried = true;
  const int fd = open(name, flags | O_CLOEXEC);
  if (fd < 0) {
    report(name, cannot_open);
    return -1;
  }
  if (ioctl(fd, probe, arg) != 0) {
    report(name, cannot_use);
    close(fd);
    return -1;
  }
  d.fd = fd;
  if (!closer_registered) {
    closer_registered = true;
    std::atexit(close_all);
  }
  return fd;
}

int parallel_fd(int i) {
  if (parallel[i].tried) return parallel[i].fd;
  char name[PATH_MAX];
  parallel_name(i, name, sizeof name);
  return first_use(parallel[i], name, O_RDWR, PPCLAIM, nullptr, "cannot open the parallel port",
                   "cannot claim the parallel port");
}

int serial_fd(int i) {
  if (serial[i].tried) return serial[i].fd;
  char name[PATH_MAX];
  comm_device_name(i, name, sizeof name);
  int lines;
  return first_use(serial[i], name, O_RDWR | O_NOCTTY | O_NONBLOCK, TIOCMGET, &lines,
                   "cannot open the serial port", "no modem lines on this device");
}

// The parallel port i whose register `reg` is at `port`, or -1.
int parallel_index(uint16_t port, uint16_t reg) {
  const uint16_t base = static_cast<uint16_t>(port - reg);
  if ((base & 0xFF) != (LPT1_BASE & 0xFF)) return -1;
  const int i = ((LPT1_BASE >> 8) - (base >> 8)) & 0xFF;
  return i < LPT_PORTS ? i : -1;
}

int serial_index(uint16_t port, uint16_t reg) {
  for (int i = 0; i < 4; i++)
    if (static_cast<uint16_t>(COM_BASES[i] + reg) == port) return i;
  return -1;
}

int modem_status(int fd) {
  int lines;
  if (ioctl(fd, TIOCMGET, &lines) != 0) return IDLE;
  return (lines & TIOCM_CTS ? MSR_CTS : 0) | (lines & TIOCM_DSR ? MSR_DSR : 0) |
         (lines & TIOCM_RNG ? MSR_RI : 0) | (lines & TIOCM_CAR ? MSR_DCD : 0);
}

// DTR and RTS follow bits 0 and 1; the other outputs are the driver's.
void modem_control(int fd, uint8_t value) {
  int lines;
  if (ioctl(fd, TIOCMGET, &lines) != 0) return;
  lines &= ~(TIOCM_DTR | TIOCM_RTS);
  if (value & MCR_DTR) lines |= TIOCM_DTR;
  if (value & MCR_RTS) lines |= TIOCM_RTS;
  ioctl(fd, TIOCMSET, &lines);
}

int device_in(uint16_t port) {
  if (port == PORT_SPEAKER) return speaker_port;
  if (int i = parallel_index(port, LPT_STATUS); i >= 0) {
    const int fd = parallel_fd(i);
    unsigned char status;
    if (fd < 0 || ioctl(fd, PPRSTATUS, &status) != 0) return IDLE;
    return status;
  }
  if (int i = serial_index(port, UART_MSR); i >= 0) {
    const int fd = serial_fd(i);
    return fd < 0 ? IDLE : modem_status(fd);
  }
  return IDLE;
}

void device_out(uint16_t port, uint8_t value) {
  if (port == PORT_SPEAKER) {
    speaker_port = value;
    const bool high = value & SPEAKER_DATA;
    // The sound output is opened by the first click, so a calculator that never touches
    // its link lines never asks for one.
    if (high && !speaker_opened) {
      speaker_opened = true;
      speaker_open();
    }
    speaker_set(high);
    return;
  }
  if (int i = parallel_index(port, LPT_DATA); i >= 0) {
    const int fd = parallel_fd(i);
    unsigned char data = value;
    if (fd >= 0) ioctl(fd, PPWDATA, &data);
    return;
  }
  if (int i = serial_index(port, UART_MCR); i >= 0) {
    const int fd = serial_fd(i);
    if (fd >= 0) modem_control(fd, value);
  }
}

PortRead port_in = device_in;
PortWrite port_out = device_out;

}  // namespace

int inportb(uint16_t port) { return port_in(port); }
void outportb(uint16_t port, uint8_t value) { port_out(port, value); }

void pcio_replace_ports(PortRead read, PortWrite write) {
  port_in = read ? read : device_in;
  port_out = write ? write : device_out;
}
