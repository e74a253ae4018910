// ramimage.cpp: the RAM image file, the machine's only lasting state, and the snapshot file.
//
// The image's bytes are machine/state.h's; here they are read from and written to the file.
// With no image file the machine cold-starts at the ROM's boot entry.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "display/display.h"
#include "host/system.h"
#include "machine/hardware.h"
#include "machine/state.h"
#include "shell/zelkora.h"

uint8_t InitRAM;
char BMPfilename[NAME_BYTES] = "snapshot.bmp";

namespace {

// The whole image is read here and checked before anything of the running machine changes.
uint8_t image[IMAGE_BYTES_MAX];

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
    InitRAM = 1;
    ColdStart();
    return true;
  }
  const bool ok = read_image(f);
  const int read_errno = errno;
  std::fclose(f);
  if (!ok) {
    errno = read_errno;  // the reason, for the caller's report
    return false;
  }
  // Until the first save after a cold start, a load cold-starts again.
  if (InitRAM) {
    ColdStart(image);
  } else {
    LoadState(image);
  }
  return true;
}

// The image is written whole to "<name>.tmp" beside the old one, flushed to the disk and
// renamed over it, so the old image stays intact until a complete new one replaces it. An
// image reached through a symbolic link is replaced where the link points, and the new file
// keeps the old one's permissions.
bool SaveRAM() {
  if (SAVSIZE == 0 || SAVSIZE > sizeof image) return false;
  SaveState(image);

  static char target[4096];
  if (!host_real_path(SAVfilename, target, sizeof target)) std::strcpy(target, SAVfilename);
  static char temp_name[sizeof target + 8];
  std::snprintf(temp_name, sizeof temp_name, "%s.tmp", target);
  std::FILE* f = std::fopen(temp_name, "wb");
  if (!f) return false;
  host_copy_permissions(target, f);
  bool ok = std::fwrite(image, 1, SAVSIZE, f) == SAVSIZE && host_sync_file(f);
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

// --- the snapshot ---------------------------------------------------------------------------
bool SetBMP(const char* name) {
  if (std::strlen(name) >= NAME_BYTES) return false;
  std::strcpy(BMPfilename, name);
  return true;
}

// Overwrite from the first byte without emptying the file first: a longer file keeps its
// tail. A name that cannot be opened is passed over in silence, as is a failed write.
void SnapShot() {
  uint8_t bmp[SNAPSHOT_BYTES_MAX];
  const int size = EncodeSnapShot(bmp);
  if (size == 0) return;
  std::FILE* f = std::fopen(BMPfilename, "r+b");
  if (!f && errno == ENOENT) f = std::fopen(BMPfilename, "wb");
  if (!f) return;
  std::fwrite(bmp, 1, static_cast<size_t>(size), f);
  std::fclose(f);
}
