// state.cpp: the RAM image's state trailer, written from and read into the machine's fields.
#include "machine/state.h"

#include <cstring>
#include <iterator>

#include "core/z80.h"
#include "machine/hardware.h"
#include "machine/link.h"

namespace {

enum : unsigned {
  T_PAIRS = 0,        // twelve register pairs, high byte first
  T_WORDS = 24,       // seven register words, low byte
  T_PORT_STATE = 31,  // six port state bytes
  T_MODEL = 37,       // the per-model part
};

Z80_Word* const kPairs[] = {&R.AF, &R.BC, &R.DE,    &R.HL,    &R.IX,    &R.IY,
                            &R.PC, &R.SP, &R.AltAF, &R.AltBC, &R.AltDE, &R.AltHL};
uint32_t* const kWords[] = {&R.IFF1, &R.IFF2, &R.Halted, &R.IM, &R.I, &R.Refresh, &R.RefreshLoaded};
uint8_t* const kPortState[] = {&KeypadMask, &ONmask, &LinkReg, &LCDmask, &LCDon, &Contrast};
uint8_t* const kLcdState[] = {&VidX, &VidY, &VidDir, &VidMode, &VidScroll};

static_assert(T_PAIRS + 2 * std::size(kPairs) == T_WORDS);
static_assert(T_WORDS + std::size(kWords) == T_PORT_STATE);
static_assert(T_PORT_STATE + std::size(kPortState) == T_MODEL);
static_assert(RAM_BYTES + 41 == IMAGE_BYTES_MAX, "the TI-86 image: 128 KB and 41 bytes");

bool lcd_controller() { return CALC == 82 || CALC == 83; }

void save_trailer(uint8_t* t) {
  unsigned x = T_PAIRS;
  for (const Z80_Word* w : kPairs) {
    t[x++] = w->B.h;
    t[x++] = w->B.l;
  }
  for (const uint32_t* w : kWords) t[x++] = static_cast<uint8_t>(*w);
  for (const uint8_t* b : kPortState) t[x++] = *b;

  if (CALC == 83) t[x++] = static_cast<uint8_t>(LinkPeek());
  t[x++] = PageByte(1);
  if (CALC == 86) t[x++] = PageByte(2);
  if (lcd_controller()) {
    for (const uint8_t* b : kLcdState) t[x++] = *b;
    std::memcpy(t + x, VidRAM, VIDRAM_SHOWN);
  } else {
    t[x++] = VidOffset;
    t[x++] = PowerReg;
  }
}

// The upper halves of the register words stay as they are (zero); the words of offsets 24-30
// take the byte zero-extended, so Refresh comes back with its low byte only. On the TI-83 the
// port 0 byte gives LinkReg (bits 1-0) and ROM page bit 3 (bit 4) again, before the port 2
// byte gives the page's bits 0-2.
void load_trailer(const uint8_t* t) {
  unsigned x = T_PAIRS;
  for (Z80_Word* w : kPairs) {
    w->B.h = t[x++];
    w->B.l = t[x++];
  }
  for (uint32_t* w : kWords) *w = t[x++];
  for (uint8_t* b : kPortState) *b = t[x++];

  if (CALC == 83) LinkLatch(t[x++]);
  SetPageByte(1, t[x++]);
  if (CALC == 86) SetPageByte(2, t[x++]);
  if (lcd_controller()) {
    for (uint8_t* b : kLcdState) *b = t[x++];
    std::memcpy(VidRAM, t + x, VIDRAM_SHOWN);
  } else {
    VidOffset = t[x++];
    PowerReg = t[x++];
  }
}

// The ROM's power-on code begins with LD A,16h / OUT (4),A (TI-86: LD A,56h).
constexpr unsigned BOOT_SEARCH_END = 0x4000;

void find_boot_entry() {
  const uint8_t port4 = CALC == 86 ? 0x56 : 0x16;
  const uint8_t entry[] = {0x3E, port4, 0xD3, 0x04};
  for (unsigned x = 0; x <= BOOT_SEARCH_END; ++x) {
    if (std::memcmp(ROM + x, entry, sizeof entry) == 0) {
      R.PC.D = x;
      return;
    }
  }
}

}  // namespace

void SaveState(uint8_t* image) {
  std::memcpy(image, RAM, RAMSIZE + 1);
  save_trailer(image + RAMSIZE + 1);
}

void LoadState(const uint8_t* image) {
  std::memset(VidRAM, 0xFF, VIDRAM_SHOWN);
  std::memcpy(RAM, image, RAMSIZE + 1);
  load_trailer(image + RAMSIZE + 1);
}

void ColdStart(const uint8_t* image) {
  std::memset(VidRAM, 0xFF, VIDRAM_SHOWN);
  if (image) {
    std::memcpy(RAM, image, RAMSIZE + 1);
  } else {
    std::memset(RAM, 0xFF, RAMSIZE + 1);
  }
  find_boot_entry();
}
