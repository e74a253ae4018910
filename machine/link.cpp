// link.cpp: the link port. Until the cable modes land every mode behaves as mode K without
// a speaker: nothing is connected and both lines read high unless the calculator pulls them.
#include "machine/hardware.h"

uint8_t LINK = 'K';
uint16_t LinkPort;
uint8_t LinkReg;
uint8_t LinkSendBit, LinkSendByte, LinkRecvBit, LinkRecvByte, LinkRecvAgain;

void SetLink(signed char letter, signed char digit) {
  (void)digit;
  LINK = static_cast<uint8_t>(letter >= 'a' && letter <= 'z' ? letter - 32 : letter);
}

void LinkSend(int value) {
  if (CALC == 83) {
    LinkReg = value & 3;
    Sector1_Page = static_cast<uint8_t>((Sector1_Page & 7) | ((value & 0x10) >> 1));
  } else {
    LinkReg = (value >> 2) & 3;
  }
}

int LinkRecv() {
  constexpr int lines = 3;  // nobody at the far end: both lines high
  if (CALC == 83) return ((Sector1_Page & 8) << 1) | (lines << 2) | LinkReg;
  return (LinkReg << 2) | lines;
}
