// The -link option: the mode letter, the port it picks, and the values it refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "link_harness.h"

namespace {

// Read before main, before any test has called SetLink: the mode with no -link option.
const uint8_t link_at_start = LINK;

TEST(SetLink, NoOptionIsSpeakerMode) { EXPECT_EQ(link_at_start, 'K'); }

TEST(SetLink, ModesAndPortAddresses) {
  struct Row {
    const char* name;
    char letter, digit;
    char mode;
    uint16_t port;  // LinkPort afterwards; K leaves it as it was (0 here)
  };
  const Row rows[] = {
      {"k", 'k', 0, 'K', 0},         {"K", 'K', 0, 'K', 0},
      {"K7", 'K', '7', 'K', 0},      {"K with junk", 'K', 'x', 'K', 0},
      {"P1", 'P', '1', 'P', 0x378},  {"p2", 'p', '2', 'P', 0x278},
      {"P3", 'P', '3', 'P', 0x178},  {"P4", 'P', '4', 'P', 0x078},
      {"P5", 'P', '5', 'P', 0xFF78}, {"P6", 'P', '6', 'P', 0xFE78},
      {"P7", 'P', '7', 'P', 0xFD78}, {"P8", 'P', '8', 'P', 0xFC78},
      {"P9", 'P', '9', 'P', 0xFB78}, {"S1", 'S', '1', 'S', 0x3F8},
      {"S2", 'S', '2', 'S', 0x2F8},  {"s3", 's', '3', 'S', 0x3E8},
      {"S4", 'S', '4', 'S', 0x2E8},  {"S5", 'S', '5', 'S', 0x3F8},
      {"S6", 'S', '6', 'S', 0x2F8},  {"S7", 'S', '7', 'S', 0x3E8},
      {"S8", 'S', '8', 'S', 0x2E8},  {"S9", 'S', '9', 'S', 0x3F8},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LinkPort = 0;
    EXPECT_TRUE(SetLink(row.letter, row.digit));
    EXPECT_EQ(LINK, row.mode);
    EXPECT_EQ(LinkPort, row.port);
  }
}

// The program says "Invalid paramaters!" and ends with status 255 for these (the command
// line tests run it).
TEST(SetLink, RefusedValues) {
  struct Row {
    const char* name;
    char letter, digit;
  };
  const Row rows[] = {
      {"G0", 'G', '0'}, {"bare P", 'P', 0},         {"bare S", 'S', 0}, {"bare G", 'g', 0},
      {"X1", 'X', '1'}, {"bare X", 'X', 0},         {"P:", 'P', ':'},   {"S letter", 's', 'a'},
      {"empty", 0, 0},  {"high byte", '\xC7', '1'},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(SetLink(row.letter, row.digit));
  }
}

TEST(SetLink, EachOptionAppliesInTurnAndTheLastLetterStays) {
  SetLink('p', '2');
  SetLink('s', '3');
  EXPECT_EQ(LINK, 'S');
  EXPECT_EQ(LinkPort, 0x3E8);
  SetLink('k', 0);
  EXPECT_EQ(LINK, 'K');
}

}  // namespace
