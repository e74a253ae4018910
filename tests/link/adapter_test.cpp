// Mode G: the link adapter on a serial port, with a pseudo-terminal as the far end.
//
// Scripts are what the calculator does on its link port, step by step: a write, or a read
// and the byte it must give. On the TI-85/86 the calculator's own lines are bits 3..2 (0x04
// pulls line 0, 0x08 line 1) and the lines it sees are bits 1..0.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "link_harness.h"

namespace {

struct Step {
  char op;  // 'W' write the value, 'R' read and expect the value
  uint8_t value;
};
using Script = std::vector<Step>;

void run(const Script& script) {
  for (size_t i = 0; i < script.size(); i++) {
    const Step& s = script[i];
    if (s.op == 'W') {
      LinkSend(s.value);
    } else {
      EXPECT_EQ(LinkRecv(), s.value) << "read at step " << i;
    }
  }
}

// The calculator sends one bit the TI-85 way: pull line 1 for a 1, line 0 for a 0, see both
// lines low, release, see both high.
Script send_bits(uint8_t byte, int from, int to) {
  Script s;
  for (int bit = from; bit < to; bit++) {
    const uint8_t pull = (byte >> bit) & 1 ? 0x08 : 0x04;
    s.insert(s.end(), {{'W', pull}, {'R', pull}, {'W', 0x00}, {'R', 0x03}});
  }
  return s;
}

// The calculator takes one byte: for each bit it sees one line low, pulls the other, sees the
// first one high again with its own still low, and releases. After bits 0 to 6 it then sees
// both lines high; after bit 7 the next read already belongs to whatever comes next.
uint8_t receive_byte() {
  uint8_t byte = 0;
  for (int bit = 0; bit < 8; bit++) {
    const int shown = LinkRecv();
    EXPECT_EQ(shown & 0x0C, 0x0C) << "bit " << bit << ": the far end holds both our lines";
    const int lines = shown & 3;
    EXPECT_TRUE(lines == 1 || lines == 2) << "bit " << bit << ": one line low, got " << lines;
    const bool one = lines == 1;  // line 1 low
    if (one) byte |= 1 << bit;
    const uint8_t pull = one ? 0x04 : 0x08;
    LinkSend(pull);
    EXPECT_EQ(LinkRecv(), pull | (one ? 2 : 1)) << "bit " << bit << ": acknowledged";
    LinkSend(0x00);
    if (bit < 7) { EXPECT_EQ(LinkRecv(), 0x03) << "bit " << bit << ": released"; }
  }
  return byte;
}

class Adapter : public ::testing::Test {
 protected:
  void SetUp() override { reset_link_state(85); }
  Pty pty;
};

TEST_F(Adapter, SendsWholeBytesAtTheEighthBit) {
  const auto cable = attach_adapter(pty, '1');
  ASSERT_TRUE(cable->is_open()) << cable->error();
  // 0x41, least significant bit first.
  const Script first_seven = {
      {'W', 0x08}, {'R', 0x08}, {'W', 0x00}, {'R', 0x03}, {'W', 0x04}, {'R', 0x04}, {'W', 0x00},
      {'R', 0x03}, {'W', 0x04}, {'R', 0x04}, {'W', 0x00}, {'R', 0x03}, {'W', 0x04}, {'R', 0x04},
      {'W', 0x00}, {'R', 0x03}, {'W', 0x04}, {'R', 0x04}, {'W', 0x00}, {'R', 0x03}, {'W', 0x04},
      {'R', 0x04}, {'W', 0x00}, {'R', 0x03}, {'W', 0x08}, {'R', 0x08}, {'W', 0x00}, {'R', 0x03},
  };
  run(first_seven);
  EXPECT_TRUE(pty.received(0).empty()) << "a byte left before its eighth bit";
  run({{'W', 0x04}});
  EXPECT_EQ(pty.received(1), std::vector<uint8_t>{0x41});
  run({{'R', 0x04}, {'W', 0x00}, {'R', 0x03}});

  // Writes that pull no line or both lines are no bits.
  run({{'W', 0x0C}, {'R', 0x0F}, {'W', 0x00}});
  for (uint8_t b : {0x00, 0xFF, 0xA5}) run(send_bits(b, 0, 8));
  EXPECT_EQ(pty.received(3), (std::vector<uint8_t>{0x00, 0xFF, 0xA5}));
}

TEST_F(Adapter, PresentsReceivedBytesBitByBit) {
  const auto cable = attach_adapter(pty, '2');
  ASSERT_TRUE(cable->is_open()) << cable->error();
  ASSERT_TRUE(pty.send({0x01, 0x80}));
  const Script first_byte = {
      {'R', 0x0D},                                         // bit 0 is 1: line 1 low
      {'W', 0x04}, {'R', 0x06}, {'W', 0x00}, {'R', 0x03},  // acknowledged, released
      {'R', 0x0E},                                         // bit 1 is 0: line 0 low
      {'W', 0x08}, {'R', 0x09}, {'W', 0x00}, {'R', 0x03}, {'R', 0x0E},
      {'W', 0x08}, {'R', 0x09}, {'W', 0x00}, {'R', 0x03},               // bit 2
      {'R', 0x0E}, {'W', 0x08}, {'R', 0x09}, {'W', 0x00}, {'R', 0x03},  // bit 3
      {'R', 0x0E}, {'W', 0x08}, {'R', 0x09}, {'W', 0x00}, {'R', 0x03},  // bit 4
      {'R', 0x0E}, {'W', 0x08}, {'R', 0x09}, {'W', 0x00}, {'R', 0x03},  // bit 5
      {'R', 0x0E}, {'W', 0x08}, {'R', 0x09}, {'W', 0x00}, {'R', 0x03},  // bit 6
      {'R', 0x0E}, {'W', 0x08},                                         // bit 7, the eighth
      {'R', 0x09},                                                      // the far end's release
      {'W', 0x00}, {'R', 0x0E},  // at once the first bit of the next byte: 0x80 starts with a 0
  };
  run(first_byte);
  // The rest of 0x80, whose bit 0 is shown now: acknowledge each bit, see the next.
  for (int bit = 0; bit < 8; bit++) {
    SCOPED_TRACE(bit);
    const bool one = (0x80 >> bit) & 1;
    run({{'W', static_cast<uint8_t>(one ? 0x04 : 0x08)},
         {'R', static_cast<uint8_t>(one ? 0x06 : 0x09)},
         {'W', 0x00}});
    if (bit < 7) {
      const bool next = (0x80 >> (bit + 1)) & 1;
      run({{'R', 0x03}, {'R', static_cast<uint8_t>(next ? 0x0D : 0x0E)}});
    }
  }
  // Nothing more waits: released lines read high, a pulled line reads low.
  run({{'R', 0x03}, {'R', 0x03}, {'W', 0x08}, {'R', 0x08}});
}

TEST_F(Adapter, ManyBytesEachWay) {
  const auto cable = attach_adapter(pty, '3');
  ASSERT_TRUE(cable->is_open()) << cable->error();
  const std::vector<uint8_t> incoming = {0x00, 0xFF, 0x55, 0xAA, 0x15, 0xC9};
  ASSERT_TRUE(pty.send(incoming));
  std::vector<uint8_t> got;
  for (size_t i = 0; i < incoming.size(); i++) got.push_back(receive_byte());
  EXPECT_EQ(got, incoming);
  EXPECT_EQ(LinkRecv(), 0x03);

  const std::vector<uint8_t> outgoing = {0x6B, 0x00, 0xFE, 0x01};
  for (uint8_t b : outgoing) run(send_bits(b, 0, 8));
  EXPECT_EQ(pty.received(outgoing.size()), outgoing);
}

TEST_F(Adapter, ByteArrivingDuringASendIsTakenAndTheSendGoesOn) {
  const auto cable = attach_adapter(pty, '4');
  ASSERT_TRUE(cable->is_open()) << cable->error();
  run(send_bits(0xA5, 0, 3));
  ASSERT_TRUE(pty.send({0x3C}));
  // The next read takes the incoming byte; the acknowledgements are not outgoing bits.
  EXPECT_EQ(receive_byte(), 0x3C);
  EXPECT_TRUE(pty.received(0).empty());
  run(send_bits(0xA5, 3, 8));
  EXPECT_EQ(pty.received(1), std::vector<uint8_t>{0xA5});
}

// A device may be named by a long path, such as a stable name under /dev/serial/by-id.
TEST_F(Adapter, DeviceNamedByALongPathOpens) {
  const std::string dir =
      std::filesystem::temp_directory_path() /
      ("zelkora-link-" + std::to_string(getpid()) + "-" + std::string(150, 'd'));
  ASSERT_TRUE(std::filesystem::create_directory(dir));
  const std::string link = dir + "/usb-Link_Adapter-if00-port0";
  std::filesystem::create_symlink(pty.slave, link);
  setenv("ZELKORA_COM9", link.c_str(), 1);
  SetLink('G', '9');
  AdapterCable cable(8);
  link_attach(&cable);
  std::filesystem::remove_all(dir);
  EXPECT_TRUE(cable.is_open()) << cable.error();
  run(send_bits(0x5A, 0, 8));
  EXPECT_EQ(pty.received(1), std::vector<uint8_t>{0x5A});
}

TEST(AdapterDead, PortThatCannotBeOpenedLeavesADeadLink) {
  struct Row {
    const char* name;
    char digit;
    const char* device;
  };
  const Row rows[] = {
      {"missing device", '5', "/nonexistent/ttyUSB7"},
      {"not a serial port", '6', "/dev/null"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    reset_link_state(83);
    setenv((std::string("ZELKORA_COM") + row.digit).c_str(), row.device, 1);
    ASSERT_TRUE(SetLink('G', row.digit));
    AdapterCable cable(row.digit - '1');
    EXPECT_FALSE(cable.is_open());
    EXPECT_NE(cable.error().find(row.device), std::string::npos) << cable.error();
    link_attach(&cable);  // the program attaches none; a cable that did not open is as dead
    EXPECT_EQ(LINK, 'G');
    // TI-83: own lines in bits 1..0, seen lines in bits 3..2. Each bit sent is answered at
    // once, whole bytes vanish, and nothing ever arrives.
    run({{'W', 0x01}, {'R', 0x01}, {'W', 0x00}, {'R', 0x0C}, {'W', 0x03}, {'R', 0x0F}});
    for (int bit = 0; bit < 15; bit++) run({{'W', 0x02}, {'R', 0x02}, {'W', 0x00}, {'R', 0x0C}});
  }
}

TEST(SerialPort, LineIsRaw9600EightNoneOneAndRestoredAtExit) {
  Pty pty;
  termios before;
  ASSERT_EQ(tcgetattr(pty.slave_probe, &before), 0);
  ASSERT_TRUE(before.c_lflag & ICANON) << "a new pty starts in line mode";
  const ChildRun run = run_in_child([&] {
    setenv("ZELKORA_COM7", pty.slave.c_str(), 1);
    AdapterCable cable(6);
    termios t;
    tcgetattr(pty.slave_probe, &t);
    const bool raw = !(t.c_lflag & (ICANON | ECHO | ISIG)) && !(t.c_oflag & OPOST) &&
                     !(t.c_iflag & (ICRNL | IXON | IXOFF));
    const bool frame = (t.c_cflag & CSIZE) == CS8 && !(t.c_cflag & (PARENB | CSTOPB | CRTSCTS));
    std::printf("%s %s %s", raw ? "raw" : "cooked", frame ? "8N1" : "not-8N1",
                cfgetospeed(&t) == B9600 && cfgetispeed(&t) == B9600 ? "9600" : "other-speed");
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "raw 8N1 9600");
  termios after;
  ASSERT_EQ(tcgetattr(pty.slave_probe, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
}

TEST(SerialPort, QueuesKeepOrderAcrossWrapAndRefuseWhenFull) {
  Pty pty;
  setenv("ZELKORA_COM8", pty.slave.c_str(), 1);
  dzcomm_init();
  comm_port* port = comm_port_init(7);
  ASSERT_NE(port, nullptr);
  ASSERT_NE(comm_port_install_handler(port), 0);
  fifo_queue* in = comm_port_in_queue(port);
  EXPECT_NE(queue_empty(in), 0);
  EXPECT_EQ(comm_port_test(port), -1);

  // Receiving: several queue-fulls in chunks, drained as they come.
  constexpr int TOTAL = 3 * COMM_QUEUE_BYTES + 123;
  std::vector<uint8_t> chunk(1000);
  int sent = 0, taken = 0;
  bool in_order = true;
  while (taken < TOTAL) {
    if (sent < TOTAL) {
      const int n = std::min(static_cast<int>(chunk.size()), TOTAL - sent);
      for (int i = 0; i < n; i++) chunk[i] = static_cast<uint8_t>((sent + i) * 7);
      chunk.resize(n);
      ASSERT_TRUE(pty.send(chunk));
      sent += n;
    }
    while (queue_empty(in) == 0) {
      const int b = comm_port_test(port);
      in_order &= b == static_cast<uint8_t>(taken * 7);
      taken++;
    }
  }
  EXPECT_TRUE(in_order);
  EXPECT_EQ(taken, TOTAL);

  // Sending with nobody reading: the device fills, then the queue, then bytes are refused.
  int accepted = 0;
  while (accepted < 1 << 20 && comm_port_out(port, static_cast<uint8_t>(accepted * 3)) == 1)
    accepted++;
  EXPECT_LT(accepted, 1 << 20) << "a full send queue must refuse";
  EXPECT_GE(accepted, COMM_QUEUE_BYTES);
  // The far end reads; each call hands the device what it takes until all has gone.
  std::vector<uint8_t> got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (static_cast<int>(got.size()) < accepted && std::chrono::steady_clock::now() < deadline) {
    const std::vector<uint8_t> part = pty.read_some(10);
    got.insert(got.end(), part.begin(), part.end());
    queue_empty(in);
  }
  ASSERT_EQ(static_cast<int>(got.size()), accepted);
  bool out_order = true;
  for (int i = 0; i < accepted; i++) out_order &= got[i] == static_cast<uint8_t>(i * 3);
  EXPECT_TRUE(out_order);
}

}  // namespace
