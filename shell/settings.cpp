// settings.cpp: what the window remembers between runs, in the user's settings file.
//
//   $XDG_CONFIG_HOME/zelkora/settings (else ~/.config/zelkora/settings), lines of name = value:
//     keys = typed        typed or position (View > Keyboard, -keys)
//     scale = 4           1 to 16 (View > Scale, -scale); taken only where it fits the screen
//     ui_size = 100       50 to 400 percent of the display's scale (View > UI size)
//     keypad = on         on or off (View > Keypad, -nokeypad)
//     menu_bar = on       on or off (View > Menu bar)
//     speed = 100         0 to 10000 percent (Emulation > Speed, -speed)
//     sound = on          on or off (Emulation > Sound; -nosound opens no device for its run)
//     volume = 100        0 to 100 percent (Emulation > Volume)
//     full_screen = off   on or off (View > Full screen, Alt+Enter)
//     rom_83 = /path      the ROM the model last ran on (-rom, File > Open a ROM); a run in a
//                         window given no -rom, with no ROM of the model's name here, starts on it
//     folder = /path      the folder the file chooser last chose from; it opens there when no
//                         file of the choice is current (Send files, a receive folder unset)
//   Blank lines and lines starting with # are skipped; a name the program does not know is
//   skipped too (a newer version's). Any other line damages the file: it is ignored whole,
//   with one message, and written again at the end of the run.
//
// The file is read at the start of a run in a window (a scripted run reads and writes none)
// and written when the program ends, as one replace (host/files.h): a run killed while writing
// leaves the old file whole. The command line wins over the file for its run only: what it set
// is written back as the file had it (-nokeypad once is not the keypad hidden for good).
#include "shell/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "host/file_chooser.h"
#include "host/files.h"
#include "host/speaker.h"
#include "machine/hardware.h"
#include "shell/session.h"

namespace {

constexpr size_t MAX_SETTINGS_BYTES = 64 * 1024;

Settings from_file;  // as the file had them at the start
Settings given;      // as the command line gave them: for this run only

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

bool number(std::string_view v, int least, int most, std::optional<int>* out) {
  if (v.empty() || v.size() > 5) return false;
  int n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n < least || n > most) return false;
  *out = n;
  return true;
}

// rom_82, rom_83, rom_85, rom_86: the model; 0 for another name.
int model_of_rom_name(std::string_view name) {
  if (name.size() != 6 || !name.starts_with("rom_") || name[4] < '0' || name[4] > '9' ||
      name[5] < '0' || name[5] > '9')
    return 0;
  const int model = (name[4] - '0') * 10 + (name[5] - '0');
  return IsModel(static_cast<uint8_t>(model)) ? model : 0;
}

// An absolute path, as the program wrote it (a relative one would mean another file in each
// folder a run starts from).
bool path(std::string_view v, std::string* out) {
  if (v.empty() || v.front() != '/') return false;
  *out = std::string(v);
  return true;
}

bool choice(std::string_view v, const char* yes, const char* no, std::optional<bool>* out) {
  if (v != yes && v != no) return false;
  *out = v == yes;
  return true;
}

// One line into *s; false when it is damaged (*why says how).
bool read_line(std::string_view line, Settings* s, std::string* why) {
  line = trimmed(line);
  if (line.empty() || line.front() == '#') return true;
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) {
    *why = "no name = value";
    return false;
  }
  const std::string_view name = trimmed(line.substr(0, eq)), value = trimmed(line.substr(eq + 1));
  bool ok = true;
  if (name == "keys") {
    ok = choice(value, "typed", "position", &s->keys_typed);
  } else if (name == "scale") {
    ok = number(value, 1, MAX_WINDOW_SCALE, &s->scale);
  } else if (name == "ui_size") {
    ok = number(value, MIN_UI_PERCENT, MAX_UI_PERCENT, &s->ui_size);
  } else if (name == "keypad") {
    ok = choice(value, "on", "off", &s->keypad);
  } else if (name == "menu_bar") {
    ok = choice(value, "on", "off", &s->menu_bar);
  } else if (name == "speed") {
    ok = number(value, 0, SPEED_MAX, &s->speed);
  } else if (name == "sound") {
    ok = choice(value, "on", "off", &s->sound);
  } else if (name == "volume") {
    ok = number(value, 0, 100, &s->volume);
  } else if (name == "full_screen") {
    ok = choice(value, "on", "off", &s->full_screen);
  } else if (name == "folder") {
    ok = path(value, &s->folder.emplace());
  } else if (const int model = model_of_rom_name(name)) {
    ok = path(value, &s->roms[model]);
  }
  if (!ok) *why = std::string(name) + " = " + std::string(value) + ": not a value it takes";
  return ok;
}

}  // namespace

std::string SettingsPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/zelkora/settings";
  const char* home = std::getenv("HOME");
  if (home && home[0]) return std::string(home) + "/.config/zelkora/settings";
  return "";
}

std::optional<std::string> ReadUserFile(const std::string& path, size_t max_bytes, const char* what,
                                        const char* name) {
  std::string text;
  if (std::optional<FileFault> fault = host_read_whole(path.c_str(), max_bytes, what, &text)) {
    if (fault->error != ENOENT)
      std::fprintf(stderr, "zelkora: %s ignored: %s: %s\n", name, path.c_str(),
                   fault->reason.c_str());
    return std::nullopt;
  }
  return text;
}

Settings LoadSettings() {
  const std::string path = SettingsPath();
  if (path.empty()) return {};
  const std::optional<std::string> read =
      ReadUserFile(path, MAX_SETTINGS_BYTES, "a settings file", "settings");
  if (!read) return {};
  const std::string& text = *read;
  Settings s;
  std::string_view rest = text;
  for (int number = 1; !rest.empty(); ++number) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    std::string why;
    if (line.find('\0') != std::string_view::npos) why = "not text";
    if (!why.empty() || !read_line(line, &s, &why)) {
      std::fprintf(stderr, "zelkora: settings ignored: %s: line %d: %s\n", path.c_str(), number,
                   why.c_str());
      return {};
    }
  }
  from_file = s;
  return s;
}

void SettingsOfThisRunOnly(const Settings& g) { given = g; }

void SaveSettings() {
  if (!session.window || session.script) return;
  const std::string path = SettingsPath();
  if (path.empty()) return;
  const Window& w = *session.window;
  std::string text =
      "# Zelkora's settings, written when it ends; the command line wins over them.\n";
  // The setting now, or the file's where the command line gave it (none: no line).
  const auto line = [&](const char* name, const auto& given_one, const auto& filed, const auto& now,
                        auto shown) {
    if (given_one && !filed) return;
    text += std::string(name) + " = " + shown(given_one ? *filed : now) + "\n";
  };
  const auto word = [](bool typed) { return std::string(typed ? "typed" : "position"); };
  const auto on = [](bool b) { return std::string(b ? "on" : "off"); };
  const auto count = [](int n) { return std::to_string(n); };
  line("keys", given.keys_typed, from_file.keys_typed, w.keys_typed(), word);
  line("scale", given.scale, from_file.scale, w.scale(), count);
  line("ui_size", given.ui_size, from_file.ui_size, w.ui_size(), count);
  line("keypad", given.keypad, from_file.keypad, w.keypad_shown(), on);
  line("menu_bar", given.menu_bar, from_file.menu_bar, w.menu_bar_shown(), on);
  line("speed", given.speed, from_file.speed, SpeedPercent, count);
  line("sound", given.sound, from_file.sound, speaker_is_on(), on);
  line("volume", given.volume, from_file.volume, speaker_volume_percent(), count);
  line("full_screen", std::optional<bool>{}, from_file.full_screen, w.full_screen(), on);
  // The ROM this model ran on, the others' as the file had them; the chooser's last folder.
  std::map<int, std::string> roms = from_file.roms;
  std::error_code error;
  const std::filesystem::path rom = std::filesystem::absolute(ROMfilename, error);
  if (!error && ROMfilename[0]) roms[CALC] = rom.lexically_normal().string();
  for (const auto& [model, p] : roms)
    if (p.find('\n') == std::string::npos)
      text += "rom_" + std::to_string(model) + " = " + p + "\n";
  const std::string folder = file_chooser_last_folder();
  if (!folder.empty() && folder.find('\n') == std::string::npos)
    text += "folder = " + folder + "\n";
  else if (from_file.folder)
    text += "folder = " + *from_file.folder + "\n";
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  std::optional<FileFault> fault =
      error ? FileFault{error.value(), error.message()}
            : host_replace_file(path.c_str(), reinterpret_cast<const uint8_t*>(text.data()),
                                text.size());
  if (fault)
    std::fprintf(stderr, "zelkora: settings not saved: %s: %s\n", path.c_str(),
                 fault->reason.c_str());
}
