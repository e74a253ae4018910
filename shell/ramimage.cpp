// ramimage.cpp: the image files: the RAM image, the machine's only lasting state, the ROM
// image and the snapshot.
//
// The image's bytes are machine/state.h's; here they are read from and written to the file by
// the rules of host/files.h. With no image file the machine cold-starts at the ROM's boot
// entry. Each reports a failure one way: false, with its reason in FileFailure and errno set.
#include "shell/ramimage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/z80.h"
#include "display/display.h"
#include "host/files.h"
#include "machine/hardware.h"
#include "machine/state.h"
#include "shell/session.h"

// The usual decimal conversion (white space, a sign, digits up to the first other character;
// no digits is 0), kept to its low 8 bits. Arithmetic wraps, so an over-long number still
// gives the low 8 bits of what was written.
uint8_t model_byte(const char* s) {
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
  const bool negative = *s == '-';
  if (*s == '+' || *s == '-') ++s;
  unsigned v = 0;
  for (; *s >= '0' && *s <= '9'; ++s) v = v * 10 + static_cast<unsigned>(*s - '0');
  return static_cast<uint8_t>(negative ? 0u - v : v);
}

// The model of a RAM image name: the suffix of the file's own name (work.86, ./x.y/work.86);
// where that is none, the text after the first dot of the file's own name (work.83.old).
uint8_t model_of_image(const char* name) {
  const char* slash = std::strrchr(name, '/');
  const char* base = slash ? slash + 1 : name;
  const char* last = std::strrchr(base, '.');
  if (!last) return 0;
  const uint8_t model = model_byte(last + 1);
  return IsModel(model) ? model : model_byte(std::strchr(base, '.') + 1);
}

namespace {

// The whole image is read here and checked before anything of the running machine changes.
uint8_t image[IMAGE_BYTES_MAX];

// The lock of the RAM image, held from the start-up's LockRAM to the end of the program; a
// second one takes the lock of another image before the first lets go of its own.
FileLock locks[2];
FileLock* image_lock = &locks[0];
FileLock* other_lock() { return image_lock == &locks[0] ? &locks[1] : &locks[0]; }

std::string image_kind() { return "a TI-" + std::to_string(CALC) + " RAM image"; }

bool failed(int error, const std::string& reason) {
  FileFailure = reason;
  errno = error;  // for callers that report errno
  return false;
}

// The lock of another image taken, or false with why.
bool lock_other(const char* name) {
  if (std::strlen(name) >= NAME_BYTES)
    return failed(ENAMETOOLONG, "the name is longer than 255 characters");
  if (const std::optional<FileFault> fault = other_lock()->take(name))
    return failed(fault->error, fault->reason);
  return true;
}

// The other image is now the RAM image: its name, its lock.
void switch_to(const char* name) {
  image_lock->release();
  image_lock = other_lock();
  std::strcpy(SAVfilename, name);
}

// A missing image cold-starts; one that exists but cannot be read is refused, so that a later
// save cannot overwrite it. A reload never cold-starts a calculator that had an image.
bool load(bool reload) {
  if (SAVSIZE == 0 || SAVSIZE > sizeof image) return failed(0, "no RAM image for this model");
  const std::optional<FileFault> fault =
      host_read_file(SAVfilename, image, SAVSIZE, image_kind().c_str());
  if (fault) {
    if (fault->error != ENOENT) return failed(fault->error, fault->reason);
    if (reload && !InitRAM) return failed(ENOENT, "no RAM image to reload");
    InitRAM = 1;
    ColdStart();
    return true;
  }
  // Until the first save after a cold start, a load cold-starts again.
  if (InitRAM) {
    ColdStart(image);
  } else {
    LoadState(image);
  }
  return true;
}

}  // namespace

bool LoadRAM() { return load(false); }
bool ReloadRAM() { return load(true); }

bool LockRAM() {
  if (const std::optional<FileFault> fault = image_lock->take(SAVfilename))
    return failed(fault->error, fault->reason);
  return true;
}

void UnlockRAM() {
  for (FileLock& lock : locks) lock.release();
}

// The image is written whole to a new file beside the old one, flushed to the disk and renamed
// over it, so the old image stays intact until a complete new one replaces it. An image
// reached through a symbolic link is replaced where the link points, and the new file keeps
// the old one's permissions.
bool SaveRAM() {
  if (SAVSIZE == 0 || SAVSIZE > sizeof image) return failed(0, "no RAM image for this model");
  SaveState(image);
  if (const std::optional<FileFault> fault =
          host_replace_file(host_real_path(SAVfilename).c_str(), image, SAVSIZE))
    return failed(fault->error, fault->reason);
  image_lock->follow(SAVfilename);  // the new file is the image now, under any name it gets
  InitRAM = 0;
  return true;
}

// Another image of the model opened in place of this one: locked and read whole before
// anything changes, so that a refusal leaves the calculator and its image as they were.
bool OpenRAM(const char* name) {
  if (host_real_path(name) == host_real_path(SAVfilename)) return ReloadRAM();
  if (!lock_other(name)) return false;
  if (const std::optional<FileFault> fault =
          host_read_file(name, image, SAVSIZE, image_kind().c_str())) {
    other_lock()->release();
    return failed(fault->error, fault->reason);
  }
  LoadState(image);
  InitRAM = 0;
  switch_to(name);
  return true;
}

// The state written to another image, which is the RAM image from then on.
bool SaveRAMAs(const char* name) {
  if (host_real_path(name) == host_real_path(SAVfilename)) return SaveRAM();
  if (!lock_other(name)) return false;
  SaveState(image);
  if (const std::optional<FileFault> fault =
          host_replace_file(host_real_path(name).c_str(), image, SAVSIZE)) {
    other_lock()->release();
    return failed(fault->error, fault->reason);
  }
  other_lock()->follow(name);
  InitRAM = 0;
  switch_to(name);
  return true;
}

void ColdStartCalculator() {
  Z80_Reset();
  ResetHardware();
  ColdStart();
}

// --- the ROM image ----------------------------------------------------------------------------
bool LoadROM() {
  const std::string what = "a TI-" + std::to_string(CALC) + " ROM image";
  if (const std::optional<FileFault> fault =
          host_read_file(ROMfilename, ROM, ROMSIZE, what.c_str())) {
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

// --- the snapshot ---------------------------------------------------------------------------
bool SetBMP(const char* name) {
  if (std::strlen(name) >= NAME_BYTES) return false;
  std::strcpy(BMPfilename, name);
  return true;
}

// A new file replaces the old one whole; a name that is not a regular file is refused.
bool SnapShot() {
  uint8_t bmp[SNAPSHOT_BYTES_MAX];
  const int size = EncodeSnapShot(bmp);
  if (size == 0) return failed(0, "no display to take");
  if (const std::optional<FileFault> fault =
          host_replace_file(BMPfilename, bmp, static_cast<size_t>(size)))
    return failed(fault->error, fault->reason);
  return true;
}
