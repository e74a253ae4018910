// scripts_test.cpp: the end-to-end transfers as a user writes them, scripts of the real
// zelkora program on Zelkora's own firmware, with no -link option. On every model a program, a
// real number, a list and (where the model has them) a string go in with `send` and come back
// with the same variable data: by `get` on the TI-83 and TI-86, and on the TI-82 and TI-85
// from the calculator's own table screen (Y=, ENTER), received into -receive as the link port
// is taken over. A RAM image saved after the transfers still holds them; a failed transfer
// ends the script with status 2 and its line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/script/run.h"
#include "tests/transfer/harness.h"
#include "tests/transfer/vars.h"

namespace {

std::string rom(int model) {
  return std::string(ZELKORA_FIRMWARE_DIR) + "/ti" + std::to_string(model) + ".rom";
}

Ran script(const TempDir& dir, int model, const std::string& text,
           std::vector<std::string> more = {}) {
  write_text(dir / "s.txt", text);
  std::vector<std::string> args = {std::to_string(model), "-rom", rom(model), "-script", "s.txt"};
  args.insert(args.end(), more.begin(), more.end());
  return run_zelkora(dir, args);
}

std::string file_of(int model, const vars::Kind& k) {
  return "in-" + k.plain + vars::suffix(model, k.ext);
}

// "send" for each kind of variable, the files made with libtifiles2.
std::string send_each(const TempDir& dir, int model) {
  std::string text = "wait 1s\n";
  for (const auto& k : vars::kinds(model)) {
    EXPECT_TRUE(harness::var_file(model, {k.var}, dir / file_of(model, k)));
    text += "send " + file_of(model, k) + "\n";
  }
  return text;
}

void expect_same(int model, const harness::Var& want, const std::string& file) {
  const std::vector<harness::Var> got = harness::var_data(model, file);
  ASSERT_EQ(1u, got.size()) << file;
  EXPECT_EQ(want.type, got[0].type) << file;
  EXPECT_EQ(want.name, got[0].name) << file;
  EXPECT_EQ(want.data, got[0].data) << file;
}

class Silent : public testing::TestWithParam<int> {};

TEST_P(Silent, SentVariablesComeBackByNameAndFromTheRamImage) {
  const int model = GetParam();
  const TempDir dir;
  const auto kinds = vars::kinds(model);
  std::string text = send_each(dir, model);
  for (const auto& k : kinds)
    text += "get " + k.plain + " back-" + k.plain + vars::suffix(model, k.ext) + "\n";
  text += "get all all" + vars::suffix(model, 'g') + "\nsave\n";
  const Ran r = script(dir, model, text);
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_EQ("", r.out);
  for (const auto& k : kinds)
    expect_same(model, k.var, dir / ("back-" + k.plain + vars::suffix(model, k.ext)));
  const std::vector<harness::Var> all =
      harness::var_data(model, dir / ("all" + vars::suffix(model, 'g')));
  ASSERT_EQ(kinds.size(), all.size());
  for (size_t i = 0; i < kinds.size(); ++i)
    EXPECT_EQ(kinds[i].var.data, all[i].data) << kinds[i].plain;

  // The saved image holds them; a get names its file and replaces it.
  const Ran again = script(dir, model,
                           "wait 1s\nget " + kinds[0].plain + " back-" + kinds[1].plain +
                               vars::suffix(model, kinds[1].ext) + "\n");
  ASSERT_EQ(0, again.status) << again.err;
  expect_same(model, kinds[0].var,
              dir / ("back-" + kinds[1].plain + vars::suffix(model, kinds[1].ext)));
}

// The whole group goes in; all of it comes back as one group file, which sends again.
TEST_P(Silent, GroupSendsEveryEntry) {
  const int model = GetParam();
  const TempDir dir;
  std::vector<harness::Var> group;
  for (const auto& k : vars::kinds(model)) group.push_back(k.var);
  const std::string g = vars::suffix(model, 'g');
  ASSERT_TRUE(harness::var_file(model, group, dir / ("group" + g)));
  const Ran r =
      script(dir, model, "wait 1s\nsend group" + g + "\nget all all" + g + "\nsend all" + g + "\n");
  ASSERT_EQ(0, r.status) << r.err;
  const std::vector<harness::Var> back = harness::var_data(model, dir / ("all" + g));
  ASSERT_EQ(group.size(), back.size());
  for (size_t i = 0; i < group.size(); ++i) {
    EXPECT_EQ(group[i].name, back[i].name);
    EXPECT_EQ(group[i].data, back[i].data) << group[i].name;
  }
}

TEST_P(Silent, FailedTransfersEndTheScriptWithTheirLine) {
  const int model = GetParam();
  const TempDir dir;
  const std::string p = vars::suffix(model, 'p');
  const int other = model == 83 ? 86 : 83;
  const std::string other_file = "other" + vars::suffix(other, 'p');
  harness::var_file(other, {vars::kinds(other)[0].var}, dir / other_file);
  const struct {
    const char* name;
    std::string text, err;
  } cases[] = {
      {"no such variable", "wait 1s\nget NONE none" + p + "\n",
       "s.txt:2: get NONE: the calculator has no variable of that name\n"},
      {"nothing to get", "wait 1s\nget all all.8xg\n",
       "s.txt:2: get all: the calculator holds no variable; all.8xg is not written\n"},
      {"another model's file", "send " + other_file + "\n",
       "s.txt:1: send " + other_file + " refused: a TI-" + std::to_string(other) +
           " file, but the calculator is a TI-" + std::to_string(model) + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Ran r = script(dir, model, c.text);
    EXPECT_EQ(2, r.status);
    EXPECT_EQ(c.err, r.err);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / ("none" + p)));
  EXPECT_FALSE(std::filesystem::exists(dir / "all.8xg"));
}

INSTANTIATE_TEST_SUITE_P(Models, Silent, testing::Values(83, 86),
                         [](const auto& info) { return "TI" + std::to_string(info.param); });

class FromTheCalculator : public testing::TestWithParam<int> {};

// The variables go in and the image is saved; then each run from that image chooses one on
// the table screen and sends it, and the program ends once it has been received.
TEST_P(FromTheCalculator, TableScreenSendsEachVariableBack) {
  const int model = GetParam();
  const TempDir dir;
  const auto kinds = vars::kinds(model);
  const Ran in = script(dir, model, send_each(dir, model) + "save\n");
  ASSERT_EQ(0, in.status) << in.err;
  std::filesystem::create_directory(dir.path / "out");
  const std::string table = model == 82 ? "press YEQU\n" : "press F1\n";
  for (size_t i = 0; i < kinds.size(); ++i) {
    SCOPED_TRACE(kinds[i].plain);
    std::string text = "wait 1s\n" + table;
    for (size_t down = 0; down < i; ++down) text += "press DOWN\n";
    const Ran r = script(dir, model, text + "press ENTER\n", {"-receive", "out"});
    ASSERT_EQ(0, r.status) << r.err;
    const std::string file = "out/" + vars::file_stem(kinds[i]) + vars::suffix(model, kinds[i].ext);
    EXPECT_EQ("received " + file + "\n", r.err);
    expect_same(model, kinds[i].var, dir / file);
  }
}

// -get on a model that cannot be asked, in a script: the run stops with the reason.
TEST_P(FromTheCalculator, GetSaysThereIsNoSilentLink) {
  const TempDir dir;
  const Ran r = script(dir, GetParam(), "wait 1s\nget PROG p.8xp\n");
  EXPECT_EQ(2, r.status);
  EXPECT_NE(std::string::npos, r.err.find("s.txt:2: get PROG: the TI-" +
                                          std::to_string(GetParam()) + " has no silent link"))
      << r.err;
}

INSTANTIATE_TEST_SUITE_P(Models, FromTheCalculator, testing::Values(82, 85),
                         [](const auto& info) { return "TI" + std::to_string(info.param); });

}  // namespace
