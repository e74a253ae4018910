// key_map.cpp: the user's key map, read at the start of a run in a window.
//
//   $XDG_CONFIG_HOME/zelkora/keys (else ~/.config/zelkora/keys), beside the settings: lines of
//   PC key or character = calculator keys (view/key_map.h). Each line that maps nothing is said
//   once on stderr with its number, and the rest of the file is taken.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "machine/hardware.h"
#include "shell/key_map.h"
#include "shell/session.h"
#include "shell/settings.h"
#include "view/key_map.h"

namespace {
constexpr size_t MAX_KEY_MAP_BYTES = 64 * 1024;
}

std::string KeyMapPath() {
  const std::string settings = SettingsPath();
  return settings.empty() ? "" : (std::filesystem::path(settings).parent_path() / "keys").string();
}

void LoadKeyMap() {
  const std::string path = KeyMapPath();
  if (path.empty() || !session.window) return;
  const std::optional<std::string> text =
      ReadUserFile(path, MAX_KEY_MAP_BYTES, "a key map", "key map");
  if (!text) return;
  const KeyMap map = parse_key_map(*text, *keypad_layout(CALC), window_scancode_named);
  for (const KeyMapProblem& p : map.problems)
    std::fprintf(stderr, "zelkora: key map %s: line %d ignored: %s: %s\n", path.c_str(), p.line,
                 p.text.c_str(), p.why.c_str());
  session.window->set_key_map(map);
}
