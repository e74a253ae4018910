// startup.cpp: the command line, the model and its files, and the way into the run loop.
//
//   zelkora [calc] [options]
//   calc: 82, 83, 85 or 86 (RAM image image.<calc>), or a RAM image name whose text after the
//         first "." is one of them (work.86)
//   options: -bmp name, -help, -link mode, -rom name, -speed percent
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/z80.h"
#include "display/display.h"
#include "host/console.h"
#include "host/keyboard.h"
#include "host/system.h"
#include "host/video.h"
#include "machine/hardware.h"
#include "shell/zelkora.h"

char ROMfilename[NAME_BYTES];
char SAVfilename[NAME_BYTES];
int SpeedPercent = 100;

constexpr double VERSION = 0.4;
constexpr long SPEED_MAX = 10000;

// --- fatal messages -------------------------------------------------------------------------
[[noreturn]] static void invalid_parameters() {
  std::printf("\aInvalid paramaters!\n");
  std::exit(-1);
}

[[noreturn]] static void load_error(const char* name) {
  std::printf("\aError loading %s!\n", name);
  std::exit(-1);
}

void Help() {
  std::printf("Zelkora v%.1f", VERSION);
  std::printf("\nThe Zelkora developers");
  std::printf("\nzelkora@example.org");
  std::printf("\nhttps://example.org/zelkora");
  std::printf("\n--------------------------------------------------------------------------------");
  std::printf("Usage: zelkora [calc] [options]");
  std::printf("\n--------------------------------------------------------------------------------");
  std::printf("-bmp [filename]\t\t: specify BMP filename for snapshot");
  std::printf("\n-help\t\t\t: show this screen");
  std::printf("\n-link [Gx,Px,Sx,K]\t: link options");
  std::printf("\n-rom [filename]\t\t: specify alternate ROM filename\n");
  std::printf("-speed [percent]\t: emulation speed, 0 = as fast as possible\n");
  std::exit(0);
}

// --- model and files ------------------------------------------------------------------------
void SetCalc(int model) {
  CALC = static_cast<uint8_t>(model);
  RefreshPaging();
}

static bool is_model(uint8_t m) { return m == 82 || m == 83 || m == 85 || m == 86; }

// The usual decimal conversion (white space, a sign, digits up to the first other character;
// no digits is 0), kept to its low 8 bits. Arithmetic wraps, so an over-long number still
// gives the low 8 bits of what was written.
static uint8_t model_byte(const char* s) {
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
  const bool negative = *s == '-';
  if (*s == '+' || *s == '-') ++s;
  unsigned v = 0;
  for (; *s >= '0' && *s <= '9'; ++s) v = v * 10 + static_cast<unsigned>(*s - '0');
  return static_cast<uint8_t>(negative ? 0u - v : v);
}

// Copies a name into a 256-byte name buffer; a longer name does not fit and is refused.
static bool set_name(char* buffer, const char* name) {
  if (std::strlen(name) >= static_cast<size_t>(NAME_BYTES)) return false;
  std::strcpy(buffer, name);
  return true;
}

static void to_lower(char* s) {
  for (; *s; ++s) {
    if (*s >= 'A' && *s <= 'Z') *s = static_cast<char>(*s - 'A' + 'a');
  }
}

// 0 when the file opens for reading, else the reason it does not.
static int open_error(const char* name) {
  std::FILE* f = std::fopen(name, "rb");
  if (!f) return errno;
  std::fclose(f);
  return 0;
}

void LoadROM() {
  std::FILE* f = std::fopen(ROMfilename, "rb");
  if (!f) load_error(ROMfilename);
  const bool size_ok = std::fseek(f, 0, SEEK_END) == 0 && std::ftell(f) == long{ROMSIZE} &&
                       std::fseek(f, 0, SEEK_SET) == 0;
  const bool read_ok = size_ok && std::fread(ROM, 1, ROMSIZE, f) == ROMSIZE;
  std::fclose(f);
  if (!read_ok) load_error(ROMfilename);
}

void LoadMEM(const char* rom_name, const char* sav_name) {
  SetModelSizes();
  if (!set_name(ROMfilename, rom_name)) load_error(rom_name);
  if (!set_name(SAVfilename, sav_name)) load_error(sav_name);
  LoadROM();
  if (!LoadRAM()) load_error(SAVfilename);
}

// A whole number 0..10000, digits only.
static bool parse_speed(const char* s, int* percent) {
  if (*s == 0) return false;
  long v = 0;
  for (; *s; ++s) {
    if (*s < '0' || *s > '9') return false;
    v = v * 10 + (*s - '0');
    if (v > SPEED_MAX) return false;
  }
  *percent = static_cast<int>(v);
  return true;
}

// --- start-up -------------------------------------------------------------------------------
void StartUp(int argc, char** argv) {
  clrscr();
  Z80_Reset();

  if (argc == 2 && std::strcmp(argv[1], "-help") == 0) Help();
  if (argc < 2) Help();

  char rom_name[NAME_BYTES];
  char sav_name[NAME_BYTES];

  // The model: a number, or the text after the first "." of a RAM image name.
  uint8_t model = model_byte(argv[1]);
  if (is_model(model)) {
    std::snprintf(sav_name, sizeof sav_name, "image.%d", model);
  } else {
    const char* dot = std::strchr(argv[1], '.');
    if (!dot) invalid_parameters();
    model = model_byte(dot + 1);
    if (!is_model(model) || !set_name(sav_name, argv[1])) invalid_parameters();
  }
  SetCalc(model);
  std::snprintf(rom_name, sizeof rom_name, "ti%d.rom", model);

  // Options. A value is itself examined as an option in its turn; an option that is the last
  // word has no value and is ignored.
  for (int i = 2; i < argc; ++i) {
    const char* arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (std::strcmp(arg, "-help") == 0) Help();
    if (!value) continue;
    if (std::strcmp(arg, "-bmp") == 0) {
      if (!SetBMP(value)) invalid_parameters();
    } else if (std::strcmp(arg, "-link") == 0) {
      SetLink(static_cast<signed char>(value[0]),
              static_cast<signed char>(value[0] ? value[1] : 0));
    } else if (std::strcmp(arg, "-rom") == 0) {
      if (!set_name(rom_name, value)) invalid_parameters();
    } else if (std::strcmp(arg, "-speed") == 0) {
      if (!parse_speed(value, &SpeedPercent)) invalid_parameters();
    }
  }

  // The names are taken in lower case. A ROM the user named exactly still loads on a file
  // system that tells the cases apart.
  char rom_lower[NAME_BYTES];
  std::strcpy(rom_lower, rom_name);
  to_lower(rom_lower);
  to_lower(sav_name);
  const bool typed = std::strcmp(rom_lower, rom_name) != 0 && open_error(rom_lower) == ENOENT &&
                     open_error(rom_name) == 0;

  LoadMEM(typed ? rom_name : rom_lower, sav_name);

  host_install_signals();
  char title[32];
  TitleText(title, sizeof title, nullptr);
  video_use_window(title);
  InitDisplay();
  kb_install(0);
}
