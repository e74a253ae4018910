// Modes P, S and K: the link lines on PC I/O ports, checked against a recording stand-in
// for the ports; then the port layer itself where no device answers, and the speaker.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/z80.h"
#include "host/pcio.h"
#include "link_harness.h"

namespace {

struct Access {
  char op;  // 'R' or 'W'
  uint16_t port;
  uint8_t value;
  bool operator==(const Access&) const = default;
};

std::string show(const std::vector<Access>& log) {
  std::string s;
  char buf[32];
  for (const Access& a : log) {
    std::snprintf(buf, sizeof buf, "%c %04X=%02X  ", a.op, a.port, a.value);
    s += buf;
  }
  return s.empty() ? "(none)" : s;
}

// The stand-in: a register per port address, recorded on every access.
std::array<uint8_t, 0x10000> regs;
std::vector<Access> accesses;
int record_in(uint16_t port) {
  accesses.push_back({'R', port, regs[port]});
  return regs[port];
}
void record_out(uint16_t port, uint8_t value) {
  accesses.push_back({'W', port, value});
  regs[port] = value;
}

class Cable : public ::testing::Test {
 protected:
  void SetUp() override {
    regs.fill(0xFF);
    accesses.clear();
    pcio_replace_ports(record_in, record_out);
  }
  void TearDown() override { pcio_replace_ports(nullptr, nullptr); }
};

TEST_F(Cable, LinkPortWritesAndReads) {
  struct Row {
    const char* name;
    uint8_t calc;
    char mode;
    uint16_t base;
    uint8_t page;  // Sector1_Page before
    std::vector<std::pair<uint16_t, uint8_t>> preset;
    uint8_t written;
    std::vector<Access> on_write;
    uint8_t read;
    std::vector<Access> on_read;
    uint8_t page_after;
  };
  const Row rows[] = {
      // Mode K: bit 1 of port 0x61 follows the pulled lines, bit 0 (the tone gate) is shut.
      {"K TI-85 line 1 pulled",
       85,
       'K',
       0,
       0,
       {{0x61, 0xFF}},
       0x08,
       {{'R', 0x61, 0xFF}, {'W', 0x61, 0xFE}},
       0x0B,
       {},
       0},
      {"K TI-85 released",
       85,
       'K',
       0,
       0,
       {{0x61, 0xFE}},
       0x00,
       {{'R', 0x61, 0xFE}, {'W', 0x61, 0xFC}},
       0x03,
       {},
       0},
      {"K TI-82 keeps the other bits",
       82,
       'K',
       0,
       0,
       {{0x61, 0x4D}},
       0xF4,
       {{'R', 0x61, 0x4D}, {'W', 0x61, 0x4E}},
       0x07,
       {},
       0},
      {"K TI-83 line 0 and page bit",
       83,
       'K',
       0,
       0,
       {{0x61, 0xFF}},
       0x11,
       {{'R', 0x61, 0xFF}, {'W', 0x61, 0xFE}},
       0x1D,
       {},
       8},
      // Mode P: data register D1..D0 = invert[LinkReg], status bits 5..4 are the lines.
      {"P TI-83 both pulled, page 5 to 13",
       83,
       'P',
       0x378,
       5,
       {{0x379, 0x00}},
       0x13,
       {{'W', 0x378, 0x00}},
       0x13,
       {{'R', 0x379, 0x00}},
       0x0D},
      {"P TI-83 line 1",
       83,
       'P',
       0x378,
       0,
       {{0x379, 0x20}},
       0x02,
       {{'W', 0x378, 0x02}},
       0x0A,
       {{'R', 0x379, 0x20}},
       0},
      {"P TI-83 page bit cleared",
       83,
       'P',
       0x378,
       0x0D,
       {{0x379, 0xFF}},
       0x03,
       {{'W', 0x378, 0x00}},
       0x0F,
       {{'R', 0x379, 0xFF}},
       5},
      {"P TI-82 none pulled",
       82,
       'P',
       0x278,
       0,
       {{0x279, 0xCF}},
       0x00,
       {{'W', 0x278, 0x03}},
       0x00,
       {{'R', 0x279, 0xCF}},
       0},
      {"P TI-82 line 0",
       82,
       'P',
       0x278,
       0,
       {{0x279, 0x10}},
       0x04,
       {{'W', 0x278, 0x01}},
       0x05,
       {{'R', 0x279, 0x10}},
       0},
      {"P TI-85 line 1",
       85,
       'P',
       0xFB78,
       0,
       {{0xFB79, 0x20}},
       0x08,
       {{'W', 0xFB78, 0x02}},
       0x0A,
       {{'R', 0xFB79, 0x20}},
       0},
      {"P TI-86 both",
       86,
       'P',
       0x178,
       0,
       {{0x179, 0x30}},
       0xFF,
       {{'W', 0x178, 0x00}},
       0x0F,
       {{'R', 0x179, 0x30}},
       0},
      // Mode S: DTR/RTS = invert[LinkReg] in the modem control register, CTS/DSR the lines.
      {"S TI-86 COM2 line 0",
       86,
       'S',
       0x2F8,
       0,
       {{0x2FE, 0x10}},
       0x04,
       {{'W', 0x2FC, 0x01}},
       0x05,
       {{'R', 0x2FE, 0x10}},
       0},
      {"S TI-85 COM3 DSR only",
       85,
       'S',
       0x3E8,
       0,
       {{0x3EE, 0xEF}},
       0x00,
       {{'W', 0x3EC, 0x03}},
       0x02,
       {{'R', 0x3EE, 0xEF}},
       0},
      {"S TI-83 COM1 line 1",
       83,
       'S',
       0x3F8,
       0,
       {{0x3FE, 0x00}},
       0x02,
       {{'W', 0x3FC, 0x02}},
       0x02,
       {{'R', 0x3FE, 0x00}},
       0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    reset_link_state(row.calc);
    Sector1_Page = row.page;
    LINK = row.mode;
    LinkPort = row.base;
    regs.fill(0xFF);
    for (auto [port, value] : row.preset) regs[port] = value;
    accesses.clear();
    LinkSend(row.written);
    EXPECT_EQ(accesses, row.on_write) << show(accesses);
    EXPECT_EQ(Sector1_Page, row.page_after);
    accesses.clear();
    EXPECT_EQ(LinkRecv(), row.read);
    EXPECT_EQ(accesses, row.on_read) << show(accesses);
  }
}

// On the TI-83 bit 4 of the link port is bit 3 of the ROM page at 4000-7FFF: the CPU must
// see the other half of the ROM at once, whether the write comes from an OUT or not.
TEST_F(Cable, Ti83PageBitMovesTheRomWindow) {
  reset_link_state(83);
  LINK = 'K';
  SetModelSizes();
  for (uint32_t page = 0; page < 16; page++) ROM[page * PAGE_SIZE] = static_cast<uint8_t>(page);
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

// The real port layer, on a machine without the devices (the names point nowhere).
TEST(PcPorts, MissingDevicesReadIdleAndAreReportedOnce) {
  Pty pty;  // a tty without modem lines
  setenv("ZELKORA_LPT1", "/nonexistent/parport0", 1);
  setenv("ZELKORA_COM1", "/nonexistent/ttyS0", 1);
  setenv("ZELKORA_COM2", pty.slave.c_str(), 1);
  std::vector<int> reads;
  const std::string err = capture_fd(STDERR_FILENO, [&] {
    for (int round = 0; round < 3; round++) {
      outportb(0x378, 0x03);
      reads.push_back(inportb(0x379));
      outportb(0x3FC, 0x03);
      reads.push_back(inportb(0x3FE));
      outportb(0x2FC, 0x01);
      reads.push_back(inportb(0x2FE));
    }
  });
  for (int r : reads) EXPECT_EQ(r, 0xFF);
  EXPECT_EQ(inportb(0x1234), 0xFF);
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
TEST(PcPorts, DeviceNamedByALongPathIsOpened) {
  const std::string dir = std::filesystem::temp_directory_path() /
                          ("zelkora-lpt-" + std::to_string(getpid()) + "-" + std::string(150, 'd'));
  ASSERT_TRUE(std::filesystem::create_directory(dir));
  const std::string link = dir + "/parport";
  std::filesystem::create_symlink("/dev/null", link);  // opens, but is no parallel port
  setenv("ZELKORA_LPT2", link.c_str(), 1);
  int read = 0;
  const std::string err = capture_fd(STDERR_FILENO, [&] { read = inportb(0x279); });
  std::filesystem::remove_all(dir);
  EXPECT_EQ(read, 0xFF);
  EXPECT_EQ(err.find(link + ": cannot claim the parallel port"), 0u) << err;
}

TEST(PcPorts, SpeakerPortReadsBackAndRunsOnWithoutSound) {
  const ChildRun run = run_in_child([] {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    std::string log;
    const std::string err = capture_fd(STDERR_FILENO, [&] {
      log += std::to_string(inportb(0x61)) + " ";
      for (uint8_t v : {0xFC, 0xFE, 0xFC, 0xFE}) {
        outportb(0x61, v);
        log += std::to_string(inportb(0x61)) + " ";
      }
    });
    size_t lines = 0;
    for (char c : err) lines += c == '\n';
    std::printf("%s%zu", log.c_str(), lines);
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "255 252 254 252 254 1") << "read-backs, then the count of messages";
}

// The speaker's sound: a click at each change of level, silence while it is held.
TEST(Speaker, ClicksAtEachChangeAndSettles) {
  constexpr int N = 512;
  int16_t buf[N];
  // Steps bigger than the amplitude are the clicks; their signs give rising or falling.
  auto clicks = [&] {
    std::string s;
    for (int i = 1; i < N; i++) {
      if (buf[i] - buf[i - 1] > 4000) s += '+';
      if (buf[i] - buf[i - 1] < -4000) s += '-';
    }
    return s;
  };
  auto loudness = [&](int from, int to) {
    int most = 0;
    for (int i = from; i < to; i++) most = std::max(most, std::abs(static_cast<int>(buf[i])));
    return most;
  };

  speaker_render(buf, N);
  EXPECT_EQ(clicks(), "");
  EXPECT_LT(loudness(0, N), 100) << "a held level is silent";

  speaker_set(true);
  speaker_render(buf, N);
  EXPECT_EQ(clicks(), "+");
  EXPECT_LT(loudness(N - 10, N), loudness(0, N) / 2) << "the cone settles";
  speaker_render(buf, N);
  EXPECT_EQ(clicks(), "");

  for (bool level : {false, true, false, true, false, true}) speaker_set(level);
  speaker_set(true);  // no change
  speaker_render(buf, N);
  EXPECT_EQ(clicks(), "-+-+-+");

  // Far more changes than one buffer can show: as many as fit, ending at the level now held.
  for (int i = 0; i < 5001; i++) speaker_set(i % 2 == 0 ? false : true);
  speaker_set(false);
  speaker_render(buf, N);
  const std::string shown = clicks();
  EXPECT_GT(shown.size(), 100u);
  EXPECT_LE(shown.size(), static_cast<size_t>(N / 2));
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), '-');
  speaker_render(buf, N);
  EXPECT_EQ(clicks(), "");
}

}  // namespace
