// serial.h: a PC serial port as two byte queues.
//
// Port n (counted from 0) is the tty /dev/ttyS<n>, or the device named by the environment
// variable ZELKORA_COM<n+1>. Raw mode, 8N1, non-blocking; restored and closed at exit.
#pragma once

constexpr int COMM_QUEUE_BYTES = 4096;

struct comm_port;  // opaque to the callers
struct fifo_queue;

extern const int baud_from_baud_bits[17];

int dzcomm_init();
comm_port* comm_port_init(int port);
void comm_port_set_baud_rate(comm_port* port, int rate_code);
void comm_port_set_flow_control(comm_port* port, int code);
int comm_port_install_handler(comm_port* port);  // non-zero = open
fifo_queue* comm_port_in_queue(comm_port* port);
int queue_empty(fifo_queue* queue);              // 0 when a received byte waits
int comm_port_test(comm_port* port);             // oldest received byte, or -1
int comm_port_out(comm_port* port, unsigned char byte);  // 1 = queued
