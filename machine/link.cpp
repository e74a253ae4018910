// link.cpp: the calculator's link port and where its two lines go.
//
// The link port is two lines that either end can pull low; a line reads high only while
// nobody pulls it. The calculator pulls them through LinkReg and sees them in two other bits:
//
//   models          written                              read
//   TI-82/85/86     b3..2 LinkReg                        b3..2 LinkReg, b1..0 lines
//   TI-83           b1..0 LinkReg, b4 -> page bit 3      b4 page bit 3, b3..2 lines,
//                                                        b1..0 LinkReg
//
// LINK says where the lines go:
//   G  a link adapter: the far end is emulated here, bits are gathered into bytes for the
//      cable and received bytes are shown bit by bit with the calculator's handshake
//   P  a cable on a parallel port: data D0/D1 out, status SELECT/PAPER OUT in
//   S  a cable on a serial port: DTR/RTS out, CTS/DSR in
//   K  nothing: both lines read high and the speaker clicks as the calculator pulls them; a
//      cable that takes the link over as the calculator starts to send switches it to G
#include "machine/link.h"

#include "machine/hardware.h"
#include "machine/stamps.h"

uint8_t LINK = 'K';
uint16_t LinkPort;
uint8_t LinkReg;
uint8_t LinkSendBit, LinkSendByte, LinkRecvBit, LinkRecvByte, LinkRecvAgain;

namespace {

class NoCable final : public LinkCable {};
NoCable no_cable;
LinkCable* cable = &no_cable;

constexpr uint16_t LPT1_BASE = 0x378;  // LPTn is 0x100 below LPTn-1, within 16 bits
constexpr uint16_t COM1_BASE = 0x3F8;
constexpr uint8_t LINES_HIGH = 3;  // line input value: bit 0 line 0, bit 1 line 1, 1 = high
constexpr uint8_t LINE0_LOW = 2, LINE1_LOW = 1, BOTH_LOW = 0;
constexpr uint8_t PULL_LINE0 = 1, PULL_LINE1 = 2, PULL_BOTH = 3, PULL_NONE = 0;

// The cable's output bits for each LinkReg: bit 0 = NOT line 1 pulled, bit 1 = NOT line 0
// pulled, so a line the calculator leaves alone is driven high.
constexpr uint8_t invert[4] = {3, 1, 2, 0};
static_assert(invert[PULL_NONE] == 3 && invert[PULL_BOTH] == 0);

// --- mode G: the emulated far end of the link adapter -------------------------------------------
// Sending: the calculator pulls line 1 for a 1 bit or line 0 for a 0 bit, sees both lines low,
// releases and sees both high; eight bits, least significant first, leave as one byte.
// Receiving: the far end pulls line 1 for a 1 bit or line 0 for a 0 bit, the calculator pulls
// the other line, sees the first one high again with its own still low, releases and sees
// both high; then comes the next bit.
void adapter_send() {
  if (LinkReg != PULL_LINE0 && LinkReg != PULL_LINE1) return;
  if (LinkRecvBit) {  // the calculator acknowledges the bit it is shown
    LinkRecvBit = static_cast<uint8_t>(LinkRecvBit << 1);
    if (!LinkRecvBit) LinkRecvAgain = 1;
    return;
  }
  if (!LinkSendBit) LinkSendBit = 1;
  if (LinkReg == PULL_LINE1) LinkSendByte |= LinkSendBit;
  LinkSendBit = static_cast<uint8_t>(LinkSendBit << 1);
  if (!LinkSendBit) {
    cable->send_byte(LinkSendByte);
    LinkSendByte = 0;
  }
}

// The lines while a byte is shown, or after its last bit until the next read.
uint8_t presented_lines() {
  switch (LinkReg) {
    case PULL_NONE: return LINES_HIGH;
    case PULL_LINE0: return LINE0_LOW;  // the acknowledgement: the far end lets its line go
    case PULL_LINE1: return LINE1_LOW;
    default: return (LinkRecvByte & LinkRecvBit) ? LINE1_LOW : LINE0_LOW;  // the bit shown
  }
}

// The lines of an idle adapter: it answers a pulled line at once.
uint8_t idle_lines() {
  return (LinkReg == PULL_LINE0 || LinkReg == PULL_LINE1) ? BOTH_LOW : LINES_HIGH;
}

// The line input value. A read may change LinkReg (the far end's handshake), so the caller
// builds the port byte only after it.
uint8_t adapter_lines(bool* release_after) {
  const bool waiting = cable->byte_waiting();
  if (!LinkRecvBit && !LinkRecvAgain) {
    if (!waiting) return idle_lines();
    LinkRecvByte = static_cast<uint8_t>(cable->take_byte());
    LinkRecvBit = 1;
    LinkReg = PULL_BOTH;
  }
  LinkRecvAgain = 0;
  if (LinkReg == PULL_NONE) *release_after = true;
  return presented_lines();
}

int port_byte(uint8_t lines) {
  return CALC == 83 ? ((Sector1_Page & 8) << 1) | (lines << 2) | LinkReg : (LinkReg << 2) | lines;
}

}  // namespace

// --- set-up --------------------------------------------------------------------------------------
bool SetLink(signed char letter, signed char digit) {
  LINK = static_cast<uint8_t>(letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter);
  const bool has_digit = digit >= '1' && digit <= '9';
  if (!has_digit && LINK != 'K') return false;
  const int n = digit - '1';
  switch (LINK) {
    case 'K':
    case 'G': return true;
    case 'P':  // LPT1, then 0x100 lower for each further digit, within 16 bits
      LinkPort = static_cast<uint16_t>(LPT1_BASE - 0x100 * n);
      return true;
    case 'S':  // S1 to S4 are COM1 to COM4, and then again from COM1
      LinkPort = static_cast<uint16_t>(COM1_BASE - 0x100 * (n & 1) - 0x10 * ((n >> 1) & 1));
      return true;
    default: return false;
  }
}

void link_attach(LinkCable* c) { cable = c ? c : &no_cable; }

void link_reset_adapter() {
  LinkSendBit = LinkSendByte = LinkRecvBit = LinkRecvByte = LinkRecvAgain = 0;
}

bool link_take_held_bit() {
  if (LinkReg != PULL_LINE0 && LinkReg != PULL_LINE1) return false;
  adapter_send();
  return true;
}

// --- transfer ------------------------------------------------------------------------------------
void LinkLatch(int value) {
  if (CALC == 83) {
    LinkReg = value & 3;
    // Bit 4 of the link port is bit 3 of the ROM page: the upper half of the 256 KB ROM.
    const auto page = static_cast<uint8_t>((Sector1_Page & 7) | ((value & 0x10) >> 1));
    if (page != Sector1_Page) {
      Sector1_Page = page;
      RefreshPaging();
    }
  } else {
    LinkReg = (value >> 2) & 3;
  }
}

void LinkSend(int value) {
  const uint8_t pulled_before = LinkReg;
  LinkLatch(value);
  // A byte's first bit pulls one line; a program clicking the speaker may pull both.
  const bool first_bit =
      pulled_before == PULL_NONE && (LinkReg == PULL_LINE0 || LinkReg == PULL_LINE1);
  if (LINK == 'K' && first_bit && cable->take_over()) {
    LINK = 'G';
    link_reset_adapter();
  }
  switch (LINK) {
    case 'G': adapter_send(); break;
    case 'P':
    case 'S': cable->drive(invert[LinkReg]); break;
    case 'K':
      cable->speaker(LinkReg != 0);
      stamp_level(LinkReg != 0);
      break;
  }
}

int LinkRecv() {
  uint8_t lines = LINES_HIGH;
  bool release_after = false;
  switch (LINK) {
    case 'G': lines = adapter_lines(&release_after); break;
    case 'P':
    case 'S': lines = cable->sense() & 3; break;
  }
  const int byte = port_byte(lines);
  if (release_after) LinkReg = PULL_BOTH;
  return byte;
}

// A byte that waits is left for the calculator's next read: the lines show the adapter as it
// is now, idle or in the middle of a byte.
int LinkPeek() {
  uint8_t lines = LINES_HIGH;
  switch (LINK) {
    case 'G': lines = (LinkRecvBit || LinkRecvAgain) ? presented_lines() : idle_lines(); break;
    case 'P':
    case 'S': lines = cable->sense() & 3; break;
  }
  return port_byte(lines);
}
