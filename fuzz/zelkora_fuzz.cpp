// zelkora_fuzz.cpp: the whole calculator on arbitrary bytes.
//
// Each input boots one of the four models on ROM bytes, a RAM image and held keys taken from
// the input, and runs a few interrupt periods of the real core, memory map, ports, keypad,
// periodic service and display. Whatever the bytes, nothing may crash or reach outside its
// arrays (the sanitizers watch), and the RAM image must behave:
//   - an image of the right size loads, one of a wrong size is refused;
//   - a save after the run followed by a load gives back RAM, registers and paging.
//
// Input layout:
//   0        model (bits 0-1: TI-82, 83, 85, 86)
//   1        bits 0-1 periods of 10,000 T-states - 1; bit 4 cold start (no image file);
//            bit 5 image of a wrong size (bit 6: one byte long, else one byte short);
//            bit 7 save, load and compare after the run
//   2-17     held keys, one bit per key code (hotkeys and code 0 are never held)
//   18-81    the first 64 bytes of the image's state trailer (TI-85/86: all 40 or 41)
//   82-      body: repeated to fill the ROM, the image's RAM and the rest of its trailer
// Files go to a scratch directory of their own, never the working directory.
#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>

#include "calculator/calculator.h"
#include "core/z80.h"
#include "display/display.h"
#include "host/system.h"
#include "machine/hardware.h"
#include "machine/keypad.h"
#include "machine/link.h"
#include "machine/state.h"
#include "shell/ramimage.h"
#include "shell/service.h"
#include "shell/session.h"

namespace {

constexpr size_t MODEL = 0, FLAGS = 1, KEYS = 2, TRAILER = 18, BODY = 82;
constexpr size_t KEY_BYTES = 16, TRAILER_SEED = 64;
static_assert(KEYS + KEY_BYTES == TRAILER && TRAILER + TRAILER_SEED == BODY);

constexpr uint8_t PERIODS = 0x03, COLD = 0x10, WRONG_SIZE = 0x20, LONGER = 0x40, ROUND_TRIP = 0x80;
constexpr uint8_t kModels[] = {82, 83, 85, 86};
constexpr int FUZZ_PERIOD = 10000;

// Keys the periodic service acts on: they would open the monitor on the console, leave the
// program or write files.
constexpr uint8_t kHotkeys[] = {KEY_END,  KEY_F11,      KEY_F12,        KEY_PAGEUP, KEY_PAGEDOWN,
                                KEY_HOME, KEY_CAPSLOCK, KEY_SCROLLLOCK, KEY_SYSRQ};

std::string scratch;
uint8_t image[IMAGE_BYTES_MAX + 1];  // room for an image one byte too long

void remove_scratch() {
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "zelkora_fuzz: TI-%d: %s\n", CALC, what);
  std::abort();
}

bool is_hotkey(int k) {
  for (uint8_t h : kHotkeys)
    if (h == k) return true;
  return false;
}

// to[i] = body[(i + shift) % n], a piece at a time.
void fill(uint8_t* to, size_t count, const uint8_t* body, size_t n, size_t shift) {
  if (n == 0) {
    std::memset(to, 0, count);
    return;
  }
  size_t from = shift % n;
  while (count > 0) {
    const size_t piece = std::min(count, n - from);
    std::memcpy(to, body + from, piece);
    to += piece;
    count -= piece;
    from = 0;
  }
}

bool write_image(size_t size) {
  std::FILE* f = std::fopen(SAVfilename, "wb");
  if (!f) return false;
  const bool ok = std::fwrite(image, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

void round_trip() {
  if (!SaveRAM()) fail("save failed");
  const Z80_RegisterSet regs = R;
  const uint8_t paging[] = {Sector1_Page, Sector1_Type, Sector2_Page, Sector2_Type};
  std::memcpy(image, RAM, RAMSIZE + 1);
  std::memset(RAM, 0, RAMSIZE + 1);
  R.PC.W = static_cast<uint16_t>(~regs.PC.W);
  ResetHardware();
  if (!LoadRAM()) fail("the image just saved does not load");
  if (std::memcmp(image, RAM, RAMSIZE + 1) != 0) fail("RAM differs after save and load");
  if (R.PC.D != regs.PC.D || R.SP.D != regs.SP.D || R.AF.D != regs.AF.D || R.HL.D != regs.HL.D)
    fail("registers differ after save and load");
  const uint8_t again[] = {Sector1_Page, Sector1_Type, Sector2_Page, Sector2_Type};
  if (std::memcmp(paging, again, sizeof paging) != 0) fail("paging differs after save and load");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/zelkora-fuzz-XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  scratch = pattern;
  std::atexit(remove_scratch);
  std::snprintf(SAVfilename, sizeof SAVfilename, "%s/image", scratch.c_str());
  SetBMP((scratch + "/snapshot.bmp").c_str());
  link_attach(nullptr);  // the link lines talk to nothing
  SpeedPercent = 0;      // never sleep
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < BODY) return -1;
  const uint8_t flags = data[FLAGS];
  const uint8_t* body = data + BODY;
  const size_t n = size - BODY;

  calculator_power_on(kModels[data[MODEL] & 3]);
  // Shorter periods than the calculator's 50,000 T-states: more interrupts and services per
  // input, and a fuzzer that runs fast enough to find something.
  Z80_IPeriod = Z80_ICount = FUZZ_PERIOD;
  host_clear_quit();
  key_stuck = 0;
  InitRAM = 0;

  const std::span<uint8_t> rom = calculator_rom();
  fill(rom.data(), rom.size(), body, n, 0);

  std::remove(SAVfilename);
  if (!(flags & COLD)) {
    const size_t ram = RAMSIZE + 1;
    const size_t seed = std::min<size_t>(TRAILER_SEED, SAVSIZE - ram);  // TI-85/86: 40, 41
    fill(image, ram, body, n, 7);
    std::memcpy(image + ram, data + TRAILER, seed);
    fill(image + ram + seed, SAVSIZE - ram - seed, body, n, 3);
    size_t file_size = SAVSIZE;
    if (flags & WRONG_SIZE) file_size = (flags & LONGER) ? SAVSIZE + 1 : SAVSIZE - 1;
    if (!write_image(file_size)) fail("cannot write the scratch image");
    const bool loaded = LoadRAM();
    if (loaded != !(flags & WRONG_SIZE)) fail("image size check");
  } else if (!LoadRAM()) {
    fail("cold start refused");
  }

  for (int k = 1; k < KB_KEYS; ++k) {
    if ((data[KEYS + k / 8] >> (k % 8)) & 1 && !is_hotkey(k)) keypad_press(k);
  }

  const int periods = 1 + (flags & PERIODS);
  for (int p = 0; p < periods; ++p) {
    Z80_RunPeriod();
    if (PeriodicService()) fail("the service ended the program");
    calculator_interrupt_step();
  }

  if (flags & ROUND_TRIP) round_trip();
  return 0;
}
