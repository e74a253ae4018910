// startup.cpp: the command line, the model and its files, and the way into the main loop.
//
//   zelkora [calc] [options]
//   calc: 82, 83, 85 or 86 (RAM image image.<calc>), or a RAM image name whose text after the
//         first "." is one of them (work.86)
//   options: -bmp name, -help, -link mode, -rom name, -speed percent, -scale n, -frame,
//            -nokeypad
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/z80.h"
#include "display/display.h"
#include "host/cables.h"
#include "host/console.h"
#include "host/speaker.h"
#include "host/system.h"
#include "machine/hardware.h"
#include "machine/keypad.h"
#include "shell/zelkora.h"

char ROMfilename[NAME_BYTES];
char SAVfilename[NAME_BYTES];
int SpeedPercent = 100;
Session session;

constexpr double VERSION = 0.4;
constexpr long SPEED_MAX = 10000;
constexpr int FATAL = -1;  // the exit status of a fatal message: 255 to the shell

// --- fatal messages -------------------------------------------------------------------------
static int invalid_parameters() {
  std::printf("\aInvalid paramaters!\n");
  return FATAL;
}

static void load_error(const char* name) { std::printf("\aError loading %s!\n", name); }

int Help() {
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
  std::printf("-scale [n]\t\t: window size, LCD pixels to screen pixels (1 to 16)\n");
  std::printf("-frame\t\t\t: show the whole 320 x 200 screen frame, no keypad\n");
  std::printf("-nokeypad\t\t: show the LCD without the keypad (Num Lock toggles)\n");
  return 0;
}

// --- model and files ------------------------------------------------------------------------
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

bool LoadROM() {
  std::FILE* f = std::fopen(ROMfilename, "rb");
  if (!f) return false;
  const bool size_ok = std::fseek(f, 0, SEEK_END) == 0 && std::ftell(f) == long{ROMSIZE} &&
                       std::fseek(f, 0, SEEK_SET) == 0;
  const bool read_ok = size_ok && std::fread(ROM, 1, ROMSIZE, f) == ROMSIZE;
  std::fclose(f);
  return read_ok;
}

bool LoadMEM(const char* rom_name, const char* sav_name) {
  SetModelSizes();
  const char* failed = nullptr;
  if (!set_name(ROMfilename, rom_name)) {
    failed = rom_name;
  } else if (!set_name(SAVfilename, sav_name)) {
    failed = sav_name;
  } else if (!LoadROM()) {
    failed = ROMfilename;
  } else if (!LoadRAM()) {
    failed = SAVfilename;
  }
  if (failed) load_error(failed);
  return failed == nullptr;
}

// A whole number from `least` to `most`, digits only.
static bool parse_number(const char* s, long least, long most, int* out) {
  if (*s == 0) return false;
  long v = 0;
  for (; *s; ++s) {
    if (*s < '0' || *s > '9') return false;
    v = v * 10 + (*s - '0');
    if (v > most) return false;
  }
  if (v < least) return false;
  *out = static_cast<int>(v);
  return true;
}

// --- the link cable ---------------------------------------------------------------------------
// The cable of the mode just set. A link adapter is opened at once, so that a port that
// cannot be opened is reported where the option stands; the emulator then runs on with a
// dead link.
static std::unique_ptr<LinkCable> make_cable(char digit) {
  const int n = digit - '1';
  switch (LINK) {
    case 'G': {
      auto adapter = std::make_unique<AdapterCable>(n);
      if (adapter->is_open()) return adapter;
      std::printf("Error opening COM port!\a\n");
      std::fflush(stdout);
      std::fprintf(stderr, "%s\n", adapter->error().c_str());
      return nullptr;
    }
    case 'P': return std::make_unique<ParallelCable>(n);
    case 'S': return std::make_unique<ModemCable>(n & 3);  // S5 to S9 are COM1 to COM4 again
    default: return std::make_unique<SpeakerCable>();
  }
}

// --- start-up -------------------------------------------------------------------------------
std::optional<int> StartUp(int argc, char** argv) {
  clrscr();
  Z80_Reset();

  if (argc == 2 && std::strcmp(argv[1], "-help") == 0) return Help();
  if (argc < 2) return Help();

  char rom_name[NAME_BYTES];
  char sav_name[NAME_BYTES];

  // The model: a number, or the text after the first "." of a RAM image name.
  uint8_t model = model_byte(argv[1]);
  if (IsModel(model)) {
    std::snprintf(sav_name, sizeof sav_name, "image.%d", model);
  } else {
    const char* dot = std::strchr(argv[1], '.');
    if (!dot) return invalid_parameters();
    model = model_byte(dot + 1);
    if (!IsModel(model) || !set_name(sav_name, argv[1])) return invalid_parameters();
  }
  SetCalc(model);
  std::snprintf(rom_name, sizeof rom_name, "ti%d.rom", model);

  // Options. A value is itself examined as an option in its turn; an option that takes a value
  // and is the last word is ignored. -frame and -nokeypad take none.
  session.cable = std::make_unique<SpeakerCable>();
  WindowOptions window;
  for (int i = 2; i < argc; ++i) {
    const char* arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (std::strcmp(arg, "-help") == 0) return Help();
    if (std::strcmp(arg, "-frame") == 0) window.frame = true;
    if (std::strcmp(arg, "-nokeypad") == 0) window.keypad = false;
    if (!value) continue;
    if (std::strcmp(arg, "-bmp") == 0) {
      if (!SetBMP(value)) return invalid_parameters();
    } else if (std::strcmp(arg, "-link") == 0) {
      const char digit = value[0] ? value[1] : 0;
      if (!SetLink(static_cast<signed char>(value[0]), static_cast<signed char>(digit)))
        return invalid_parameters();
      session.cable = make_cable(digit);
    } else if (std::strcmp(arg, "-rom") == 0) {
      if (!set_name(rom_name, value)) return invalid_parameters();
    } else if (std::strcmp(arg, "-speed") == 0) {
      if (!parse_number(value, 0, SPEED_MAX, &SpeedPercent)) return invalid_parameters();
    } else if (std::strcmp(arg, "-scale") == 0) {
      if (!parse_number(value, 1, MAX_WINDOW_SCALE, &window.scale)) return invalid_parameters();
    }
  }
  link_attach(session.cable.get());

  // The names are taken in lower case. A ROM the user named exactly still loads on a file
  // system that tells the cases apart.
  char rom_lower[NAME_BYTES];
  std::strcpy(rom_lower, rom_name);
  to_lower(rom_lower);
  to_lower(sav_name);
  const bool typed = std::strcmp(rom_lower, rom_name) != 0 && open_error(rom_lower) == ENOENT &&
                     open_error(rom_name) == 0;

  if (!LoadMEM(typed ? rom_name : rom_lower, sav_name)) return FATAL;

  host_install_signals();
  const char* video = std::getenv("ZELKORA_VIDEO");
  if (!video || std::strcmp(video, "headless") != 0) {
    std::string why = "unknown reason";
    session.window = Window::open(WindowTitle(nullptr), window, &why);
    if (!session.window) std::fprintf(stderr, "zelkora: no window (%s): running without one\n", why.c_str());
  }
  InitDisplay();
  keypad_release_all();
  return std::nullopt;
}
