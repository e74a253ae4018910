// link_test.cpp: the link port in mode K when the calculator starts to send: a cable that
// takes the link over gets the calculator's bytes whole from its very first bit, through the
// adapter of mode G; one that declines hears the speaker's level as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lib/machine.h"

namespace {

// A mode-K cable that takes the link over when asked, or not, and keeps what it is sent.
class Receiver final : public LinkCable {
 public:
  explicit Receiver(bool takes) : takes_(takes) {}
  bool take_over() override {
    ++asked;
    return takes_;
  }
  void send_byte(uint8_t b) override { bytes.push_back(b); }
  void speaker(bool high) override { levels += high ? '1' : '0'; }

  int asked = 0;
  std::vector<uint8_t> bytes;
  std::string levels;

 private:
  bool takes_;
};

// The port byte that pulls the lines in `pull` (bit 0 line 0, bit 1 line 1) on the model.
int port_value(int pull) { return CALC == 83 ? pull : pull << 2; }
// The lines the calculator sees in a port byte: 3 both high, 0 both low.
int lines_seen(int byte) { return CALC == 83 ? (byte >> 2) & 3 : byte & 3; }

// The calculator sends a byte as its link routine does: for each bit, least significant first,
// it pulls line 1 for a 1 or line 0 for a 0, waits for both lines low, lets go and waits for
// both high. Returns false when the far end does not answer a bit so.
bool calculator_sends(uint8_t byte) {
  for (int bit = 0; bit < 8; ++bit) {
    LinkSend(port_value((byte >> bit) & 1 ? 2 : 1));
    if (lines_seen(LinkRecv()) != 0) return false;
    LinkSend(port_value(0));
    if (lines_seen(LinkRecv()) != 3) return false;
  }
  return true;
}

class ModeK : public testing::TestWithParam<int> {
 protected:
  void SetUp() override { machine::power_on(GetParam()); }
  void TearDown() override { link_attach(nullptr); }
};

TEST_P(ModeK, CableThatTakesOverGetsTheFirstByteWhole) {
  Receiver cable(true);
  link_attach(&cable);
  ASSERT_TRUE(calculator_sends(0xA5));
  ASSERT_TRUE(calculator_sends(0x3C));
  EXPECT_EQ(1, cable.asked) << "asked only at the first pulled line";
  EXPECT_EQ('G', LINK);
  EXPECT_EQ((std::vector<uint8_t>{0xA5, 0x3C}), cable.bytes);
  EXPECT_EQ("", cable.levels) << "no click once the link is taken over";
}

TEST_P(ModeK, CableThatDeclinesHearsTheSpeaker) {
  Receiver cable(false);
  link_attach(&cable);
  EXPECT_FALSE(calculator_sends(0x01)) << "nothing answers in mode K";
  LinkSend(port_value(1));  // still pulled: not a new start
  LinkSend(port_value(0));
  LinkSend(port_value(3));  // both lines, as a program clicking the speaker pulls them
  LinkSend(port_value(0));
  EXPECT_EQ('K', LINK);
  EXPECT_EQ(1, cable.asked);
  EXPECT_EQ("11010", cable.levels);
  EXPECT_TRUE(cable.bytes.empty());
}

// A cable that attaches another one as it takes over: the bytes go to the new one.
TEST_P(ModeK, TakeOverMayHandTheLinkToAnotherCable) {
  Receiver inner(false);
  struct Switcher final : LinkCable {
    LinkCable* next = nullptr;
    bool take_over() override {
      link_attach(next);
      return true;
    }
  } outer;
  outer.next = &inner;
  link_attach(&outer);
  ASSERT_TRUE(calculator_sends(0x5A));
  EXPECT_EQ(std::vector<uint8_t>{0x5A}, inner.bytes);
}

INSTANTIATE_TEST_SUITE_P(Models, ModeK, testing::Values(82, 83, 85, 86),
                         [](const auto& info) { return "TI" + std::to_string(info.param); });

}  // namespace
