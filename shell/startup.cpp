// startup.cpp: the command line, the model and its files, and the way into the main loop.
//
//   zelkora [calc] [options]
//   calc: 82, 83, 85 or 86 (RAM image image.<calc>), or a RAM image name whose text after the
//         first "." is one of them (work.86)
//   options: -bmp name, -help, -link mode, -rom name, -script file, -seed number,
//            -speed percent, -scale n, -frame, -nokeypad, -send file (repeatable),
//            -receive dir, -get name (repeatable; all: every variable), -symbols file,
//            -debugger
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/z80.h"
#include "debugger/debugger.h"
#include "display/display.h"
#include "host/cables.h"
#include "host/console.h"
#include "host/files.h"
#include "host/speaker.h"
#include "host/system.h"
#include "machine/hardware.h"
#include "machine/keypad.h"
#include "script/recorder.h"
#include "script/runner.h"
#include "shell/transfers.h"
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
  std::printf("-script [filename]\t: run the script (- : standard input) with no window\n");
  std::printf("-seed [number]\t\t: the R register's start, default 0 with -script\n");
  std::printf("-speed [percent]\t: emulation speed, 0 = as fast as possible\n");
  std::printf("-scale [n]\t\t: window size, LCD pixels to screen pixels (1 to 16)\n");
  std::printf("-frame\t\t\t: show the whole 320 x 200 screen frame, no keypad\n");
  std::printf("-nokeypad\t\t: show the LCD without the keypad (Num Lock toggles)\n");
  std::printf("-send [filename]\t: send a calculator file once it runs (repeatable)\n");
  std::printf("-receive [directory]\t: where received variables go (default: here)\n");
  std::printf("-get [name]\t\t: fetch a variable, all: every one (TI-83/86; repeatable)\n");
  std::printf("-symbols [filename]\t: the debugger's symbols (pasmo's symbol file)\n");
  std::printf("-debugger\t\t: start in the debugger, before the first instruction\n");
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

// A ROM or RAM image name is taken in lower case; when no file has the lower-cased name and
// one has the name as typed, as typed, so that a name with capitals works on a file system
// that tells the cases apart.
static void choose_case(char* name) {
  char lower[NAME_BYTES];
  std::strcpy(lower, name);
  to_lower(lower);
  if (std::strcmp(lower, name) != 0 && !host_file_exists(lower) && host_file_exists(name)) return;
  std::strcpy(name, lower);
}

bool LoadROM() {
  const std::string what = "a TI-" + std::to_string(CALC) + " ROM image";
  if (const std::optional<FileFault> fault = host_read_file(ROMfilename, ROM, ROMSIZE, what.c_str())) {
    FileFailure = fault->reason;
    errno = fault->error;
    return false;
  }
  return true;
}

bool OpenROM(const char* name) {
  if (std::strlen(name) >= static_cast<size_t>(NAME_BYTES)) {
    FileFailure = "the name is longer than 255 characters";
    errno = ENAMETOOLONG;
    return false;
  }
  const std::string what = "a TI-" + std::to_string(CALC) + " ROM image";
  std::vector<uint8_t> rom(ROMSIZE);
  if (const std::optional<FileFault> fault =
          host_read_file(name, rom.data(), ROMSIZE, what.c_str())) {
    FileFailure = fault->reason;
    errno = fault->error;
    return false;
  }
  std::copy(rom.begin(), rom.end(), ROM);
  std::strcpy(ROMfilename, name);
  return true;
}

// The RAM image is locked before it is read, so that a second program on it is refused before
// it reads or writes anything of it. The reason follows the fatal message on stderr.
bool LoadMEM(const char* rom_name, const char* sav_name) {
  SetModelSizes();
  FileFailure = "the name is longer than 255 characters";
  const char* failed = nullptr;
  if (!set_name(ROMfilename, rom_name)) {
    failed = rom_name;
  } else if (!set_name(SAVfilename, sav_name)) {
    failed = sav_name;
  } else if (!LoadROM()) {
    failed = ROMfilename;
  } else if (!LockRAM() || !LoadRAM()) {
    failed = SAVfilename;
  }
  if (!failed) return true;
  load_error(failed);
  std::fflush(stdout);
  std::fprintf(stderr, "zelkora: %s: %s\n", failed, FileFailure.c_str());
  return false;
}

// A whole number from `least` to `most`, digits only.
template <typename T>
static bool parse_number(const char* s, uint64_t least, uint64_t most, T* out) {
  if (*s == 0) return false;
  uint64_t v = 0;
  for (; *s; ++s) {
    if (*s < '0' || *s > '9') return false;
    v = v * 10 + static_cast<uint64_t>(*s - '0');
    if (v > most) return false;
  }
  if (v < least) return false;
  *out = static_cast<T>(v);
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
  // and is the last word is ignored, except -script: a run meant to be scripted that went on
  // in a window would never end on a build machine. -frame, -nokeypad and -debugger take none.
  session.cable = std::make_unique<SpeakerCable>();
  const char* script_name = nullptr;
  std::vector<std::string> sends, gets;
  std::optional<uint32_t> seed;
  WindowOptions window;
  for (int i = 2; i < argc; ++i) {
    const char* arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (std::strcmp(arg, "-help") == 0) return Help();
    if (!value && std::strcmp(arg, "-script") == 0) return invalid_parameters();
    if (std::strcmp(arg, "-frame") == 0) window.frame = true;
    if (std::strcmp(arg, "-nokeypad") == 0) window.keypad = false;
    if (std::strcmp(arg, "-debugger") == 0) session.debugger_at_start = true;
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
    } else if (std::strcmp(arg, "-script") == 0) {
      script_name = value;
    } else if (std::strcmp(arg, "-seed") == 0) {
      seed.emplace();
      if (!parse_number(value, 0, UINT32_MAX, &*seed)) return invalid_parameters();
    } else if (std::strcmp(arg, "-send") == 0) {
      sends.emplace_back(value);
    } else if (std::strcmp(arg, "-get") == 0) {
      gets.emplace_back(value);
    } else if (std::strcmp(arg, "-symbols") == 0) {
      if (std::optional<std::string> error = debugger::the_debugger().symbols().load_file(value)) {
        std::fprintf(stderr, "zelkora: -symbols: %s\n", error->c_str());
        return invalid_parameters();
      }
    } else if (std::strcmp(arg, "-receive") == 0) {
      if (!SetReceiveDir(value)) {
        std::fprintf(stderr, "zelkora: -receive %s: %s\n", value, FileFailure.c_str());
        return invalid_parameters();
      }
    }
  }
  // In mode K the speaker clicks, and what the calculator sends is received. A scripted run
  // clicks no speaker: it runs far faster than the sound could follow.
  if (LINK == 'K') session.cable = ReceivingCable(script_name ? nullptr : std::make_unique<SpeakerCable>());
  link_attach(session.cable.get());
  // The refresh register's start, which a real Z80 leaves to chance; a RAM image brings its own.
  if (seed || script_name) R.Refresh = seed.value_or(0);

  choose_case(rom_name);
  choose_case(sav_name);
  if (!LoadMEM(rom_name, sav_name)) return FATAL;
  if (script_name) {
    // A scripted run has no one at the debugger to go on with it.
    if (session.debugger_at_start) {
      std::fprintf(stderr, "zelkora: -debugger cannot be used with -script\n");
      return invalid_parameters();
    }
    if (std::optional<int> failed = LoadScript(script_name)) return failed;
  }

  for (const std::string& file : sends) SendFile(file);
  for (const std::string& name : gets) GetVariable(name);

  host_install_signals();
  const char* video = std::getenv("ZELKORA_VIDEO");
  if (!session.script && (!video || std::strcmp(video, "headless") != 0)) {
    std::string why = "unknown reason";
    session.window = Window::open(WindowTitle(nullptr), window, &why);
    if (!session.window) std::fprintf(stderr, "zelkora: no window (%s): running without one\n", why.c_str());
    InstallMenus();
    InstallDebuggerMenu();
  }
  InitDisplay();
  keypad_release_all();
  return std::nullopt;
}
