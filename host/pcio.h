// pcio.h: the PC I/O ports the link cable modes use, reached through Linux devices.
//
// Owns the devices behind the ports (opened on first use, closed at exit), the last value
// written to port 0x61, and the speaker's sound output.
// Offers inportb and outportb, the port addresses and registers the link modes use, a way for
// tests to put a recording stand-in in place of the devices, and the speaker.
// Calls ppdev and the tty modem-line ioctls; the speaker calls SDL audio (host/speaker.cpp).
//
//   port                         register         device
//   0x378 - 0x100 * i    (+0)    data (write)     parallel port /dev/parport<i>, i = 0..8
//                        (+1)    status (read)
//   0x3F8, 0x2F8, 0x3E8, 0x2E8   (+4) modem control: bit 0 DTR, bit 1 RTS
//                                (+6) modem status: bit 4 CTS, bit 5 DSR, bit 6 RI, bit 7 DCD
//                                                 /dev/ttyS0..3
//   0x61                         speaker control: bit 1 drives the speaker, bit 0 gates the
//                                tone timer; reads back the last value written (0xFF at first)
//
// The environment variables ZELKORA_LPT<i+1> and ZELKORA_COM<i+1> name another device for
// parallel port i or serial port i. A device that is missing or cannot be opened is reported
// once on stderr; its lines then read idle (every bit high, 0xFF) and writes to it are dropped.
// Ports outside this table read 0xFF and ignore writes.
#pragma once

#include <cstdint>

// --- the ports the link modes use ------------------------------------------------------------
constexpr uint16_t LPT1_BASE = 0x378;  // LPTn is 0x100 below LPTn-1, within 16 bits
constexpr int LPT_PORTS = 9;
constexpr uint16_t LPT_DATA = 0;    // D0..D7 outputs
constexpr uint16_t LPT_STATUS = 1;  // bit 4 SELECT, bit 5 PAPER OUT inputs

constexpr uint16_t COM_BASES[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr uint16_t UART_MCR = 4;  // modem control register
constexpr uint16_t UART_MSR = 6;  // modem status register
constexpr uint8_t MCR_DTR = 0x01, MCR_RTS = 0x02;
constexpr uint8_t MSR_CTS = 0x10, MSR_DSR = 0x20, MSR_RI = 0x40, MSR_DCD = 0x80;

constexpr uint16_t PORT_SPEAKER = 0x61;
constexpr uint8_t SPEAKER_GATE = 0x01, SPEAKER_DATA = 0x02;

int inportb(uint16_t port);
void outportb(uint16_t port, uint8_t value);

// --- tests -----------------------------------------------------------------------------------
// Sends every inportb and outportb to the given pair instead of the devices; (nullptr,
// nullptr) puts the devices back.
using PortRead = int (*)(uint16_t port);
using PortWrite = void (*)(uint16_t port, uint8_t value);
void pcio_replace_ports(PortRead read, PortWrite write);

// --- speaker (host/speaker.cpp) --------------------------------------------------------------
// The speaker cone follows bit 1 of port 0x61: each change of level is a click.
void speaker_open();          // opens the sound output once; with none, says so and stays mute
void speaker_set(bool high);  // the level of bit 1
// Renders the clicks since the last call into count mono samples (the sound callback's work;
// tests call it directly).
void speaker_render(int16_t* out, int count);
