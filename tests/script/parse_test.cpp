// parse_test.cpp: durations in emulated time, as a script writes them.
#include <gtest/gtest.h>

#include "script/script.h"

namespace {

// A period is 1/120 s; whatever is not a whole number of periods is rounded up.
TEST(Durations, CountInPeriodsRoundedUp) {
  struct Case {
    const char* word;
    uint64_t periods;
  } cases[] = {
      {"500ms", 60},
      {"2s", 240},
      {"60p", 60},
      {"0p", 0},
      {"0ms", 0},
      {"1ms", 1},
      {"8ms", 1},
      {"9ms", 2},
      {"50ms", 6},
      {"1.5s", 180},
      {"0.001s", 1},
      {"0.000001s", 1},
      {"999999999s", 119999999880},
      {"2S", 240},
      {"10MS", 2},
      {"8.333333ms", 1},
      {"8.334ms", 2},
  };
  for (const Case& c : cases) {
    Result<uint64_t> p = parse_duration(c.word);
    ASSERT_TRUE(p.ok()) << c.word << ": " << p.error();
    EXPECT_EQ(p.value(), c.periods) << c.word;
  }
}

TEST(Durations, RefuseWhatIsNoDuration) {
  for (const char* word : {"500", "ms", "s", "p", "1.5p", "1.s", ".5s", "-1s", "+1s", "1e3ms",
                           "1 s", "1,5s", "1234567890s", "0.0000001s", "5m", "1h", ""}) {
    EXPECT_FALSE(parse_duration(word).ok()) << word;
  }
}

}  // namespace
