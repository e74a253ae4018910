// pcio.h: the PC I/O ports the link cable modes use, reached through Linux devices.
//
//   0x378, 0x278, ... (+0 data, +1 status)   parallel port: /dev/parport<i> through ppdev
//   0x3F8, 0x2F8, 0x3E8, 0x2E8 (+4 MCR, +6 MSR)  ttyS0..3 modem lines through ioctl
//   0x61                                       speaker: bit 1 drives a click on the sound output
// A device that is missing or cannot be opened is reported once; its lines read idle (high)
// and writes to it are dropped.
#pragma once

#include <cstdint>

int inportb(uint16_t port);
void outportb(uint16_t port, uint8_t value);
