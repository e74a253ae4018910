// ramimage_test.cpp: the RAM image file of each model: its exact layout, the round trip of
// RAM, registers, port state and paging, the refusals, the cold start, and the safe save.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/z80.h"
#include "host/files.h"
#include "machine/hardware.h"
#include "machine/keypad.h"
#include "machine/state.h"
#include "shell/ramimage.h"
#include "shell/session.h"
#include "tests/lib/disk_full.h"
#include "tests/lib/tempdir.h"

namespace {

void use_model(uint8_t calc, const std::string& image) {
  SetCalc(calc);
  SetModelSizes();
  ResetHardware();
  keypad_release_all();
  InitRAM = 0;
  std::memset(&R, 0, sizeof R);
  std::strcpy(SAVfilename, image.c_str());
}

// Everything a load may change, to tell whether it changed anything.
struct Machine {
  std::vector<uint8_t> ram;
  Z80_RegisterSet regs;
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> vidram;
};

Machine machine() {
  return {std::vector<uint8_t>(RAM, RAM + RAMSIZE + 1),
          R,
          {KeypadMask, ONmask, LinkReg, LCDmask, LCDon, Contrast, VidX, VidY, VidDir, VidMode,
           VidScroll, VidOffset, PowerReg, Sector1_Page, Sector1_Type, Sector2_Page, Sector2_Type,
           InitRAM},
          std::vector<uint8_t>(VidRAM, VidRAM + VIDRAM_SHOWN)};
}

void expect_same(const Machine& a, const Machine& b) {
  EXPECT_TRUE(a.ram == b.ram) << "RAM differs";
  EXPECT_EQ(0, std::memcmp(&a.regs, &b.regs, sizeof a.regs)) << "registers differ";
  EXPECT_EQ(a.bytes, b.bytes) << "port, paging or InitRAM state differs";
  EXPECT_TRUE(a.vidram == b.vidram) << "VidRAM differs";
}

uint8_t pattern(unsigned i, unsigned seed) {
  return static_cast<uint8_t>((i * 131 + seed) ^ (i >> 9));
}

// The register pairs in the order the trailer stores them.
Z80_Word* const kPairs[] = {&R.AF, &R.BC, &R.DE,    &R.HL,    &R.IX,    &R.IY,
                            &R.PC, &R.SP, &R.AltAF, &R.AltBC, &R.AltDE, &R.AltHL};

struct ModelCase {
  uint8_t calc;
  uint32_t file_size;
  std::vector<std::pair<int, int>> paging;  // port writes
};

const ModelCase kModels[] = {
    {82, 33579, {{2, 6}}},
    {83, 33580, {{0, 0x10}, {2, 5}}},  // ROM page 13: bit 3 comes through port 0
    {85, 32808, {{5, 6}}},
    {86, 131113, {{5, 0x4B}, {6, 0x0E}}},  // RAM page 11 (seen as 3) and ROM page 14
};

// A machine state in which every field differs from power-on and from its neighbours.
void set_state(const ModelCase& m) {
  for (uint32_t i = 0; i <= RAMSIZE; ++i) RAM[i] = pattern(i, m.calc);
  for (int i = 0; i < 12; ++i) kPairs[i]->D = 0x1011u * static_cast<unsigned>(i + 1) + 0x0102;
  R.IFF1 = 1;
  R.IFF2 = 1;
  R.Halted = 1;
  R.IM = 2;
  R.I = 0x3F;
  R.Refresh = 0x1234;  // only the low byte is kept
  R.RefreshLoaded = 0x80;
  KeypadMask = 0xBE;
  ONmask = 1;
  LinkReg = 2;
  LCDmask = 2;
  LCDon = 0;
  Contrast = 0x27;
  for (auto [port, value] : m.paging) Z80_Out(port, value);
  VidX = 9;
  VidY = 33;
  VidDir = 5;
  VidMode = 1;
  VidScroll = 17;
  for (unsigned i = 0; i < VIDRAM_SHOWN; ++i) VidRAM[i] = pattern(i, 77);
  VidOffset = 0xFF;  // not a value a port write could mask: kept as stored
  PowerReg = 0xFF;
}

// The trailer as the file format lays it out, from the state set above.
std::vector<uint8_t> expected_trailer(const ModelCase& m) {
  std::vector<uint8_t> t;
  for (const Z80_Word* w : kPairs) {
    t.push_back(w->B.h);
    t.push_back(w->B.l);
  }
  for (uint32_t w : {R.IFF1, R.IFF2, R.Halted, R.IM, R.I, R.Refresh, R.RefreshLoaded})
    t.push_back(static_cast<uint8_t>(w));
  for (uint8_t b : {KeypadMask, ONmask, LinkReg, LCDmask, LCDon, Contrast}) t.push_back(b);
  if (m.calc == 83) t.push_back(0x10);  // port 0: page bit 3 in bit 4 (the link bits masked)
  if (m.calc == 82 || m.calc == 83) {
    t.push_back(static_cast<uint8_t>(0x88 | (Sector1_Page & 7)));
    for (uint8_t b : {VidX, VidY, VidDir, VidMode, VidScroll}) t.push_back(b);
    t.insert(t.end(), VidRAM, VidRAM + VIDRAM_SHOWN);
  } else {
    t.push_back(m.calc == 86 ? static_cast<uint8_t>(Sector1_Type | Sector1_Page) : Sector1_Page);
    if (m.calc == 86) t.push_back(static_cast<uint8_t>(Sector2_Type | Sector2_Page));
    t.push_back(VidOffset);
    t.push_back(PowerReg);
  }
  return t;
}

void scramble() {
  for (uint32_t i = 0; i < RAM_BYTES; ++i) RAM[i] = pattern(i, 5) ^ 0x5A;
  for (Z80_Word* w : kPairs) w->D = 0xA5A5;  // the upper halves stay zero
  for (uint32_t* w : {&R.IFF1, &R.IFF2, &R.Halted, &R.IM, &R.I, &R.Refresh, &R.RefreshLoaded})
    *w = 0xA5A5A5A5;
  for (uint8_t* b : {&KeypadMask, &ONmask, &LinkReg, &LCDmask, &LCDon, &Contrast, &VidX, &VidY,
                     &VidDir, &VidMode, &VidScroll, &VidOffset, &PowerReg})
    *b = 0x66;
  for (int port = 0; port < 8; ++port) Z80_Out(port, 0x33);
  std::memset(VidRAM, 0x99, sizeof VidRAM);
}

TEST(RamImage, SaveWritesTheLayoutAndLoadRestoresTheMachine) {
  for (const ModelCase& m : kModels) {
    SCOPED_TRACE("TI-" + std::to_string(m.calc));
    TempDir dir;
    const std::string image = dir / ("image." + std::to_string(m.calc));
    write_file(image, std::vector<uint8_t>(200000, 0xEE));  // an old, longer file is replaced
    use_model(m.calc, image);
    set_state(m);
    const std::vector<uint8_t> trailer = expected_trailer(m);
    InitRAM = 1;
    ASSERT_TRUE(SaveRAM());
    EXPECT_EQ(InitRAM, 0);
    const Machine saved = machine();

    const std::vector<uint8_t> file = read_file(image);
    ASSERT_EQ(file.size(), m.file_size);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1)
        << "only the image";
    EXPECT_TRUE(std::equal(saved.ram.begin(), saved.ram.end(), file.begin())) << "RAM part";
    std::vector<uint8_t> stored(file.begin() + static_cast<long>(RAMSIZE + 1), file.end());
    ASSERT_EQ(stored.size(), trailer.size());
    if (m.calc == 83) stored[37] &= 0x10;
    for (size_t i = 0; i < trailer.size(); ++i) EXPECT_EQ(stored[i], trailer[i]) << "offset " << i;

    scramble();
    ASSERT_TRUE(LoadRAM());
    Machine loaded = machine();
    EXPECT_EQ(R.Refresh, 0x34u);
    Machine want = saved;
    want.regs.Refresh = 0x34;
    // What the model's trailer does not hold keeps the scrambled value; the load darkens the
    // TI-82/83 display memory of every model before it restores the image.
    enum { VID_X = 6, VID_SCROLL = 10, VID_OFFSET = 11, POWER_REG = 12 };
    if (m.calc == 82 || m.calc == 83) {
      want.bytes[VID_OFFSET] = want.bytes[POWER_REG] = 0x66;
    } else {
      for (int i = VID_X; i <= VID_SCROLL; ++i) want.bytes[i] = 0x66;
      want.vidram.assign(VIDRAM_SHOWN, 0xFF);
    }
    expect_same(loaded, want);
  }
}

TEST(RamImage, WrongSizeIsRefusedAndChangesNothing) {
  for (const ModelCase& m : kModels) {
    SCOPED_TRACE("TI-" + std::to_string(m.calc));
    TempDir dir;
    use_model(m.calc, dir / "image");
    set_state(m);
    const Machine before = machine();
    std::vector<size_t> sizes = {m.file_size - 1, m.file_size + 1, 0};
    for (const ModelCase& other : kModels)
      if (other.calc != m.calc) sizes.push_back(other.file_size);
    for (size_t size : sizes) {
      write_file(SAVfilename, std::vector<uint8_t>(size, 0));
      EXPECT_FALSE(LoadRAM()) << size << " bytes";
      expect_same(machine(), before);
    }
  }
}

// An image that exists but cannot be read: a directory of that name, a FIFO (which is never
// opened, so nothing waits for a writer) and a link to itself (it does not open, for root too).
TEST(RamImage, AnImageThatCannotBeReadIsNotColdStarted) {
  struct Case {
    const char* name;
    void (*make)(const char* path);
    const char* reason;
  } cases[] = {
      {"directory", [](const char* p) { std::filesystem::create_directory(p); },
       "not a regular file but a directory"},
      {"FIFO", [](const char* p) { mkfifo(p, 0600); }, "not a regular file but a FIFO"},
      {"link loop", [](const char* p) { std::filesystem::create_symlink(p, p); },
       "Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    use_model(83, dir / "image.83");
    c.make(SAVfilename);
    set_state(kModels[1]);
    const Machine before = machine();
    EXPECT_FALSE(LoadRAM());
    EXPECT_EQ(FileFailure, c.reason);
    expect_same(machine(), before);
    EXPECT_EQ(InitRAM, 0);
  }
}

TEST(RamImage, FailedSaveKeepsTheOldImage) {
  TempDir dir;
  use_model(86, dir / "image.86");
  set_state(kModels[3]);
  ASSERT_TRUE(SaveRAM());
  const std::vector<uint8_t> good = read_file(SAVfilename);

  RAM[0] ^= 0xFF;
  R.PC.W = 0x4321;
  InitRAM = 1;
  {
    DiskFull full;
    EXPECT_FALSE(SaveRAM());
    EXPECT_EQ(FileFailure, std::strerror(EFBIG));
  }
  EXPECT_TRUE(read_file(SAVfilename) == good);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1)
      << "the unfinished new image is removed";
  EXPECT_EQ(InitRAM, 1) << "a failed save must not end the cold-start state";

  std::filesystem::remove(SAVfilename);
  std::filesystem::create_directory(SAVfilename);  // nothing replaces a directory
  EXPECT_FALSE(SaveRAM());
  EXPECT_EQ(FileFailure, "not a regular file but a directory");

  std::strcpy(SAVfilename, (dir / "missing/image.86").c_str());
  EXPECT_FALSE(SaveRAM());
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

// A save replaces the image where a symbolic link points, leaving the link a link, and keeps
// the permissions the user gave the image; a link to an image not yet made leads there too.
TEST(RamImage, SaveKeepsALinkedImageLinkedAndItsPermissions) {
  TempDir dir;
  std::filesystem::create_directory(dir / "store");
  const std::string real = dir / "store/work.83";
  write_file(real, std::vector<uint8_t>(33580, 0));
  std::filesystem::permissions(
      real, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::filesystem::create_symlink(real, dir / "work.83");
  use_model(83, dir / "work.83");
  set_state(kModels[1]);
  ASSERT_TRUE(SaveRAM());

  EXPECT_TRUE(std::filesystem::is_symlink(dir / "work.83"));
  const std::vector<uint8_t> saved = read_file(real);
  ASSERT_EQ(saved.size(), 33580u);
  EXPECT_TRUE(std::equal(saved.begin(), saved.begin() + 0x8000, RAM));
  EXPECT_EQ(std::filesystem::status(real).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "store"), {}), 1);

  // A link to an image not yet made: the first save makes it where the link points.
  std::filesystem::create_symlink("store/new.83", dir / "new.83");
  std::strcpy(SAVfilename, (dir / "new.83").c_str());
  ASSERT_TRUE(SaveRAM());
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "new.83"));
  EXPECT_EQ(std::filesystem::file_size(dir / "store/new.83"), 33580u);
}

struct BootCase {
  const char* name;
  uint8_t calc;
  std::vector<std::pair<unsigned, std::vector<uint8_t>>> rom;  // bytes placed at offsets
  unsigned pc;                                                 // expected; 0x0777 = unchanged
};

// clang-format off
const BootCase kBoots[] = {
    {"TI-83: first entry, decoys before it", 83,
     {{0x100, {0x3E, 0x16, 0xD3, 0x05}}, {0x200, {0x3E, 0x56, 0xD3, 0x04}},
      {0x1234, {0x3E, 0x16, 0xD3, 0x04}}, {0x2000, {0x3E, 0x16, 0xD3, 0x04}}},
     0x1234},
    {"TI-86 looks for LD A,56h", 86,
     {{0x100, {0x3E, 0x16, 0xD3, 0x04}}, {0x0800, {0x3E, 0x56, 0xD3, 0x04}}}, 0x0800},
    {"TI-82 entry at 0", 82, {{0, {0x3E, 0x16, 0xD3, 0x04}}}, 0},
    {"TI-85 entry at 4000h is the last place looked at", 85,
     {{0x4000, {0x3E, 0x16, 0xD3, 0x04}}}, 0x4000},
    {"TI-83 entry at 4001h is not found", 83, {{0x4001, {0x3E, 0x16, 0xD3, 0x04}}}, 0x0777},
    {"TI-86 without an entry", 86, {{0x300, {0x3E, 0x16, 0xD3, 0x04}}}, 0x0777},
};
// clang-format on

TEST(RamImage, ColdStartWithoutAnImage) {
  for (const BootCase& c : kBoots) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    use_model(c.calc, dir / "image");
    std::memset(ROM, 0, ROM_BYTES);
    for (const auto& [at, bytes] : c.rom) std::memcpy(ROM + at, bytes.data(), bytes.size());
    RAM[5] = 0;
    VidRAM[5] = 0;
    R.PC.W = 0x0777;
    R.SP.W = 0xF000;
    R.BC.W = 0xBC00;
    KeypadMask = 0x12;
    Z80_Out(5, 0x41);
    Z80_Out(2, 3);
    const Machine before = machine();

    ASSERT_TRUE(LoadRAM());
    EXPECT_EQ(R.PC.D, c.pc);
    EXPECT_EQ(InitRAM, 1);
    for (uint32_t i = 0; i <= RAMSIZE; ++i) ASSERT_EQ(RAM[i], 0xFF) << "RAM offset " << i;
    for (unsigned i = 0; i < VIDRAM_SHOWN; ++i) ASSERT_EQ(VidRAM[i], 0xFF) << "VidRAM " << i;
    Machine after = machine();
    after.regs.PC = before.regs.PC;
    EXPECT_EQ(0, std::memcmp(&after.regs, &before.regs, sizeof after.regs)) << "registers";
    after.bytes.back() = before.bytes.back();  // InitRAM
    EXPECT_EQ(after.bytes, before.bytes) << "port state";
  }
}

TEST(RamImage, LoadsUntilTheFirstSaveColdStartAgain) {
  TempDir dir;
  use_model(83, dir / "image.83");
  std::memset(ROM, 0, ROM_BYTES);
  const uint8_t entry[] = {0x3E, 0x16, 0xD3, 0x04};
  std::memcpy(ROM + 0x50, entry, sizeof entry);
  ASSERT_TRUE(LoadRAM());
  ASSERT_EQ(InitRAM, 1);

  // Page Down with no save in between: the same cold start; other registers are kept.
  R.PC.W = 0x9000;
  R.HL.W = 0x1234;
  RAM[100] = 0;
  VidRAM[100] = 0;
  ASSERT_TRUE(LoadRAM());
  EXPECT_EQ(R.PC.W, 0x50);
  EXPECT_EQ(R.HL.W, 0x1234);
  EXPECT_EQ(RAM[100], 0xFF);
  EXPECT_EQ(VidRAM[100], 0xFF);

  // An image that appears meanwhile gives its RAM, but the registers still cold-start.
  std::vector<uint8_t> other(SAVSIZE, 0x42);
  write_file(SAVfilename, other);
  R.PC.W = 0x9000;
  ASSERT_TRUE(LoadRAM());
  EXPECT_EQ(R.PC.W, 0x50);
  EXPECT_EQ(RAM[100], 0x42);
  EXPECT_EQ(R.HL.W, 0x1234);

  // After a save, loads restore the image.
  R.PC.W = 0x9000;
  ASSERT_TRUE(SaveRAM());
  EXPECT_EQ(InitRAM, 0);
  R.PC.W = 0;
  ASSERT_TRUE(LoadRAM());
  EXPECT_EQ(R.PC.W, 0x9000);
}

// File > Open a RAM image and Save as: the calculator and its image change only when the new
// one works, and the lock goes with the image.
TEST(RamImage, OpenAndSaveAsSwitchTheImageOnlyWhenTheyWork) {
  TempDir dir;
  use_model(83, dir / "a.83");
  ASSERT_TRUE(LockRAM());
  RAM[100] = 0xB2;
  std::vector<uint8_t> b(SAVSIZE);
  SaveState(b.data());
  write_file(dir / "b.83", b);
  RAM[100] = 0xA1;
  ASSERT_TRUE(SaveRAM());

  ASSERT_TRUE(OpenRAM((dir / "b.83").c_str()));
  EXPECT_EQ(std::string(SAVfilename), dir / "b.83");
  EXPECT_EQ(RAM[100], 0xB2);
  FileLock probe;
  EXPECT_FALSE(probe.take((dir / "a.83").c_str())) << "a.83's lock is let go";
  probe.release();
  EXPECT_TRUE(probe.take((dir / "b.83").c_str())) << "b.83 is locked";
  probe.release();

  // Refused: another model's image, none there, a name too long; nothing changes.
  write_file(dir / "c.86", std::vector<uint8_t>(131113, 0));
  const Machine before = machine();
  for (const std::string& name :
       {std::string(dir / "c.86"), std::string(dir / "none.83"), std::string(300, 'x')}) {
    EXPECT_FALSE(OpenRAM(name.c_str())) << name;
    expect_same(machine(), before);
    EXPECT_EQ(std::string(SAVfilename), dir / "b.83");
  }
  EXPECT_EQ(FileFailure, "the name is longer than 255 characters");

  // Save as: the state in the new file, which the next save writes.
  EXPECT_FALSE(SaveRAMAs((dir / "missing/d.83").c_str()));
  EXPECT_EQ(std::string(SAVfilename), dir / "b.83");
  ASSERT_TRUE(SaveRAMAs((dir / "d.83").c_str()));
  EXPECT_EQ(std::string(SAVfilename), dir / "d.83");
  RAM[100] = 0xD4;
  ASSERT_TRUE(SaveRAM());
  EXPECT_EQ(read_file(dir / "d.83")[100], 0xD4);
  EXPECT_EQ(read_file(dir / "b.83")[100], 0xB2);
}

// File > Open a ROM: a ROM image of the model's size replaces the one loaded; any other is
// refused and the ROM stays.
TEST(RomImage, OpenAnotherOfTheModelsSize) {
  TempDir dir;
  use_model(82, dir / "image.82");
  std::memset(ROM, 0x11, ROM_BYTES);
  write_file(dir / "big.rom", std::vector<uint8_t>(262144, 0x22));
  EXPECT_FALSE(OpenROM((dir / "big.rom").c_str()));
  EXPECT_EQ(FileFailure, "262144 bytes long, but a TI-82 ROM image is 131072 bytes");
  EXPECT_EQ(ROM[0], 0x11);
  write_file(dir / "ti82.rom", std::vector<uint8_t>(131072, 0x33));
  ASSERT_TRUE(OpenROM((dir / "ti82.rom").c_str()));
  EXPECT_EQ(ROM[0], 0x33);
  EXPECT_EQ(ROM[131071], 0x33);
  EXPECT_EQ(std::string(ROMfilename), dir / "ti82.rom");
}

}  // namespace
