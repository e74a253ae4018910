// ramimage.cpp: the RAM image file, the machine's only lasting state.
//
// The file is the calculator's RAM (32 KB, on the TI-86 128 KB) followed by a state trailer:
//
//   0-23   A F B C D E H L, IX IY PC SP (high byte first), A' F' B' C' D' E' H' L'
//   24-30  IFF1 IFF2 Halted IM I Refresh RefreshLoaded (low byte of each word)
//   31-36  KeypadMask ONmask LinkReg LCDmask LCDon Contrast
//   37-    TI-82: port 2, VidX VidY VidDir VidMode VidScroll, VidRAM 0-767   (811 bytes)
//          TI-83: port 0, port 2, VidX ... VidRAM 0-767                     (812 bytes)
//          TI-85: port 5, VidOffset, PowerReg                               (40 bytes)
//          TI-86: port 5, port 6, VidOffset, PowerReg                       (41 bytes)
//
// No header and no checksum: the four file sizes differ, so one model's image never loads on
// another. The port bytes are what a port read returns and go back through a port write,
// which restores the paging (TI-83 ROM page bit 3 travels in bit 4 of port 0).
// With no image file the machine cold-starts at the ROM's boot entry.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/z80.h"
#include "host/system.h"
#include "machine/hardware.h"
#include "shell/zelkora.h"

uint8_t InitRAM;

namespace {

// --- trailer layout -------------------------------------------------------------------------
enum : unsigned {
  T_PAIRS = 0,       // twelve register pairs, high byte first
  T_WORDS = 24,      // seven register words, low byte
  T_PORT_STATE = 31, // six port state bytes
  T_MODEL = 37,      // the per-model part
};

Z80_Word* const kPairs[] = {&R.AF, &R.BC, &R.DE, &R.HL, &R.IX, &R.IY,
                            &R.PC, &R.SP, &R.AltAF, &R.AltBC, &R.AltDE, &R.AltHL};
uint32_t* const kWords[] = {&R.IFF1, &R.IFF2, &R.Halted, &R.IM, &R.I, &R.Refresh,
                            &R.RefreshLoaded};
uint8_t* const kPortState[] = {&KeypadMask, &ONmask, &LinkReg, &LCDmask, &LCDon, &Contrast};
uint8_t* const kLcdState[] = {&VidX, &VidY, &VidDir, &VidMode, &VidScroll};

static_assert(T_PAIRS + 2 * std::size(kPairs) == T_WORDS);
static_assert(T_WORDS + std::size(kWords) == T_PORT_STATE);
static_assert(T_PORT_STATE + std::size(kPortState) == T_MODEL);
static_assert(T_MODEL + 2 + std::size(kLcdState) + VIDRAM_SHOWN <= TRAILER_ROOM);

enum : uint8_t { PORT_LINK_83 = 0, PORT_PAGE_8283 = 2, PORT_PAGE1_8586 = 5, PORT_PAGE2_86 = 6 };

bool lcd_controller() { return CALC == 82 || CALC == 83; }

void save_trailer(uint8_t* t) {
  unsigned x = T_PAIRS;
  for (const Z80_Word* w : kPairs) {
    t[x++] = w->B.h;
    t[x++] = w->B.l;
  }
  for (const uint32_t* w : kWords) t[x++] = static_cast<uint8_t>(*w);
  for (const uint8_t* b : kPortState) t[x++] = *b;

  if (CALC == 83) t[x++] = static_cast<uint8_t>(Z80_In(PORT_LINK_83));
  if (lcd_controller()) {
    t[x++] = static_cast<uint8_t>(Z80_In(PORT_PAGE_8283));
    for (const uint8_t* b : kLcdState) t[x++] = *b;
    std::memcpy(t + x, VidRAM, VIDRAM_SHOWN);
  } else {
    t[x++] = static_cast<uint8_t>(Z80_In(PORT_PAGE1_8586));
    if (CALC == 86) t[x++] = static_cast<uint8_t>(Z80_In(PORT_PAGE2_86));
    t[x++] = VidOffset;
    t[x++] = PowerReg;
  }
}

// The upper halves of the register words stay as they are (zero); the words of offsets 24-30
// take the byte zero-extended, so Refresh comes back with its low byte only.
void load_trailer(const uint8_t* t) {
  unsigned x = T_PAIRS;
  for (Z80_Word* w : kPairs) {
    w->B.h = t[x++];
    w->B.l = t[x++];
  }
  for (uint32_t* w : kWords) *w = t[x++];
  for (uint8_t* b : kPortState) *b = t[x++];

  if (CALC == 83) Z80_Out(PORT_LINK_83, t[x++]);
  if (lcd_controller()) {
    Z80_Out(PORT_PAGE_8283, t[x++]);
    for (uint8_t* b : kLcdState) *b = t[x++];
    std::memcpy(VidRAM, t + x, VIDRAM_SHOWN);
  } else {
    Z80_Out(PORT_PAGE1_8586, t[x++]);
    if (CALC == 86) Z80_Out(PORT_PAGE2_86, t[x++]);
    VidOffset = t[x++];
    PowerReg = t[x++];
  }
}

// --- cold start -----------------------------------------------------------------------------
// The ROM's power-on code begins with LD A,16h / OUT (4),A (TI-86: LD A,56h); the first such
// place from 0 to 4000h is where execution starts. Without one, PC stays as it was.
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

// The whole image is read here and checked before anything of the running machine changes.
uint8_t image[RAM_BYTES + TRAILER_ROOM];

bool read_image(std::FILE* f) {
  return std::fseek(f, 0, SEEK_END) == 0 && std::ftell(f) == long{SAVSIZE} &&
         std::fseek(f, 0, SEEK_SET) == 0 && std::fread(image, 1, SAVSIZE, f) == SAVSIZE;
}

}  // namespace

bool LoadRAM() {
  if (SAVSIZE == 0 || SAVSIZE > sizeof image) return false;

  std::FILE* f = std::fopen(SAVfilename, "rb");
  if (!f) {
    // Only an image that does not exist means a fresh calculator; one that exists but cannot
    // be opened is refused, so that a later save cannot overwrite it.
    if (errno != ENOENT) return false;
    std::memset(VidRAM, 0xFF, VIDRAM_SHOWN);
    std::memset(RAM, 0xFF, SAVSIZE);
    InitRAM = 1;
    find_boot_entry();
    return true;
  }
  const bool ok = read_image(f);
  const int read_errno = errno;
  std::fclose(f);
  if (!ok) {
    errno = read_errno;  // the reason, for the caller's report
    return false;
  }

  std::memset(VidRAM, 0xFF, VIDRAM_SHOWN);
  std::memcpy(RAM, image, SAVSIZE);
  // Until the first save after a cold start, a load cold-starts again.
  if (InitRAM) {
    find_boot_entry();
  } else {
    load_trailer(RAM + RAMSIZE + 1);
  }
  return true;
}

// The image is written whole to "<name>.tmp" beside the old one, flushed to the disk and
// renamed over it, so the old image stays intact until a complete new one replaces it. An
// image reached through a symbolic link is replaced where the link points, and the new file
// keeps the old one's permissions.
bool SaveRAM() {
  if (SAVSIZE == 0 || SAVSIZE > sizeof image) return false;
  save_trailer(RAM + RAMSIZE + 1);

  static char target[4096];
  if (!host_real_path(SAVfilename, target, sizeof target)) std::strcpy(target, SAVfilename);
  static char temp_name[sizeof target + 8];
  std::snprintf(temp_name, sizeof temp_name, "%s.tmp", target);
  std::FILE* f = std::fopen(temp_name, "wb");
  if (!f) return false;
  host_copy_permissions(target, f);
  bool ok = std::fwrite(RAM, 1, SAVSIZE, f) == SAVSIZE && host_sync_file(f);
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(temp_name, target) != 0) {
    const int save_errno = errno;
    std::remove(temp_name);
    errno = save_errno;  // the reason, for the caller's report
    return false;
  }
  InitRAM = 0;
  return true;
}
