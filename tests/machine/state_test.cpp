// state_test.cpp: the RAM image's bytes and the link port: a save reads no port and takes
// nothing from the link, a load sends nothing down it, in every link mode.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "tests/lib/machine.h"

namespace {

// A far end that says what it was asked ("take", "send 5A", "drive 02", "sense",
// "speaker 1") and holds bytes for the calculator to receive.
class FarEnd final : public LinkCable {
 public:
  std::deque<uint8_t> waiting;
  uint8_t lines = 3;
  std::string log;

  bool byte_waiting() override { return !waiting.empty(); }
  int take_byte() override {
    log += "take ";
    if (waiting.empty()) return -1;
    const int b = waiting.front();
    waiting.pop_front();
    return b;
  }
  void send_byte(uint8_t b) override { log += "send " + std::to_string(b) + " "; }
  void drive(uint8_t v) override { log += "drive " + std::to_string(v) + " "; }
  uint8_t sense() override {
    log += "sense ";
    return lines;
  }
  void speaker(bool high) override { log += high ? "speaker 1 " : "speaker 0 "; }
};

constexpr unsigned TRAILER_PORT0_83 = 37;

TEST(State, SaveAndLoadLeaveTheLinkAloneInEveryMode) {
  struct Case {
    uint8_t calc;
    char mode;
    uint8_t port0;        // TI-83: the port 0 byte the trailer holds
    const char* on_save;  // what the save asked of the far end
  } cases[] = {
      // TI-83 with ROM page bit 3 set and line 0 pulled: the port byte shows what a read would,
      // the page bit in bit 4, the lines in bits 3-2, LinkReg in bits 1-0.
      {83, 'G', 0x11, ""},        // the idle adapter answers the pulled line: both low
      {83, 'P', 0x19, "sense "},  // line 1 high on the cable
      {83, 'S', 0x19, "sense "}, {83, 'K', 0x1D, ""}, {82, 'G', 0, ""},
      {85, 'P', 0, ""},          {86, 'S', 0, ""},    {86, 'K', 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("TI-" + std::to_string(c.calc) + " mode " + c.mode);
    machine::power_on(c.calc);
    FarEnd far;
    far.lines = 2;
    far.waiting = {0x5A};
    LINK = static_cast<uint8_t>(c.mode);
    link_attach(&far);
    if (c.calc == 83) {
      Z80_Out(0, 0x11);  // page bit 3, line 0 pulled
    } else {
      Z80_Out(c.calc == 82 ? 0 : 7, 0x04);  // line 0 pulled
    }
    far.log.clear();

    const std::vector<uint8_t> image = machine::save();
    EXPECT_EQ(far.log, c.on_save);
    EXPECT_EQ(far.waiting.size(), 1u) << "the byte waiting for the calculator is still there";
    if (c.calc == 83) { EXPECT_EQ(image.at(RAMSIZE + 1 + TRAILER_PORT0_83), c.port0); }

    LinkReg = 0;
    Sector1_Page = 0;
    far.log.clear();
    machine::load(image);
    EXPECT_EQ(far.log, "") << "the load sent nothing down the link";
    EXPECT_EQ(LinkReg, 1);
    if (c.calc == 83) { EXPECT_EQ(Sector1_Page & 8, 8); }
    link_attach(nullptr);
  }
}

// The adapter keeps the byte: after a save and a load, the calculator's next read of the link
// port takes it and shows its first bit (0x5A: bit 0 is 0, line 0 low).
TEST(State, AWaitingByteReachesTheCalculatorAfterASave) {
  machine::power_on(83);
  FarEnd far;
  far.waiting = {0x5A};
  LINK = 'G';
  link_attach(&far);
  machine::load(machine::save());
  EXPECT_EQ(Z80_In(0) & 0x0C, 0x08) << "line 0 low, line 1 high";
  EXPECT_EQ(far.log, "take ");
  link_attach(nullptr);
}

// The image of a running machine restores it exactly: the firmware goes on from a load as the
// machine that saved it does.
TEST(State, ImageOfARunningMachineResumesIt) {
  for (int model : {82, 83, 85, 86}) {
    SCOPED_TRACE(model);
    ASSERT_TRUE(machine::boot(
        model, std::string(ZELKORA_FIRMWARE_DIR) + "/ti" + std::to_string(model) + ".rom"));
    machine::run(30);
    const std::vector<uint8_t> image = machine::save();
    machine::run(7);
    const Z80_RegisterSet went_on = R;
    const std::vector<uint8_t> then = machine::save();
    machine::load(image);
    EXPECT_EQ(machine::save(), image) << "a load then a save gives the same bytes";
    machine::run(7);
    EXPECT_EQ(machine::save(), then);
    EXPECT_EQ(R.PC.W, went_on.PC.W);
  }
}

}  // namespace
