// serial.cpp: placeholder until the serial component lands; no port ever opens.
#include "host/serial.h"

const int baud_from_baud_bits[17] = {50,   75,   110,  134,  150,   200,   300,   600,   1200,
                                     1800, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

int dzcomm_init() { return 1; }
comm_port* comm_port_init(int) { return nullptr; }
void comm_port_set_baud_rate(comm_port*, int) {}
void comm_port_set_flow_control(comm_port*, int) {}
int comm_port_install_handler(comm_port*) { return 0; }
fifo_queue* comm_port_in_queue(comm_port*) { return nullptr; }
int queue_empty(fifo_queue*) { return 1; }
int comm_port_test(comm_port*) { return -1; }
int comm_port_out(comm_port*, unsigned char) { return 0; }
