// pcio.cpp: placeholder until the port layer lands; lines read idle, writes are dropped.
#include "host/pcio.h"

int inportb(uint16_t) { return 0xFF; }
void outportb(uint16_t, uint8_t) {}
