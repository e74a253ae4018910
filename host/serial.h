// serial.h: a PC serial port as two byte queues, over a POSIX terminal device.
//
// Owns a small fixed table of ports (COM1 to COM9), each with a receive and a send queue of
// COMM_QUEUE_BYTES bytes, and the terminal settings it found on each device it opened.
// Offers, in calling order: dzcomm_init (from then on every opened port has its settings
// restored and its fd closed at exit), comm_port_init (the handle of port n), the baud rate and
// flow control for the coming open, comm_port_install_handler (opens the device), and the
// transfer: queue_empty, comm_port_test, comm_port_out.
// Calls the terminal device: open, termios, non-blocking read and write.
//
// Port n (counted from 0, so 0 is COM1) is the tty /dev/ttyS<n>, unless the environment
// variable ZELKORA_COM<n+1> names another device (a USB adapter such as /dev/ttyUSB0, or a
// pseudo-terminal). The line is raw, 8 data bits, no parity, 1 stop bit.
//
// There is no interrupt behind the queues: each call moves what is pending between the device
// and the queues. Bytes the device has not yet handed over stay in the kernel, so a full
// receive queue loses nothing; a byte offered to a full send queue is refused.
#pragma once

#include <cstddef>

constexpr int COMM_QUEUE_BYTES = 4096;
constexpr int COMM_PORTS = 9;  // COM1 to COM9, the digits of the link option

struct comm_port;  // opaque to the callers
struct fifo_queue;

// Baud rate of each rate code: 0 is 50 baud, 12 is 9600, 16 is 115200.
extern const int baud_from_baud_bits[17];

enum CommFlowControl { COMM_FLOW_NONE = 0, COMM_FLOW_XONXOFF = 1, COMM_FLOW_RTSCTS = 2 };

int dzcomm_init();                                             // always 1
comm_port* comm_port_init(int port);                           // null for a port outside the table
void comm_port_set_baud_rate(comm_port* port, int rate_code);  // unknown codes are ignored
void comm_port_set_flow_control(comm_port* port, int code);
int comm_port_install_handler(comm_port* port);  // non-zero = open
fifo_queue* comm_port_in_queue(comm_port* port);
int queue_empty(fifo_queue* queue);                      // 0 when a received byte waits
int comm_port_test(comm_port* port);                     // oldest received byte, or -1
int comm_port_out(comm_port* port, unsigned char byte);  // 1 = queued, 0 = not open or full
// Sends what the device takes now, restores the device's settings and closes it.
void comm_port_close(comm_port* port);

// The device of port n: ZELKORA_COM<n+1> if set, else /dev/ttyS<n>.
void comm_device_name(int port, char* buf, size_t size);

// The device of the n-th port of a kind: the environment variable <variable><n+1> if it is
// set, else <device><n> (ZELKORA_COM, /dev/ttyS; ZELKORA_LPT, /dev/parport).
void host_device_name(const char* variable, const char* device, int n, char* buf, size_t size);

// Why the last comm_port_install_handler failed ("" if none did): the device and the reason.
const char* comm_port_error();
