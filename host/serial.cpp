// serial.cpp: the serial ports of the link adapter mode, on Linux terminal devices.
#include "host/serial.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const int baud_from_baud_bits[17] = {50,   75,   110,  134,  150,   200,   300,   600,   1200,
                                     1800, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

namespace {

// The termios speed of each rate code, in the order of baud_from_baud_bits.
constexpr std::array<speed_t, 17> kSpeeds = {B50,   B75,    B110,   B134,   B150,   B200,
                                             B300,  B600,   B1200,  B1800,  B2400,  B4800,
                                             B9600, B19200, B38400, B57600, B115200};
constexpr int RATE_9600 = 12;

}  // namespace

struct fifo_queue {
  uint8_t data[COMM_QUEUE_BYTES];
  int head;   // index of the oldest byte
  int count;  // bytes held
  comm_port* owner;
};

struct comm_port {
  int number;  // 0 = COM1
  int fd;      // -1 while closed
  int rate_code;
  int flow;
  termios saved;  // the device's settings before we opened it
  fifo_queue in, out;
};

namespace {

std::array<comm_port, COMM_PORTS> ports;
bool initialised;
char error_text[PATH_MAX + 64];  // the device and the reason

// --- queues ------------------------------------------------------------------------------------
// The free run behind the newest byte, as one piece of the ring (it may wrap: then the rest
// comes in a second call).
int free_run(const fifo_queue& q, int* at) {
  const int tail = (q.head + q.count) % COMM_QUEUE_BYTES;
  *at = tail;
  const int to_end = COMM_QUEUE_BYTES - tail;
  const int free = COMM_QUEUE_BYTES - q.count;
  return free < to_end ? free : to_end;
}

int held_run(const fifo_queue& q) {
  const int to_end = COMM_QUEUE_BYTES - q.head;
  return q.count < to_end ? q.count : to_end;
}

// Moves what the device has received into the receive queue, as far as there is room.
void fill_in(comm_port& p) {
  fifo_queue& q = p.in;
  while (q.count < COMM_QUEUE_BYTES) {
    int at;
    const int room = free_run(q, &at);
    const ssize_t got = read(p.fd, q.data + at, room);
    if (got <= 0) return;  // nothing pending (EAGAIN), or the far side has hung up
    q.count += static_cast<int>(got);
    if (got < room) return;
  }
}

// Hands the device as much of the send queue as it accepts now.
void drain_out(comm_port& p) {
  fifo_queue& q = p.out;
  while (q.count > 0) {
    const int run = held_run(q);
    const ssize_t put = write(p.fd, q.data + q.head, run);
    if (put <= 0) return;  // the device's buffer is full (EAGAIN): try again on the next call
    q.head = (q.head + static_cast<int>(put)) % COMM_QUEUE_BYTES;
    q.count -= static_cast<int>(put);
    if (put < run) return;
  }
}

void pump(comm_port& p) {
  if (p.fd < 0) return;
  if (p.out.count > 0) drain_out(p);
  if (p.in.count == 0) fill_in(p);
}

// --- device ------------------------------------------------------------------------------------
bool apply_settings(comm_port& p) {
  termios t = p.saved;
  cfmakeraw(&t);                // no echo, no line editing, no character translation
  t.c_cflag |= CLOCAL | CREAD;  // ignore the modem lines, enable the receiver
  t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  t.c_cflag |= CS8;
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  if (p.flow == COMM_FLOW_XONXOFF) t.c_iflag |= IXON | IXOFF;
  if (p.flow == COMM_FLOW_RTSCTS) t.c_cflag |= CRTSCTS;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, kSpeeds[p.rate_code]);
  cfsetospeed(&t, kSpeeds[p.rate_code]);
  return tcsetattr(p.fd, TCSANOW, &t) == 0;
}

void close_port(comm_port& p) {
  if (p.fd < 0) return;
  drain_out(p);
  tcsetattr(p.fd, TCSANOW, &p.saved);
  close(p.fd);
  p.fd = -1;
}

void close_all() {
  for (comm_port& p : ports) close_port(p);
}

}  // namespace

void host_device_name(const char* variable, const char* device, int n, char* buf, size_t size) {
  char var[32];
  std::snprintf(var, sizeof var, "%s%d", variable, n + 1);
  const char* named = std::getenv(var);
  if (named && *named)
    std::snprintf(buf, size, "%s", named);
  else
    std::snprintf(buf, size, "%s%d", device, n);
}

void comm_device_name(int port, char* buf, size_t size) {
  host_device_name("ZELKORA_COM", "/dev/ttyS", port, buf, size);
}

int dzcomm_init() {
  if (!initialised) {
    initialised = true;
    for (int i = 0; i < COMM_PORTS; i++) {
      ports[i].number = i;
      ports[i].fd = -1;
      ports[i].rate_code = RATE_9600;
      ports[i].flow = COMM_FLOW_NONE;
      ports[i].in.owner = ports[i].out.owner = &ports[i];
    }
    std::atexit(close_all);
  }
  return 1;
}

comm_port* comm_port_init(int port) {
  if (port < 0 || port >= COMM_PORTS) return nullptr;
  dzcomm_init();
  return &ports[port];
}

void comm_port_set_baud_rate(comm_port* port, int rate_code) {
  if (!port || rate_code < 0 || rate_code >= static_cast<int>(kSpeeds.size())) return;
  port->rate_code = rate_code;
  if (port->fd >= 0) apply_settings(*port);
}

void comm_port_set_flow_control(comm_port* port, int code) {
  if (!port || code < COMM_FLOW_NONE || code > COMM_FLOW_RTSCTS) return;
  port->flow = code;
  if (port->fd >= 0) apply_settings(*port);
}

int comm_port_install_handler(comm_port* port) {
  if (!port) return 0;
  if (port->fd >= 0) return 1;
  char name[PATH_MAX];  // a device may be named by a long path (/dev/serial/by-id/...)
  comm_device_name(port->number, name, sizeof name);
  const int fd = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    std::snprintf(error_text, sizeof error_text, "%s: %s", name, std::strerror(errno));
    return 0;
  }
  if (tcgetattr(fd, &port->saved) != 0) {
    std::snprintf(error_text, sizeof error_text, "%s: not a serial port (%s)", name,
                  std::strerror(errno));
    close(fd);
    return 0;
  }
  port->fd = fd;
  if (!apply_settings(*port)) {
    std::snprintf(error_text, sizeof error_text, "%s: cannot set the line (%s)", name,
                  std::strerror(errno));
    close(fd);
    port->fd = -1;
    return 0;
  }
  tcflush(fd, TCIFLUSH);  // whatever arrived before we listened is not ours
  port->in.head = port->in.count = 0;
  port->out.head = port->out.count = 0;
  return 1;
}

fifo_queue* comm_port_in_queue(comm_port* port) { return port ? &port->in : nullptr; }

int queue_empty(fifo_queue* queue) {
  if (!queue) return 1;
  pump(*queue->owner);
  return queue->count == 0;
}

int comm_port_test(comm_port* port) {
  if (!port || port->fd < 0) return -1;
  pump(*port);
  fifo_queue& q = port->in;
  if (q.count == 0) return -1;
  const int byte = q.data[q.head];
  q.head = (q.head + 1) % COMM_QUEUE_BYTES;
  q.count--;
  return byte;
}

int comm_port_out(comm_port* port, unsigned char byte) {
  if (!port || port->fd < 0) return 0;
  fifo_queue& q = port->out;
  if (q.count == COMM_QUEUE_BYTES) drain_out(*port);
  if (q.count == COMM_QUEUE_BYTES) return 0;
  q.data[(q.head + q.count) % COMM_QUEUE_BYTES] = byte;
  q.count++;
  drain_out(*port);
  return 1;
}

void comm_port_close(comm_port* port) {
  if (port) close_port(*port);
}

const char* comm_port_error() { return error_text; }
