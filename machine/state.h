// state.h: the RAM image, the machine's only lasting state, as bytes.
//
// Owns nothing. Offers the image's size per model, SaveState and LoadState, which write the
// whole machine into an image and restore it from one without any port access (the ports'
// bytes of the trailer are computed from the machine's fields), and ColdStart.
// Calls nothing but the machine's fields; reading and writing the file is the front end's.
//
// The image is the calculator's RAM (32 KB, on the TI-86 128 KB) followed by a state trailer:
//
//   0-23   A F B C D E H L, IX IY PC SP (high byte first), A' F' B' C' D' E' H' L'
//   24-30  IFF1 IFF2 Halted IM I Refresh RefreshLoaded (low byte of each word)
//   31-36  KeypadMask ONmask LinkReg LCDmask LCDon Contrast
//   37-    TI-82: port 2, VidX VidY VidDir VidMode VidScroll, VidRAM 0-767   (811 bytes)
//          TI-83: port 0, port 2, VidX ... VidRAM 0-767                     (812 bytes)
//          TI-85: port 5, VidOffset, PowerReg                               (40 bytes)
//          TI-86: port 5, port 6, VidOffset, PowerReg                       (41 bytes)
//
// No header and no checksum: the four sizes differ, so one model's image never loads on
// another. A port byte is what a read of that port returns at the moment of the save; the
// load restores what a write of it sets (the paging, and on the TI-83 LinkReg and ROM page bit
// 3 from port 0), but sends nothing down the link.
#pragma once

#include <cstdint>

constexpr uint32_t IMAGE_BYTES_MAX = 131113;  // the TI-86's image, the largest

// Writes SAVSIZE bytes (set by SetModelSizes) into image.
void SaveState(uint8_t* image);

// Restores RAM and the whole state from SAVSIZE bytes of image. The TI-82/83 display memory
// not covered by the image is dark.
void LoadState(const uint8_t* image);

// A fresh calculator: the TI-82/83 display memory dark, RAM erased to 0xFF (or, given an image,
// its RAM part), PC at the ROM's boot entry (the first LD A,16h / OUT (4),A from 0 to 4000h;
// TI-86: LD A,56h), or left as it was when the ROM has none. Nothing else changes.
void ColdStart(const uint8_t* image = nullptr);
