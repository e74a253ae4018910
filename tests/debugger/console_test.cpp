// The console's word reader: how typed input splits into words.
#include "host/console.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <string>
#include <vector>

#include "console_io.h"

namespace {

struct Word {
  std::string text;
  bool cut;
};

struct Splitting {
  const char* name;
  std::string input;
  size_t size;  // buffer size given to the reader
  std::vector<Word> words;
};

// clang-format off
const Splitting kSplittings[] = {
    {"blanks, tabs and line ends separate", " w\t8000\n\nff\r\nq", 256,
     {{"w", false}, {"8000", false}, {"ff", false}, {"q", false}}},
    {"nothing but separators is the end", "  \t\r\n\n ", 256, {}},
    {"empty input is the end", "", 256, {}},
    {"a word that just fits is whole", "abc", 4, {{"abc", false}}},
    {"an over-long word is cut and its rest skipped", "abcdefg hi", 4,
     {{"abc", true}, {"hi", false}}},
    {"a 300-character word in the monitor's buffer", std::string(300, 'x') + " d", 256,
     {{std::string(255, 'x'), true}, {"d", false}}},
};
// clang-format on

TEST(ConsoleReadWord, SplitsTheInputIntoWords) {
  TempDir dir;
  for (const Splitting& s : kSplittings) {
    SCOPED_TRACE(s.name);
    feed_stdin(dir, s.input);
    std::vector<char> buf(s.size, '?');
    for (const Word& w : s.words) {
      ASSERT_TRUE(console_read_word(buf.data(), buf.size()));
      EXPECT_EQ(std::string(buf.data()), w.text);
      EXPECT_EQ(console_word_was_cut(), w.cut);
    }
    // The end stays the end: a second read after it does not wait or invent a word.
    EXPECT_FALSE(console_read_word(buf.data(), buf.size()));
    EXPECT_STREQ(buf.data(), "");
    EXPECT_FALSE(console_read_word(buf.data(), buf.size()));
  }
}

// Whether a word follows on the same line: the rule that gives a command its optional
// answers. Each row reads words and asks after each one.
TEST(ConsoleWordFollows, OnlyWordsOfTheSameLine) {
  struct Row {
    const char* name;
    std::string input;
    std::vector<bool> follows;  // after each word read
  };
  const Row rows[] = {
      {"words of one line, then the line's end", "u 100 5\nq", {true, true, false, false}},
      {"blanks before the line end", "t  \t\nq", {false, false}},
      {"a line end of CR LF", "t\r\nq 1", {false, true, false}},
      {"the end of the input", "t 5", {true, false}},
  };
  TempDir dir;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    feed_stdin(dir, row.input);
    char buf[16];
    for (bool follows : row.follows) {
      ASSERT_TRUE(console_read_word(buf, sizeof buf));
      EXPECT_EQ(console_word_follows(), follows) << buf;
      EXPECT_EQ(console_word_follows(), follows) << "asked twice, after " << buf;
    }
    EXPECT_FALSE(console_read_word(buf, sizeof buf));
  }
}

// A prompt printed without a line end must reach the terminal before the read waits.
TEST(ConsoleReadWord, FlushesThePromptBeforeReading) {
  TempDir dir;
  feed_stdin(dir, "q");
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  dup2(pipe_fds[1], STDOUT_FILENO);
  char buf[8];
  std::fputs(": ", stdout);
  const bool read = console_read_word(buf, sizeof buf);
  pollfd p{pipe_fds[0], POLLIN, 0};
  const int ready = poll(&p, 1, 0);
  char seen[8] = {};
  if (ready == 1) (void)!::read(pipe_fds[0], seen, sizeof seen - 1);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(pipe_fds[0]);
  close(pipe_fds[1]);
  EXPECT_TRUE(read);
  EXPECT_STREQ(seen, ": ");
}

}  // namespace
