// cables.h: what the calculator's link port reaches on this PC, one cable per link mode.
//
// Owns the devices behind the cables (opened when the cable is made, closed when it goes).
// Offers the LinkCable of each mode (machine/link.h):
//   G  AdapterCable: a link adapter on serial port n (COM1 is 0), bytes through host/serial.h
//   P  ParallelCable: the lines of parallel port i through ppdev: data D0/D1 out, status
//      SELECT (bit 4, line 0) and PAPER OUT (bit 5, line 1) in
//   S  ModemCable: the lines of serial port i: DTR/RTS out, CTS (line 0) and DSR (line 1) in
//   K  SpeakerCable (host/speaker.h)
// Calls the terminal, ppdev and modem-line ioctls.
//
// Port i of a kind is the device named by the environment variable ZELKORA_LPT<i+1> or
// ZELKORA_COM<i+1>, else /dev/parport<i> or /dev/ttyS<i>. A device of P or S that is missing
// or cannot be used is reported once on stderr; its lines then read idle (high) and writes to
// it are dropped.
#pragma once

#include <string>

#include "host/serial.h"
#include "machine/link.h"

class AdapterCable final : public LinkCable {
 public:
  // Opens port n at 9600 baud, 8N1, no flow control. error() says why when it failed (the
  // cable is then dead: no byte arrives, bytes sent are lost).
  explicit AdapterCable(int port);
  ~AdapterCable();
  AdapterCable(const AdapterCable&) = delete;
  AdapterCable& operator=(const AdapterCable&) = delete;

  bool is_open() const { return open_; }
  const std::string& error() const { return error_; }

  bool byte_waiting() override;
  int take_byte() override;
  void send_byte(uint8_t byte) override;

 private:
  comm_port* port_ = nullptr;
  bool open_ = false;
  std::string error_;
};

// A tty or ppdev descriptor opened on first use, reported once when it cannot be used.
class LineDevice {
 public:
  LineDevice() = default;
  ~LineDevice();
  LineDevice(const LineDevice&) = delete;
  LineDevice& operator=(const LineDevice&) = delete;

  // The descriptor, or -1; opens the device on the first call.
  int get(const std::string& name, bool parallel);

 private:
  int fd_ = -1;
  bool tried_ = false;
  bool parallel_ = false;
};

class ParallelCable final : public LinkCable {
 public:
  explicit ParallelCable(int port);
  void drive(uint8_t outputs) override;
  uint8_t sense() override;

 private:
  std::string name_;
  LineDevice device_;
};

class ModemCable final : public LinkCable {
 public:
  explicit ModemCable(int port);
  void drive(uint8_t outputs) override;
  uint8_t sense() override;

 private:
  std::string name_;
  LineDevice device_;
};
