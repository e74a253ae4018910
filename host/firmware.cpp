/*
 * Finds a model's ROM by probing folders relative to the running executable, so the caller must
 * still handle a name with no file behind it.
 */
#include "host/firmware.h"

#include <filesystem>
#include <system_error>

#ifndef ZELKORA_DATADIR
#define ZELKORA_DATADIR "/usr/local/share/zelkora"
#endif

std::string host_free_firmware(int model) {
  namespace fs = std::filesystem;
  const std::string name = "ti" + std::to_string(model) + ".rom";
  const fs::path configured = fs::path(ZELKORA_DATADIR) / name;
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return configured.string();
  const fs::path dir = program.parent_path();
  for (const fs::path& p :
       {dir / ".." / "share" / "zelkora" / name, dir / "firmware" / name, configured}) {
    // An error counts as no match instead of throwing; /opt/bin/../share is returned as
    // /opt/share.
    if (fs::is_regular_file(p, ec)) return p.lexically_normal().string();
  }
  return configured.string();
}
