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
//   G  a link adapter on a serial port: the far end is emulated here, bits are gathered into
//      bytes for the port and received bytes are shown bit by bit with the calculator's
//      handshake
//   P  a cable on a parallel port: data D0/D1 out, status SELECT/PAPER OUT in
//   S  a cable on a serial port: DTR/RTS out, CTS/DSR in
//   K  nothing: both lines read high and the PC speaker clicks as the calculator pulls them
#include <cstdio>
#include <cstdlib>

#include "host/pcio.h"
#include "host/serial.h"
#include "machine/hardware.h"

uint8_t LINK = 'K';
uint16_t LinkPort;
uint8_t LinkReg;
uint8_t LinkSendBit, LinkSendByte, LinkRecvBit, LinkRecvByte, LinkRecvAgain;

namespace {

comm_port* Comm;

constexpr int RATE_9600 = 12;
constexpr uint8_t LINES_HIGH = 3;  // line input value: bit 0 line 0, bit 1 line 1, 1 = high
constexpr uint8_t LINE0_LOW = 2, LINE1_LOW = 1, BOTH_LOW = 0;
constexpr uint8_t PULL_LINE0 = 1, PULL_LINE1 = 2, PULL_BOTH = 3, PULL_NONE = 0;

// The cable's output bits for each LinkReg: bit 0 = NOT line 1 pulled, bit 1 = NOT line 0
// pulled, so a line the calculator leaves alone is driven high.
constexpr uint8_t invert[4] = {3, 1, 2, 0};
static_assert(invert[PULL_NONE] == 3 && invert[PULL_BOTH] == 0);

[[noreturn]] void invalid() {
  std::printf("\aInvalid paramaters!\n");
  std::exit(-1);
}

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
    if (Comm) comm_port_out(Comm, LinkSendByte);
    LinkSendByte = 0;
  }
}

// The line input value. A read may change LinkReg (the far end's handshake), so the caller
// builds the port byte only after it.
uint8_t adapter_lines(bool* release_after) {
  const bool waiting = Comm && queue_empty(comm_port_in_queue(Comm)) == 0;
  if (!LinkRecvBit && !LinkRecvAgain) {
    if (!waiting) return (LinkReg == PULL_LINE0 || LinkReg == PULL_LINE1) ? BOTH_LOW : LINES_HIGH;
    LinkRecvByte = static_cast<uint8_t>(comm_port_test(Comm));
    LinkRecvBit = 1;
    LinkReg = PULL_BOTH;
  }
  LinkRecvAgain = 0;
  switch (LinkReg) {
    case PULL_NONE:
      *release_after = true;
      return LINES_HIGH;
    case PULL_LINE0:  // the acknowledgement: the far end lets its line go, ours stays low
      return LINE0_LOW;
    case PULL_LINE1:
      return LINE1_LOW;
    default:
      return (LinkRecvByte & LinkRecvBit) ? LINE1_LOW : LINE0_LOW;  // the bit shown
  }
}

}  // namespace

// --- set-up --------------------------------------------------------------------------------------
void SetLink(signed char letter, signed char digit) {
  LINK = static_cast<uint8_t>(letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter);
  const bool has_digit = digit >= '1' && digit <= '9';
  if (!has_digit && LINK != 'K') invalid();
  const int n = digit - '1';
  switch (LINK) {
    case 'K':
      return;
    case 'G':
      dzcomm_init();
      Comm = comm_port_init(n);
      comm_port_set_baud_rate(Comm, RATE_9600);
      comm_port_set_flow_control(Comm, COMM_FLOW_NONE);
      if (!Comm || !comm_port_install_handler(Comm)) {
        std::printf("Error opening COM port!\a\n");
        std::fflush(stdout);
        if (Comm) std::fprintf(stderr, "%s\n", comm_port_error());
      }
      return;
    case 'P':  // LPT1, then 0x100 lower for each further digit, within 16 bits
      LinkPort = static_cast<uint16_t>(LPT1_BASE - 0x100 * n);
      return;
    case 'S':  // S1 to S4 are COM1 to COM4, and then again from COM1
      LinkPort = static_cast<uint16_t>(0x3F8 - 0x100 * (n & 1) - 0x10 * ((n >> 1) & 1));
      return;
    default:
      invalid();
  }
}

// --- transfer ------------------------------------------------------------------------------------
void LinkSend(int value) {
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
  switch (LINK) {
    case 'G':
      adapter_send();
      break;
    case 'P':
      outportb(LinkPort + LPT_DATA, invert[LinkReg]);
      break;
    case 'S':
      outportb(LinkPort + UART_MCR, invert[LinkReg]);
      break;
    case 'K': {
      // Bit 1 moves the speaker cone; bit 0, the tone timer's gate, stays shut.
      const int rest = inportb(PORT_SPEAKER) & ~(SPEAKER_GATE | SPEAKER_DATA);
      outportb(PORT_SPEAKER, static_cast<uint8_t>(rest | (LinkReg ? SPEAKER_DATA : 0)));
      break;
    }
  }
}

int LinkRecv() {
  uint8_t lines = LINES_HIGH;
  bool release_after = false;
  switch (LINK) {
    case 'G':
      lines = adapter_lines(&release_after);
      break;
    case 'P':
      lines = (inportb(LinkPort + LPT_STATUS) >> 4) & 3;
      break;
    case 'S':
      lines = (inportb(LinkPort + UART_MSR) >> 4) & 3;
      break;
  }
  const int byte =
      CALC == 83 ? ((Sector1_Page & 8) << 1) | (lines << 2) | LinkReg : (LinkReg << 2) | lines;
  if (release_after) LinkReg = PULL_BOTH;
  return byte;
}
