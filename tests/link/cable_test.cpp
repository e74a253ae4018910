// Modes P, S and K: the link lines through the cable the front end attaches, checked
// against a recording cable; then the cables of this PC where no device answers, and the
// speaker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/z80.h"
#include "host/cables.h"
#include "host/speaker.h"
#include "link_harness.h"

namespace {

// Says what the calculator asked of it: "drive 02", "sense", "speaker 1".
class RecordingCable final : public LinkCable {
 public:
  uint8_t lines = 3;
  std::string log;

  void drive(uint8_t outputs) override {
    char buf[16];
    std::snprintf(buf, sizeof buf, "drive %02X ", outputs);
    log += buf;
  }
  uint8_t sense() override {
    log += "sense ";
    return lines;
  }
  void speaker(bool high) override { log += high ? "speaker 1 " : "speaker 0 "; }
};

TEST(Cable, LinkPortWritesAndReads) {
  struct Row {
    const char* name;
    uint8_t calc;
    char mode;
    uint8_t page;   // Sector1_Page before
    uint8_t lines;  // what the far end shows: bit 0 line 0, bit 1 line 1, 1 = high
    uint8_t written;
    const char* on_write;
    uint8_t read;
    const char* on_read;
    uint8_t page_after;
  };
  const Row rows[] = {
      // Mode K: the speaker follows the pulled lines; both lines read high.
      {"K TI-85 line 1 pulled", 85, 'K', 0, 0, 0x08, "speaker 1 ", 0x0B, "", 0},
      {"K TI-85 released", 85, 'K', 0, 0, 0x00, "speaker 0 ", 0x03, "", 0},
      {"K TI-82 ignores the other bits", 82, 'K', 0, 0, 0xF4, "speaker 1 ", 0x07, "", 0},
      {"K TI-83 line 0 and page bit", 83, 'K', 0, 0, 0x11, "speaker 1 ", 0x1D, "", 8},
      // Modes P and S: the outputs are invert[LinkReg] (a line left alone is driven high),
      // the lines are what the cable senses.
      {"P TI-83 both pulled, page 5 to 13", 83, 'P', 5, 0, 0x13, "drive 00 ", 0x13, "sense ", 0x0D},
      {"P TI-83 line 1", 83, 'P', 0, 2, 0x02, "drive 02 ", 0x0A, "sense ", 0},
      {"P TI-83 page bit cleared", 83, 'P', 0x0D, 3, 0x03, "drive 00 ", 0x0F, "sense ", 5},
      {"P TI-82 none pulled", 82, 'P', 0, 0, 0x00, "drive 03 ", 0x00, "sense ", 0},
      {"P TI-82 line 0", 82, 'P', 0, 1, 0x04, "drive 01 ", 0x05, "sense ", 0},
      {"P TI-85 line 1", 85, 'P', 0, 2, 0x08, "drive 02 ", 0x0A, "sense ", 0},
      {"P TI-86 both", 86, 'P', 0, 3, 0xFF, "drive 00 ", 0x0F, "sense ", 0},
      {"S TI-86 line 0", 86, 'S', 0, 1, 0x04, "drive 01 ", 0x05, "sense ", 0},
      {"S TI-85 DSR only", 85, 'S', 0, 2, 0x00, "drive 03 ", 0x02, "sense ", 0},
      {"S TI-83 line 1", 83, 'S', 0, 0, 0x02, "drive 02 ", 0x02, "sense ", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    reset_link_state(row.calc);
    Sector1_Page = row.page;
    LINK = row.mode;
    RecordingCable cable;
    cable.lines = row.lines;
    link_attach(&cable);
    LinkSend(row.written);
    EXPECT_EQ(cable.log, row.on_write);
    EXPECT_EQ(Sector1_Page, row.page_after);
    cable.log.clear();
    EXPECT_EQ(LinkRecv(), row.read);
    EXPECT_EQ(cable.log, row.on_read);
    link_attach(nullptr);
  }
}

// On the TI-83 bit 4 of the link port is bit 3 of the ROM page at 4000-7FFF: the CPU must
// see the other half of the ROM at once, whether the write comes from an OUT or not.
TEST(Cable, Ti83PageBitMovesTheRomWindow) {
  reset_link_state(83);
  LINK = 'K';
  SetModelSizes();
  for (uint32_t page = 0; page < 16; page++)
    ROM[page * MEM_PAGE_BYTES] = static_cast<uint8_t>(page);
  Sector1_Page = 5;
  RefreshPaging();
  LinkSend(0x11);
  EXPECT_EQ(Z80_RDMEM(0x4000), 13);
  LinkSend(0x01);
  EXPECT_EQ(Z80_RDMEM(0x4000), 5);
  Z80_Out(0, 0x12);
  EXPECT_EQ(Z80_RDMEM(0x4000), 13);
  EXPECT_EQ(Z80_In(0), 0x1E);
}

// The cables of this PC, on a machine without the devices (the names point nowhere).
TEST(LineCables, MissingDevicesReadIdleAndAreReportedOnce) {
  Pty pty;  // a tty without modem lines
  setenv("ZELKORA_LPT1", "/nonexistent/parport0", 1);
  setenv("ZELKORA_COM1", "/nonexistent/ttyS0", 1);
  setenv("ZELKORA_COM2", pty.slave.c_str(), 1);
  std::vector<int> reads;
  const std::string err = capture_fd(STDERR_FILENO, [&] {
    ParallelCable lpt1(0);
    ModemCable com1(0), com2(1);
    for (int round = 0; round < 3; round++) {
      for (LinkCable* c : {static_cast<LinkCable*>(&lpt1), static_cast<LinkCable*>(&com1),
                           static_cast<LinkCable*>(&com2)}) {
        c->drive(0x03);
        reads.push_back(c->sense());
      }
    }
  });
  for (int r : reads) EXPECT_EQ(r, 3);
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = err.find(what); at != std::string::npos; at = err.find(what, at + 1)) n++;
    return n;
  };
  EXPECT_EQ(count("/nonexistent/parport0"), 1u) << err;
  EXPECT_EQ(count("/nonexistent/ttyS0"), 1u) << err;
  EXPECT_EQ(count(pty.slave), 1u) << err;
}

// A device named by a long path is opened by that name, not by a cut one.
TEST(LineCables, DeviceNamedByALongPathIsOpened) {
  const std::string dir = std::filesystem::temp_directory_path() /
                          ("zelkora-lpt-" + std::to_string(getpid()) + "-" + std::string(150, 'd'));
  ASSERT_TRUE(std::filesystem::create_directory(dir));
  const std::string link = dir + "/parport";
  std::filesystem::create_symlink("/dev/null", link);  // opens, but is no parallel port
  setenv("ZELKORA_LPT2", link.c_str(), 1);
  int read = 0;
  const std::string err = capture_fd(STDERR_FILENO, [&] { read = ParallelCable(1).sense(); });
  std::filesystem::remove_all(dir);
  EXPECT_EQ(read, 3);
  EXPECT_EQ(err.find(link + ": cannot claim the parallel port"), 0u) << err;
}

TEST(SpeakerCable, RunsOnWithoutSoundAndSaysSoOnce) {
  const ChildRun run = run_in_child([] {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    const std::string err = capture_fd(STDERR_FILENO, [&] {
      SpeakerCable speaker;
      for (bool level : {false, true, false, true}) speaker.speaker(level);
    });
    size_t lines = 0;
    for (char c : err) lines += c == '\n';
    std::printf("%zu", lines);
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "1") << "one message";
}

}  // namespace
