// scripts_test.cpp: the end-to-end transfers as a user writes them, scripts of the real
// zelkora program on Zelkora's own firmware, with no -link option. On every model a program, a
// real number, a list and (where the model has them) a string go in with `send` and come back
// with the same variable data: by `get` on the TI-83 and TI-86, and on the TI-82 and TI-85
// from the calculator's own table screen (Y=, ENTER), received into -receive as the link port
// is taken over. A RAM image saved after the transfers still holds them; a failed transfer
// ends the script with status 2 and its line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/lib/disk_full.h"
#include "tests/script/run.h"
#include "tests/transfer/harness.h"
#include "tests/transfer/vars.h"
#include "transfer/link.h"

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

std::vector<std::string> names_in(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Standard error without the progress lines a transfer prints while it waits.
std::string without_progress(const std::string& err) {
  std::string kept;
  size_t at = 0;
  while (at < err.size()) {
    const size_t end = std::min(err.find('\n', at), err.size()) + 1;
    const std::string line = err.substr(at, end - at);
    if (line.rfind("sending ", 0) != 0) kept += line;
    at = end;
  }
  return kept;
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

// A get that cannot be written (a full disk) fails with the disk's reason and status 2, and
// the file it was to replace stays as it was; a get into a file that is not regular (a FIFO,
// a device node) is refused before the calculator is asked, and replaces nothing. None leaves
// a file of its own behind.
TEST_P(Silent, GetsThatCannotBeWrittenKeepWhatWasThere) {
  const int model = GetParam();
  const std::string p = vars::suffix(model, 'p');
  const struct {
    const char* name;
    std::string target;
    bool full;
    std::string err;
  } cases[] = {
      {"a full disk", "keep" + p, true,
       "s.txt:3: get PROG failed: could not write keep" + p + ": File too large\n"},
      {"a full disk, every variable", "keep" + p, true,
       "s.txt:3: get all: nothing received; could not fetch PROG (could not write keep" + p +
           ": File too large)\n"},
      {"a FIFO", "fifo" + p, false,
       "s.txt:3: get: cannot write fifo" + p + ": not a regular file but a FIFO\n"},
      {"a device node", "null" + p, false,
       "s.txt:3: get: cannot write null" + p + ": not a regular file but a character device\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    ASSERT_TRUE(harness::var_file(model, {vars::kinds(model)[0].var}, dir / ("prog" + p)));
    write_text(dir / ("keep" + p), "a file of the user's");
    ASSERT_EQ(0, mkfifo((dir / ("fifo" + p)).c_str(), 0600));
    // A node of the machine's /dev/null, where this test may make one.
    if (c.target == "null" + p &&
        mknod((dir / c.target).c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
      continue;
    const std::string every = std::string(c.name).ends_with("every variable") ? "all" : "PROG";
    write_text(dir / "s.txt", "wait 1s\nsend prog" + p + "\nget " + every + " " + c.target + "\n");
    const std::vector<std::string> before = names_in(dir);
    std::optional<DiskFull> full;
    if (c.full) full.emplace(64);  // less than any calculator file
    const Ran r = run_zelkora(dir, {std::to_string(model), "-rom", rom(model), "-script", "s.txt"});
    full.reset();
    EXPECT_EQ(2, r.status);
    EXPECT_EQ(c.err, r.err);
    EXPECT_EQ("a file of the user's", read_text(dir / ("keep" + p)));
    EXPECT_TRUE(std::filesystem::is_fifo(dir / ("fifo" + p)));
    EXPECT_EQ(before, names_in(dir));
  }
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

// What the calculator sends from its table screen is for the script's receive when one waits,
// also with -receive on (one that comes too late says where the variable went); and a variable that came but could not be written (-receive on a full
// disk) ends the run with status 2, as a failed -send does.
TEST_P(FromTheCalculator, AScriptsReceiveFirstAndAFailedWriteFails) {
  const int model = GetParam();
  const TempDir dir;
  const auto kind = vars::kinds(model)[0];
  const Ran in = script(dir, model, send_each(dir, model) + "save\n");
  ASSERT_EQ(0, in.status) << in.err;
  std::filesystem::create_directory(dir.path / "out");
  const std::string table = "wait 1s\n" + std::string(model == 82 ? "press YEQU\n" : "press F1\n");
  const std::string mine = "mine" + vars::suffix(model, kind.ext);
  const Ran r =
      script(dir, model, table + "press ENTER\nreceive " + mine + "\n", {"-receive", "out"});
  EXPECT_EQ(0, r.status) << r.err;
  expect_same(model, kind.var, dir / mine);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path / "out"));
  // A receive that comes after the variable did says where that one went.
  std::filesystem::remove(dir / mine);
  const Ran late = script(dir, model, table + "press ENTER\nwait 3s\nreceive " + mine + "\n",
                          {"-receive", "out"});
  EXPECT_EQ(2, late.status);
  const std::string file = "out/" + vars::file_stem(kind) + vars::suffix(model, kind.ext);
  EXPECT_NE(
      std::string::npos,
      late.err.find("receive failed: the calculator sent nothing; what it sent before went to " +
                    file + " (-receive)\n"))
      << late.err;
  std::filesystem::remove(dir / file);

  std::optional<DiskFull> full(std::in_place, 64);  // less than any calculator file
  const Ran lost = script(dir, model, table + "press ENTER\n", {"-receive", "out"});
  full.reset();
  EXPECT_EQ(2, lost.status) << lost.err;
  EXPECT_NE(std::string::npos, lost.err.find("receive failed")) << lost.err;
  EXPECT_TRUE(std::filesystem::is_empty(dir.path / "out"));
}

// A get on a model that cannot be asked, in a script or on its command line: the run ends with
// status 2 and the reason.
TEST_P(FromTheCalculator, GetSaysThereIsNoSilentLink) {
  const TempDir dir;
  const Ran r = script(dir, GetParam(), "wait 1s\nget PROG p.8xp\n");
  EXPECT_EQ(2, r.status);
  EXPECT_NE(std::string::npos, r.err.find("s.txt:2: get PROG: the TI-" +
                                          std::to_string(GetParam()) + " has no silent link"))
      << r.err;
  // -get of the command line cannot be carried out either: the script's 0 becomes 2.
  const Ran get = script(dir, GetParam(), "wait 1s\n", {"-get", "PROG"});
  EXPECT_EQ(2, get.status);
  EXPECT_NE(std::string::npos,
            get.err.find("-get PROG: the TI-" + std::to_string(GetParam()) + " has no silent link"))
      << get.err;
}

INSTANTIATE_TEST_SUITE_P(Models, FromTheCalculator, testing::Values(82, 85),
                         [](const auto& info) { return "TI" + std::to_string(info.param); });

// A scripted run carries out the sends of its command line before it ends, also when its
// script ends at once; one that fails turns the script's 0 into 2; those that a signal keeps
// from being carried out are said.
TEST(CommandLineTransfers, AScriptedRunCarriesThemOutOrSaysWhichWereNot) {
  using std::chrono::milliseconds;
  const struct {
    const char* name;
    std::string rom;
    std::vector<std::string> sends;
    std::string script;
    milliseconds term_after;
    int status;
    std::string err;
  } cases[] = {
      {"a script that ends at once",
       rom(83),
       {"prog.83p"},
       "",
       milliseconds(0),
       0,
       "sent prog.83p (PROG)\n"},
      {"a script that quits",
       rom(83),
       {"prog.83p"},
       "quit\n",
       milliseconds(0),
       0,
       "sent prog.83p (PROG)\n"},
      {"a send that fails",
       rom(83),
       {"text.83p", "prog.83p"},
       "",
       milliseconds(0),
       2,
       "send text.83p refused: not a calculator file\nsent prog.83p (PROG)\n"},
      {"a signal before they are carried out",
       std::string(ZELKORA_FIRMWARE_DIR) + "/ti83_nolink.rom",
       {"prog.83p", "prog.83p"},
       "wait 100000s\n",
       milliseconds(1500),
       2,
       "s.txt:1: stopped by SIGTERM; the RAM image is not saved\n"
       "send prog.83p cancelled: Zelkora ended\n"
       "send prog.83p not carried out: Zelkora ended\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    ASSERT_TRUE(harness::var_file(83, {vars::kinds(83)[0].var}, dir / "prog.83p"));
    write_text(dir / "text.83p", "PRINT 1\n");
    write_text(dir / "s.txt", c.script);
    std::vector<std::string> args = {"83", "-rom", c.rom, "-script", "s.txt"};
    for (const std::string& f : c.sends) args.insert(args.end(), {"-send", f});
    RunOptions o;
    o.term_after = c.term_after;
    const Ran r = run_zelkora(dir, args, o);
    EXPECT_EQ(c.status, r.status) << r.err;
    EXPECT_EQ(c.err, without_progress(r.err));
  }
}

std::string model_name(const testing::TestParamInfo<int>& info) {
  return "TI" + std::to_string(info.param);
}

std::string table_key(int model) {
  return model == 82 || model == 83 ? "press YEQU\n" : "press F1\n";
}

class EachModel : public testing::TestWithParam<int> {};

// One file of each variable type the model has goes in and comes back identical: by get all
// on the TI-83 and TI-86 (the settings too, which the library asks for by type alone), from
// the table screen with a script's receive on the TI-82 and TI-85.
TEST_P(EachModel, EveryTypeGoesInAndComesBack) {
  const int model = GetParam();
  const TempDir dir;
  const auto types = vars::every_type(model);
  const std::string m = std::to_string(model);
  std::string text = "wait 1s\n";
  for (size_t i = 0; i < types.size(); ++i) {
    const std::string file = "in-" + std::to_string(i) + "." + m + "v";
    ASSERT_TRUE(harness::var_file(model, {vars::var_of(types[i])}, dir / file));
    text += "send " + file + "\n";
  }
  std::vector<harness::Var> back;
  if (transfer::has_silent_link(model)) {
    // the settings by the names the library gives them, the window of each model
    const std::string window = model == 83 ? "Window" : "Func";
    text += "get all back." + m + "g\nget " + window + " window." + m + "w\n";
    const Ran r = script(dir, model, text);
    ASSERT_EQ(0, r.status) << r.err;
    back = harness::var_data(model, dir / ("back." + m + "g"));
    const std::vector<harness::Var> one = harness::var_data(model, dir / ("window." + m + "w"));
    ASSERT_EQ(1u, one.size());
    EXPECT_EQ(model == 83 ? 0x0F : 0x17, one[0].type);
    EXPECT_EQ(vars::pattern(model == 83 ? 210 : 114, one[0].type), one[0].data);
  } else {
    text += table_key(model);
    for (size_t i = 0; i < types.size(); ++i)
      text += "press ENTER\nreceive back-" + std::to_string(i) + "." + m +
              "v\nwait 200ms\npress DOWN\n";
    const Ran r = script(dir, model, text);
    ASSERT_EQ(0, r.status) << r.err;
    for (size_t i = 0; i < types.size(); ++i) {
      const auto one =
          harness::var_data(model, dir / ("back-" + std::to_string(i) + "." + m + "v"));
      back.insert(back.end(), one.begin(), one.end());
    }
  }
  std::string got;
  for (const harness::Var& v : back)
    got += " " + std::to_string(v.type) + ":" + std::to_string(v.data.size());
  SCOPED_TRACE("came back (type:size):" + got);
  ASSERT_EQ(types.size(), back.size());
  for (const vars::Typed& t : types) {
    SCOPED_TRACE(testing::Message() << "type " << std::hex << int{t.type});
    const auto it = std::find_if(back.begin(), back.end(),
                                 [&](const harness::Var& v) { return v.type == t.type; });
    ASSERT_NE(back.end(), it);
    const harness::Var want = vars::var_of(t);
    EXPECT_EQ(want.name, it->name);
    EXPECT_EQ(want.data, it->data);
    if (t.type == 0x05) back.erase(it);  // the program A, beside the real A
  }
}

// The calculator's own send (the table screen's ENTER) is received when a script's receive
// waits for it; with none the calculator has nothing plugged in: it gives up after its three
// seconds and nothing is received or printed. A receive that nothing comes to ends the script.
TEST_P(EachModel, ReceiveTakesWhatTheCalculatorSends) {
  const int model = GetParam();
  const TempDir dir;
  const auto k = vars::kinds(model)[0];
  const std::string p = vars::suffix(model, 'p');
  ASSERT_TRUE(harness::var_file(model, {k.var}, dir / ("in" + p)));
  const Ran r = script(dir, model,
                       "wait 1s\nsend in" + p + "\n" + table_key(model) +
                           "press ENTER\nreceive back" + p + "\npress ENTER\nwait 4s\n");
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_EQ("", r.err);
  expect_same(model, k.var, dir / ("back" + p));
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path))
    files += e.path().extension() == p;
  EXPECT_EQ(2u, files) << "only in and back";

  const Ran none = script(dir, model, "wait 1s\nreceive none" + p + "\n");
  EXPECT_EQ(2, none.status);
  EXPECT_EQ("s.txt:2: receive failed: the calculator sent nothing\n", none.err);
  EXPECT_FALSE(std::filesystem::exists(dir / ("none" + p)));
}

INSTANTIATE_TEST_SUITE_P(Models, EachModel, testing::Values(82, 83, 85, 86), model_name);

// A real A and a program A are two variables on the TI-83; get A is the real one, as on the
// home screen, and get prgmA the program. The settings, which come without a name, are one
// variable each: the window and the saved window live side by side, and get all brings each
// variable once.
TEST(SameName, TheCalculatorTellsVariablesApartByKind) {
  const TempDir dir;
  const harness::Var real = vars::kinds(83)[1].var;  // A
  const harness::Var prog = {"A", 0x05, vars::program(80)};
  const harness::Var window = {"", 0x0F, vars::pattern(210, 0x0F)},
                     zoom = {"", 0x10, vars::pattern(210, 0x10)};
  std::string text = "wait 1s\n";
  int n = 0;
  for (const harness::Var& v : {real, prog, window, zoom}) {
    const std::string file = "in" + std::to_string(n++) + ".83v";
    ASSERT_TRUE(harness::var_file(83, {v}, dir / file));
    text += "send " + file + "\n";
  }
  const Ran r =
      script(dir, 83, text + "get A a.83n\nget prgmA p.83p\nget RclWin z.83z\nget all all.83g\n");
  ASSERT_EQ(0, r.status) << r.err;
  expect_same(83, real, dir / "a.83n");
  expect_same(83, prog, dir / "p.83p");
  expect_same(83, zoom, dir / "z.83z");
  const std::vector<harness::Var> all = harness::var_data(83, dir / "all.83g");
  ASSERT_EQ(4u, all.size());
  for (const harness::Var& v : {real, prog, window, zoom})
    EXPECT_EQ(1, std::count_if(all.begin(), all.end(),
                               [&](const harness::Var& a) {
                                 return a.type == v.type && a.name == v.name && a.data == v.data;
                               }))
        << "type " << int{v.type};
}

// A variable sent again under its name counts the room the older one frees: with the table
// nearly full it replaces it, and what followed it in the table is kept (on the TI-86 moved
// across its RAM pages). One that does not fit even so is refused.
TEST(TableRoom, AReplacementCountsTheRoomTheOldOneFrees) {
  const struct {
    int model;
    size_t first, other, again, too_big;
  } cases[] = {{83, 20000, 3000, 21000, 26000}, {86, 40000, 30000, 45000, 65000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    const TempDir dir;
    const std::string p = vars::suffix(c.model, 'p');
    const uint8_t type = c.model == 83 ? 0x05 : 0x12;
    const harness::Var big = {"BIG", type, vars::program(c.first)},
                       other = {"OTHER", type, vars::program(c.other)};
    harness::Var again = {"BIG", type, vars::pattern(c.again, 1)};
    const harness::Var huge = {"HUGE", type, vars::program(c.too_big)};
    ASSERT_TRUE(harness::var_file(c.model, {big}, dir / ("big" + p)));
    ASSERT_TRUE(harness::var_file(c.model, {other}, dir / ("other" + p)));
    ASSERT_TRUE(harness::var_file(c.model, {again}, dir / ("again" + p)));
    ASSERT_TRUE(harness::var_file(c.model, {huge}, dir / ("huge" + p)));
    const Ran r = script(dir, c.model,
                         "wait 1s\nsend big" + p + "\nsend other" + p + "\nsend again" + p +
                             "\nget BIG b" + p + "\nget OTHER o" + p + "\nsend huge" + p + "\n");
    EXPECT_EQ(2, r.status);
    EXPECT_NE(std::string::npos, r.err.find("s.txt:7: send huge" + p + " failed: ")) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("memory")) << r.err;
    expect_same(c.model, again, dir / ("b" + p));
    expect_same(c.model, other, dir / ("o" + p));
  }
}

// The TI-86 has about 96 KB for variables: group files of 57 and 28 KB (a collection of
// programs, a game with its data) both go in and come back; a third of 28 KB is too much.
// The TI-83 takes one of 27 KB, its real free memory.
TEST(TableRoom, LargeGroupsGoInAndComeBack) {
  const struct {
    int model;
    std::vector<size_t> groups;  // KB of each group, in programs of about 9.5 KB
    bool last_fits;
  } cases[] = {{86, {57, 28, 28}, false}, {83, {27}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    const TempDir dir;
    const std::string g = vars::suffix(c.model, 'g');
    const uint8_t type = c.model == 83 ? 0x05 : 0x12;
    std::string sends = "wait 1s\n", last;
    std::vector<harness::Var> all;
    for (size_t i = 0; i < c.groups.size(); ++i) {
      std::vector<harness::Var> group;
      const size_t programs = (c.groups[i] + 8) / 9;
      for (size_t j = 0; j < programs; ++j)
        group.push_back(
            {"P" + std::to_string(i) + std::to_string(j), type,
             vars::pattern(c.groups[i] * 1000 / programs - 40, static_cast<uint8_t>(j))});
      const std::string file = "g" + std::to_string(i) + g;
      ASSERT_TRUE(harness::var_file(c.model, group, dir / file));
      if (i + 1 == c.groups.size() && !c.last_fits) {
        last = "send " + file + "\n";
        continue;
      }
      sends += "send " + file + "\n";
      all.insert(all.end(), group.begin(), group.end());
    }
    std::filesystem::create_directory(dir.path / "back");  // one file for each: past 64 KB
    const Ran r = script(dir, c.model, sends + "get all back\n" + last);
    if (last.empty()) {
      ASSERT_EQ(0, r.status) << r.err;
    } else {
      EXPECT_EQ(2, r.status);
      EXPECT_NE(std::string::npos, r.err.find(last.substr(0, last.size() - 1) + " failed"))
          << r.err;
      EXPECT_NE(std::string::npos, r.err.find("memory")) << r.err;
    }
    for (const harness::Var& v : all) {
      const std::vector<harness::Var> back =
          harness::var_data(c.model, dir / ("back/" + v.name + vars::suffix(c.model, 'p')));
      ASSERT_EQ(1u, back.size()) << v.name;
      EXPECT_EQ(v.data, back[0].data) << v.name;
    }
  }
}

}  // namespace
