// startup.cpp: the command line, the model and its files, and the way into the main loop.
//
//   zelkora [calc] [options]
//   calc: 82, 83, 85 or 86 (RAM image image.<calc>), or a RAM image name whose suffix is one
//         of them (work.86)
//   options: the table kOptions (-bmp name, -help, -link mode, -rom name, -script file,
//            -seed number, -speed percent, -scale n, -frame, -nokeypad, -nosound, -keys mode,
//            -send file
//            (repeatable), -receive dir, -get name (repeatable; all: every variable),
//            -symbols file, -debugger)
//   An unknown option or a stray word is ignored with a warning on stderr; a value that is
//   refused ends the start with "Invalid paramaters!" and the reason on stderr.
#include "shell/startup.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "calculator/calculator.h"
#include "core/z80.h"
#include "debugger/debugger.h"
#include "display/display.h"
#include "host/cables.h"
#include "host/console.h"
#include "host/file_chooser.h"
#include "host/files.h"
#include "host/firmware.h"
#include "host/speaker.h"
#include "host/system.h"
#include "machine/hardware.h"
#include "machine/keypad.h"
#include "script/recorder.h"
#include "script/runner.h"
#include "shell/commands.h"
#include "shell/debugging.h"
#include "shell/key_map.h"
#include "shell/menu.h"
#include "shell/ramimage.h"
#include "shell/scripted.h"
#include "shell/session.h"
#include "shell/settings.h"
#include "shell/title.h"
#include "shell/transfers.h"

constexpr double VERSION = 0.4;
constexpr int FATAL = -1;  // the exit status of a fatal message: 255 to the shell

// --- fatal messages and warnings -------------------------------------------------------------
// A word of the command line as a message names it; an empty one as "".
static std::string shown(const char* word) { return *word ? word : "\"\""; }

// The reason follows the fatal message on stderr: the word that was refused and what was
// expected in its place.
static int invalid_parameters(const std::string& word, const std::string& why) {
  std::printf("\aInvalid paramaters!\n");
  std::fflush(stdout);
  std::fprintf(stderr, "zelkora: %s: %s\n", word.c_str(), why.c_str());
  return FATAL;
}

static void warn(const char* word, const char* what) {
  std::fprintf(stderr, "zelkora: warning: %s: %s\n", word, what);
}

static void load_error(const char* name) { std::printf("\aError loading %s!\n", name); }

// --- model and files ------------------------------------------------------------------------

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

static std::string folder_of(const char* name) {
  const char* slash = std::strrchr(name, '/');
  if (!slash) return ".";
  return slash == name ? "/" : std::string(name, slash);
}

// A ROM or RAM image name is taken as typed where a file has that name, and in lower case
// where only a file of the lower-cased name is there (a name typed in capitals finds its file,
// as on the calculators' home system); a new image is made as typed where its folder is there
// (Case/Work.83 with only Case/ made), and lower-cased where only the lower-cased folder is.
static void choose_case(char* name) {
  char lower[NAME_BYTES];
  std::strcpy(lower, name);
  to_lower(lower);
  if (std::strcmp(lower, name) == 0 || host_file_exists(name)) return;
  if (host_file_exists(lower) || (!host_directory_exists(folder_of(name).c_str()) &&
                                  host_directory_exists(folder_of(lower).c_str())))
    std::strcpy(name, lower);
}

// The RAM image is locked before it is read, so that a second program on it is refused before
// it reads or writes anything of it. The reason follows the fatal message on stderr.
bool LoadMEM(const char* rom_name, const char* sav_name) {
  calculator_set_model(CALC);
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

bool SetLinkValue(const char* value) {
  const char digit = value[0] ? value[1] : 0;
  if (digit && value[2]) return false;  // G10 is no COM1, nor G1x
  return SetLink(static_cast<signed char>(value[0]), static_cast<signed char>(digit));
}

// --- options --------------------------------------------------------------------------------
// What the options ask for, acted on once every word has been read.
struct Options {
  char rom_name[NAME_BYTES];
  const char* script_name = nullptr;
  std::vector<std::string> sends, gets;
  std::optional<uint32_t> seed;
  WindowOptions window;
  bool help = false;
  Settings kept;   // the settings file's, under the command line's
  Settings given;  // what the command line set (only for this run: the file keeps its own)
};

// Takes an option's value (nullptr for an option without one). False refuses it: the start
// ends with "Invalid paramaters!" and, on stderr, *why, or the option's `expects` when the
// setter leaves *why empty.
using Setter = bool (*)(Options& o, const char* value, std::string* why);

struct Option {
  const char* name;
  const char* usage;    // its line of the usage text
  const char* expects;  // what the value is; nullptr: the option takes none
  bool needs_value;     // true: the option as the last word is invalid, not ignored
  Setter set;
};

static bool name_too_long(std::string* why) {
  *why = "the name is longer than 255 characters";
  return false;
}

// The options, in the order of the usage text: what the command line knows, -help shows and
// the warnings name. An option that takes a value and is the last word is ignored with a
// warning, except -script: a run meant to be scripted that went on in a window would never end
// on a build machine.
constexpr Option kOptions[] = {
    {"-bmp", "-bmp [filename]\t\t: specify BMP filename for snapshot", "a file name", false,
     [](Options&, const char* v, std::string* why) { return SetBMP(v) || name_too_long(why); }},
    {"-help", "-help\t\t\t: show this screen", nullptr, false,
     [](Options& o, const char*, std::string*) {
       o.help = true;
       return true;
     }},
    {"-link", "-link [Gx,Px,Sx,K]\t: link options", "K, G1 to G9, P1 to P9 or S1 to S9", false,
     [](Options&, const char* v, std::string*) {
       if (!SetLinkValue(v)) return false;
       session.cable = make_cable(v[1]);
       return true;
     }},
    {"-rom", "-rom [filename]\t\t: specify alternate ROM filename", "a file name", false,
     [](Options& o, const char* v, std::string* why) {
       // "free": Zelkora's own firmware for the model, wherever it was built or installed.
       const std::string free = std::strcmp(v, "free") == 0 ? host_free_firmware(CALC) : v;
       return set_name(o.rom_name, free.c_str()) || name_too_long(why);
     }},
    {"-script", "-script [filename]\t: run the script (- : standard input) with no window",
     "a script file (- reads standard input)", true,
     [](Options& o, const char* v, std::string*) {
       o.script_name = v;
       return true;
     }},
    {"-seed", "-seed [number]\t\t: the R register's start, default 0 with -script",
     "a whole number from 0 to 4294967295", false,
     [](Options& o, const char* v, std::string*) {
       o.seed.emplace();
       return parse_number(v, 0, UINT32_MAX, &*o.seed);
     }},
    {"-speed", "-speed [percent]\t: emulation speed, 0 = as fast as possible",
     "a percentage from 0 to 10000", false,
     [](Options& o, const char* v, std::string*) {
       o.given.speed = 0;
       return parse_number(v, 0, SPEED_MAX, &SpeedPercent);
     }},
    {"-scale", "-scale [n]\t\t: window size, LCD pixels to screen pixels (1 to 16)",
     "a whole number from 1 to 16", false,
     [](Options& o, const char* v, std::string*) {
       o.given.scale = 0;
       return parse_number(v, 1, MAX_WINDOW_SCALE, &o.window.scale);
     }},
    {"-frame", "-frame\t\t\t: show the whole 320 x 200 screen frame, no keypad", nullptr, false,
     [](Options& o, const char*, std::string*) {
       o.window.frame = true;
       return true;
     }},
    {"-nokeypad", "-nokeypad\t\t: show the LCD without the keypad (Num Lock toggles)", nullptr,
     false,
     [](Options& o, const char*, std::string*) {
       o.window.keypad = false;
       o.given.keypad = false;
       return true;
     }},
    {"-nosound", "-nosound\t\t: no sound (the link lines of mode K stay silent)", nullptr, false,
     [](Options&, const char*, std::string*) {
       speaker_forbid();
       return true;
     }},
    {"-keys", "-keys [typed|position]\t: keys as typed, or by their place (the default)",
     "typed or position", false,
     [](Options& o, const char* v, std::string*) {
       o.window.typed = std::strcmp(v, "typed") == 0;
       o.given.keys_typed = o.window.typed;
       return o.window.typed || std::strcmp(v, "position") == 0;
     }},
    {"-send", "-send [filename]\t: send a calculator file once it runs (repeatable)",
     "a calculator file", false,
     [](Options& o, const char* v, std::string*) {
       o.sends.emplace_back(v);
       return true;
     }},
    {"-receive", "-receive [directory]\t: where received variables go (default: here)",
     "a directory", false,
     [](Options&, const char* v, std::string* why) {
       if (SetReceiveDir(v)) return true;
       *why = FileFailure;
       return false;
     }},
    {"-get", "-get [name]\t\t: fetch a variable, all: every one (TI-83/86; repeatable)",
     "a variable's name, or all", false,
     [](Options& o, const char* v, std::string*) {
       o.gets.emplace_back(v);
       return true;
     }},
    {"-symbols", "-symbols [filename]\t: the debugger's symbols (pasmo's symbol file)",
     "a symbol file", false,
     [](Options&, const char* v, std::string* why) {
       std::optional<std::string> error = debugger::the_debugger().symbols().load_file(v);
       if (error) *why = *error;
       return !error;
     }},
    {"-debugger", "-debugger\t\t: start in the debugger, before the first instruction", nullptr,
     false,
     [](Options&, const char*, std::string*) {
       session.debugger_at_start = true;
       return true;
     }},
};
static_assert(MAX_WINDOW_SCALE == 16 && SPEED_MAX == 10000, "the options' texts name the limits");

// On an 80-column terminal a rule of 80 dashes fills its row and the text goes on at the start
// of the next one; anywhere else the rule needs a line end of its own.
int Help() {
  const char* rule =
      "--------------------------------------------------------------------------------";
  const char* rule_end = console_columns() == 80 ? "" : "\n";
  std::printf("Zelkora v%.1f", VERSION);
  std::printf("\nThe Zelkora developers");
  std::printf("\nzelkora@example.org");
  std::printf("\nhttps://example.org/zelkora");
  std::printf("\n%s%s", rule, rule_end);
  std::printf("Usage: zelkora [calc] [options]");
  std::printf("\n%s%s", rule, rule_end);
  for (const Option& option : kOptions) std::printf("%s\n", option.usage);
  return 0;
}

// The usual spellings of other programs: --help and -h are -help, --version and -v print the
// banner's first line.
static bool is_help(const char* word) {
  return std::strcmp(word, "-help") == 0 || std::strcmp(word, "--help") == 0 ||
         std::strcmp(word, "-h") == 0;
}
static bool is_version(const char* word) {
  return std::strcmp(word, "--version") == 0 || std::strcmp(word, "-v") == 0;
}
static int Version() {
  std::printf("Zelkora v%.1f\n", VERSION);
  return 0;
}

static const Option* find_option(const char* word) {
  if (is_help(word)) word = "-help";
  for (const Option& option : kOptions)
    if (std::strcmp(word, option.name) == 0) return &option;
  return nullptr;
}

// Reads the options, from the second word on. Each word is examined as an option in its turn,
// also one that serves as the value of the option before it (so "-bmp -help" shows the usage).
// A word that is neither an option nor a value, and an option with no value after it, are
// ignored with a warning. Returns the exit status when the start ends here.
static std::optional<int> read_options(int argc, char** argv, Options& o) {
  bool is_value = false;  // the word follows an option that takes a value
  for (int i = 2; i < argc; ++i) {
    const char* word = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (is_version(word)) return Version();
    const Option* option = find_option(word);
    if (!option) {
      if (!is_value)
        warn(shown(word).c_str(), word[0] == '-'
                                      ? "no such option, ignored (zelkora -help lists them)"
                                      : "ignored: neither an option nor the value of one");
      is_value = false;
      continue;
    }
    is_value = option->expects != nullptr;
    if (is_value && !value) {
      const std::string what = std::string(option->expects) + " must follow it";
      if (option->needs_value) return invalid_parameters(word, what);
      warn(word, (what + "; ignored").c_str());
      continue;
    }
    std::string why;
    if (!option->set(o, is_value ? value : nullptr, &why)) {
      if (why.empty()) why = std::string("expected ") + option->expects;
      return invalid_parameters(std::string(word) + " " + shown(value), why);
    }
    if (o.help) return Help();
  }
  return std::nullopt;
}

// The kept scale where the command line gave none and it fits the screen; the kept menu bar.
static void keep_settings(const Options& o) {
  Window& w = *session.window;
  const std::vector<int> fit = w.scales();
  if (o.window.scale == 0 && o.kept.scale &&
      std::find(fit.begin(), fit.end(), *o.kept.scale) != fit.end())
    w.set_scale(*o.kept.scale);
  if (o.kept.menu_bar == false) w.show_menu_bar(false);
  if (o.kept.full_screen == true) w.set_full_screen(true);
}

// --- start-up -------------------------------------------------------------------------------
std::optional<int> StartUp(int argc, char** argv) {
  clrscr();
  Z80_Reset();

  Recorder::set_program(argc > 0 ? argv[0] : nullptr);
  if (argc == 2 && is_help(argv[1])) return Help();
  if (argc == 2 && is_version(argv[1])) return Version();
  if (argc < 2) return Help();

  char sav_name[NAME_BYTES];

  // The model: a number, or the suffix of a RAM image name.
  static constexpr char kCalcExpected[] =
      "expected the calculator first: 82, 83, 85 or 86, or a RAM image named after it (work.83)";
  uint8_t model = model_byte(argv[1]);
  if (IsModel(model)) {
    std::snprintf(sav_name, sizeof sav_name, "image.%d", model);
  } else {
    model = model_of_image(argv[1]);
    if (!IsModel(model))
      return invalid_parameters(std::strchr(argv[1], '.') ? argv[1] : shown(argv[1]),
                                kCalcExpected);
    if (!set_name(sav_name, argv[1]))
      return invalid_parameters(argv[1], "the name is longer than 255 characters");
  }
  calculator_set_model(model);

  Options o;
  std::snprintf(o.rom_name, sizeof o.rom_name, "ti%d.rom", model);
  session.cable = std::make_unique<SpeakerCable>();
  if (std::optional<int> ended = read_options(argc, argv, o)) return ended;
  // Only a run in a window has settings: a scripted or headless run is the same on every
  // machine. The command line's win.
  const char* video = std::getenv("ZELKORA_VIDEO");
  const bool headless = video && std::strcmp(video, "headless") == 0;
  if (!o.script_name && !headless) {
    o.kept = LoadSettings();
    if (!o.given.keys_typed) o.window.typed = o.kept.keys_typed.value_or(false);
    if (!o.given.keypad) o.window.keypad = o.kept.keypad.value_or(true);
    o.window.ui_size = o.kept.ui_size.value_or(100);
    if (!o.given.speed) SpeedPercent = o.kept.speed.value_or(SpeedPercent);
    if (o.kept.sound) speaker_on(*o.kept.sound);
    if (o.kept.volume) speaker_volume(*o.kept.volume);
    std::error_code error;
    if (o.kept.folder && std::filesystem::is_directory(*o.kept.folder, error))
      set_file_chooser_last_folder(*o.kept.folder);
  }
  SettingsOfThisRunOnly(o.given);

  // In mode K the speaker clicks, and what the calculator sends is received. A scripted run
  // clicks no speaker: it runs far faster than the sound could follow.
  if (LINK == 'K')
    session.cable = ReceivingCable(o.script_name ? nullptr : std::make_unique<SpeakerCable>());
  link_attach(session.cable.get());
  // The refresh register's start, which a real Z80 leaves to chance; a RAM image brings its own.
  if (o.seed || o.script_name) R.Refresh = o.seed.value_or(0);

  char default_rom[NAME_BYTES];
  std::snprintf(default_rom, sizeof default_rom, "ti%d.rom", model);
  const bool rom_by_default = std::strcmp(o.rom_name, default_rom) == 0;
  choose_case(o.rom_name);
  choose_case(sav_name);
  // Where no ROM was asked for and none of the model's name is here, a run in a window starts
  // on the ROM this model last ran on, and says so.
  if (rom_by_default && !host_file_exists(o.rom_name)) {
    const auto last = o.kept.roms.find(model);
    if (last != o.kept.roms.end() && last->second.size() < NAME_BYTES &&
        host_file_exists(last->second.c_str())) {
      std::fprintf(stderr, "zelkora: no %s here: starting on the ROM last used, %s\n", o.rom_name,
                   last->second.c_str());
      std::snprintf(o.rom_name, sizeof o.rom_name, "%s", last->second.c_str());
    }
  }
  if (!LoadMEM(o.rom_name, sav_name)) {
    if (rom_by_default && !host_file_exists(o.rom_name))
      std::fprintf(stderr,
                   "zelkora: Zelkora's own free firmware for the TI-%d is %s: start it with "
                   "\"zelkora %s -rom free\"\n",
                   model, host_free_firmware(model).c_str(), argv[1]);
    return FATAL;
  }
  // What a program killed while writing the snapshot left beside it (the image's went with
  // its lock).
  host_remove_stale_temporaries(BMPfilename);
  if (o.script_name) {
    // A scripted run has no one at the debugger to go on with it.
    if (session.debugger_at_start)
      return invalid_parameters("-debugger",
                                "a scripted run (-script) cannot stop in the debugger");
    if (std::optional<int> failed = LoadScript(o.script_name)) return failed;
  }

  for (const std::string& file : o.sends) SendFile(file);
  for (const std::string& name : o.gets) GetVariable(name);

  host_install_signals();
  if (!session.script && !headless) {
    std::string why = "unknown reason";
    session.window = Window::open(WindowTitle(nullptr), o.window, &why);
    if (!session.window)
      std::fprintf(stderr, "zelkora: no window (%s): running without one\n", why.c_str());
    else
      keep_settings(o);
    if (session.window) Window::on_display_lost(DisplayLost);
    LoadKeyMap();
    InstallMenus();
    InstallDebuggerMenu();
  }
  InitDisplay();
  keypad_release_all();
  return std::nullopt;
}
