// link.h: the calculator's link port and the cable at its far end.
//
// Owns the link mode LINK and the PC port address LinkPort of the cable modes, the lines the
// calculator pulls (LinkReg), the state of the emulated link adapter of mode G, and the cable
// the front end attached.
// Offers SetLink (checks the -link option's letter and digit), LinkSend and LinkRecv (what
// the ports do with the link port's byte), LinkPeek (that byte without any effect), and
// link_attach.
// Calls the attached LinkCable, never a device: the front end sets one up for the mode (a
// serial port, a parallel port's lines, a serial port's modem lines, the speaker, or an
// in-process cable of its own) and attaches it between two periods.
//
//   LINK  the far end                    the cable is asked for
//   G     a link adapter (bytes)         byte_waiting, take_byte, send_byte
//   P     a cable on a parallel port     drive (data D0, D1), sense (status SELECT, PAPER OUT)
//   S     a cable on a serial port       drive (DTR, RTS), sense (CTS, DSR)
//   K     nothing but the speaker        speaker (the level of the cone), take_over
//
// In mode K a cable may take the link over when the calculator starts to send (a receive of
// what it sends from its link menu): LINK becomes G and the write that pulled the first line
// is the adapter's first bit. Otherwise mode K is a calculator with nothing plugged in: both
// lines read high whatever it pulls.
#pragma once

#include <cstdint>

// The far end of the link port. Each mode uses its part; the rest keeps the defaults, which
// are those of a cable that is not there: no byte ever arrives, sent bytes are lost, both
// lines read high.
class LinkCable {
 public:
  // Mode G: whole bytes.
  virtual bool byte_waiting() { return false; }
  virtual int take_byte() { return -1; }  // the oldest received byte, or -1 when none waits
  virtual void send_byte(uint8_t) {}
  // Modes P and S: the cable's two outputs (bit 0, bit 1; 1 = high) and its two input lines
  // (bit 0 line 0, bit 1 line 1; 1 = high).
  virtual void drive(uint8_t) {}
  virtual uint8_t sense() { return 3; }
  // Mode K: the speaker's level, which follows whether the calculator pulls any line.
  virtual void speaker(bool) {}
  // Mode K: the calculator pulls one line while it pulled none before, as the first bit of a
  // byte begins (a program clicking the speaker with both lines is not asked). True takes the
  // link over: LINK becomes 'G' and this write goes on to the adapter, whose bytes go to the
  // cable attached when this returns (the cable may attach another one first).
  virtual bool take_over() { return false; }

  virtual ~LinkCable() = default;
};

extern uint8_t LINK;       // 'G', 'P', 'S' or 'K'
extern uint16_t LinkPort;  // PC I/O base address of the cable in modes P and S
extern uint8_t LinkReg;    // the lines the calculator pulls: bit 0 line 0, bit 1 line 1
extern uint8_t LinkSendBit, LinkSendByte, LinkRecvBit, LinkRecvByte, LinkRecvAgain;

// Takes the first two characters of the -link option's value (the digit is 0 for a value of
// one character). Sets LINK and, for P and S, LinkPort; false when the letter or the digit
// is not one of the modes (the caller reports the invalid parameters). The cable of the mode
// is the front end's to attach.
bool SetLink(signed char letter, signed char digit);

// The cable the link port reaches; nullptr detaches it (a cable that is not there).
void link_attach(LinkCable* cable);

// Puts the emulated link adapter of mode G back to idle (no byte being sent or received).
void link_reset_adapter();

// Mode G, taken over from mode K between two periods while the calculator holds one line
// pulled (a send's first bit, waiting for an answer that nothing in mode K gives): that line
// becomes the adapter's first bit, as if the take-over had come with the write that pulled it.
// False when the calculator holds no single line.
bool link_take_held_bit();

void LinkSend(int value);
int LinkRecv();

// The first half of LinkSend: LinkReg (and on the TI-83 ROM page bit 3) from the byte
// written, with nothing sent down the link.
void LinkLatch(int value);

// The byte LinkRecv would return now, without any of its effects: in mode G no waiting byte
// is taken and the handshake does not move; for the RAM image, which stores the link port's
// byte without reading the port.
int LinkPeek();
