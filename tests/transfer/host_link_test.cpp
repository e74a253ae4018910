// host_link_test.cpp: our side of the link protocol (transfer/host_link.h) against
// libticalcs2's, each talking to the whole calculator in-process on Zelkora's firmware. The
// bytes each way are recorded: the same file sent by both, and the same variables asked for,
// give the calculator the same bytes and get the same bytes back; what comes back is what went.
#include "transfer/host_link.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/e2e/calculator.h"
#include "tests/lib/tempdir.h"
#include "tests/transfer/harness.h"
#include "tests/transfer/vars.h"
#include "transfer/channel_cable.h"
#include "transfer/link_thread.h"

namespace {

using namespace std::chrono_literals;
using transfer::HostLink;
using transfer::TiVar;

// The bytes through a cable, in order: '>' to the calculator, '<' from it.
class Recording final : public LinkCable {
 public:
  explicit Recording(LinkCable& cable) : cable_(cable) {}
  bool byte_waiting() override { return cable_.byte_waiting(); }
  int take_byte() override {
    const int b = cable_.take_byte();
    if (b >= 0) log_.push_back({'>', static_cast<uint8_t>(b)});
    return b;
  }
  void send_byte(uint8_t b) override {
    log_.push_back({'<', b});
    cable_.send_byte(b);
  }
  bool take_over() override { return cable_.take_over(); }
  // One line per run of bytes in one direction.
  std::string text() const {
    std::string out;
    char last = 0;
    for (const auto& [way, b] : log_) {
      char hex[4];
      std::snprintf(hex, sizeof hex, " %02X", b);
      if (way != last) out += std::string(out.empty() ? "" : "\n") + way;
      out += hex;
      last = way;
    }
    return out;
  }
  void clear() { log_.clear(); }

 private:
  LinkCable& cable_;
  std::vector<std::pair<char, uint8_t>> log_;
};

class HostLinkTest : public testing::TestWithParam<int> {
 protected:
  void SetUp() override { ASSERT_TRUE(calc::power_on(model)); }
  void TearDown() override { link_attach(nullptr); }

  // Runs the calculator until our transfer ends (and its adapter is idle).
  void finish(HostLink& host) {
    for (int i = 0; i < 120 * 30 && (host.busy() || LINK == 'G'); ++i) {
      calc::run(1);
      host.step(++periods);
    }
    ASSERT_FALSE(host.busy()) << "still running after 30 s";
  }

  // A transfer of libticalcs2 on a link thread, the calculator at its real speed meanwhile
  // (the library's time-outs are real time); then a second for its last byte to be taken.
  transfer::Outcome library(const std::function<transfer::Outcome(transfer::Link&)>& job) {
    LINK = 'G';
    link_attach(&library_recording);
    std::string error;
    auto link = transfer::Link::open(model, channel, error);
    if (!link) return {false, error, {}};
    transfer::LinkThread thread(std::move(link));
    auto f = thread.post(job);
    transfer::Outcome out{false, "still running after 30 s", {}};
    for (int i = 0; i < 120 * 30; ++i) {
      if (f.wait_for(0ms) == std::future_status::ready) {
        out = f.get();
        break;
      }
      calc::run(1);
      std::this_thread::sleep_for(8ms);
    }
    for (int i = 0; i < 60; ++i) calc::run(1);
    link_attach(nullptr);
    LINK = 'K';
    return out;
  }

  // Ours through the recording.
  void attach_ours(HostLink& host) {
    ours_recording = std::make_unique<Recording>(host);
    link_attach(ours_recording.get());
  }

  // Our transfer, started by `start` (which attaches the HostLink), through the recording.
  void run_ours(HostLink& host, const std::function<bool(HostLink&)>& start) {
    ASSERT_TRUE(start(host)) << host.message();
    attach_ours(host);
    finish(host);
  }

  // Once the firmware waits for keys again: a key held for a few periods, time to redraw.
  void press(int key) {
    const unsigned main_loop = calc::symbols(model).at("main");
    for (int i = 0; i < 240 && !calc::idle(main_loop); ++i) calc::run(1);
    calc::run(calc::GAP_PERIODS);
    keypad_press(key);
    calc::run(calc::HOLD_PERIODS);
    keypad_release(key);
    calc::run(calc::ENTER_PERIODS);
  }

  const int model = GetParam();
  uint64_t periods = 0;
  TempDir dir;
  transfer::ByteChannel channel;
  transfer::ChannelCable channel_cable{channel};
  Recording library_recording{channel_cable};
  std::unique_ptr<Recording> ours_recording;
};

std::vector<TiVar> as_ours(const std::vector<harness::Var>& vars) {
  std::vector<TiVar> out;
  for (const harness::Var& v : vars) out.push_back({v.name, v.type, v.data});
  return out;
}

// A program alone, then the other kinds as a group, then one variable of every type as a group,
// onto fresh calculators: the same bytes from both sides as from the library.
TEST_P(HostLinkTest, SendsTheBytesTheLibrarySends) {
  const std::vector<vars::Kind> kinds = vars::kinds(model);
  std::vector<harness::Var> rest;
  for (size_t i = 1; i < kinds.size(); ++i) rest.push_back(kinds[i].var);
  std::vector<harness::Var> every;  // each type of the model, the settings with no name
  for (const vars::Typed& t : vars::every_type(model)) every.push_back(vars::var_of(t));
  for (const std::vector<harness::Var>& vars :
       {std::vector<harness::Var>{kinds[0].var}, rest, every}) {
    const std::string file = dir / ("f" + vars::suffix(model, vars.size() == 1 ? 'p' : 'g'));
    ASSERT_TRUE(harness::var_file(model, vars, file));
    const transfer::Outcome o = library([&](transfer::Link& l) { return l.send(file); });
    ASSERT_TRUE(o.ok) << o.message;

    ASSERT_TRUE(calc::power_on(model));
    HostLink host(model);
    run_ours(host, [&](HostLink& h) { return h.send(as_ours(vars), "f"); });
    EXPECT_EQ(HostLink::State::Done, host.state()) << host.message();
    EXPECT_EQ(library_recording.text(), ours_recording->text());
    EXPECT_EQ(vars.size() == 1 ? "sent f (PROG)"
                               : "sent f (" + std::to_string(vars.size()) + " variables)",
              host.message());
    EXPECT_EQ('K', LINK);
    library_recording.clear();
    ASSERT_TRUE(calc::power_on(model));
  }
}

// One variable and every variable asked for as the desktop's -get asks: the same bytes as the
// library's, and the variables that were sent; the directory.
TEST_P(HostLinkTest, GetsAsTheLibraryGets) {
  if (!transfer::has_silent_link(model))
    GTEST_SKIP() << "no silent link: see ReceivesWhatTheTableSends";
  // One variable of each type, the settings among them; on the TI-83 a real A and a program
  // A, of which the name means the real one.
  std::vector<harness::Var> sent;
  for (const vars::Typed& t : vars::every_type(model)) sent.push_back(vars::var_of(t));
  HostLink host(model);
  run_ours(host, [&](HostLink& h) { return h.send(as_ours(sent), "group"); });
  ASSERT_EQ(HostLink::State::Done, host.state()) << host.message();
  const std::vector<uint8_t> image = machine::save();
  const std::string name = model == 83 ? "A" : "PROG";

  const std::string out = dir.path.string();
  const struct {
    std::function<transfer::Outcome(transfer::Link&)> theirs;
    std::function<bool(HostLink&)> ours;
    size_t vars;
  } cases[] = {
      {[&](transfer::Link& l) { return l.get(name, out); },
       [&](HostLink& h) { return h.get(name); }, 1},
      {[&](transfer::Link& l) { return l.get_all(out); }, [&](HostLink& h) { return h.get_all(); },
       sent.size()},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(calc::power_on(model, image));
    library_recording.clear();
    const transfer::Outcome o = library(c.theirs);
    ASSERT_TRUE(o.ok) << o.message;
    ASSERT_TRUE(calc::power_on(model, image));
    HostLink again(model);
    run_ours(again, c.ours);
    ASSERT_EQ(HostLink::State::Done, again.state()) << again.message();
    EXPECT_EQ(library_recording.text(), ours_recording->text());
    ASSERT_EQ(c.vars, again.received().size());
    ASSERT_EQ(o.files.size(), again.received().size());
    for (size_t i = 0; i < o.files.size(); ++i) {
      const std::vector<harness::Var> theirs = harness::var_data(model, o.files[i]);
      ASSERT_EQ(1u, theirs.size());
      EXPECT_EQ(theirs[0].name, again.received()[i].name);
      EXPECT_EQ(theirs[0].type, again.received()[i].type);
      EXPECT_EQ(theirs[0].data, again.received()[i].data);
    }
  }
  // The calculator lists all but the settings.
  const size_t settings = model == 83 ? 3 : 5;
  HostLink listing(model);
  run_ours(listing, [](HostLink& h) { return h.list(); });
  EXPECT_EQ(sent.size() - settings, listing.listed().size()) << ours_recording->text();
  EXPECT_EQ("the calculator holds " + std::to_string(sent.size() - settings) + " variables",
            listing.message());
}

// The TI-82 and TI-85 send from their own link menu (the firmware's table screen: F1, ENTER);
// ours receives what they send, on every model, as the variable that was sent.
TEST_P(HostLinkTest, ReceivesWhatTheTableSends) {
  const vars::Kind k = vars::kinds(model)[0];
  HostLink host(model);
  ASSERT_TRUE(host.send(as_ours({k.var}), "p"));
  attach_ours(host);
  for (int i = 0; i < 120 * 10 && host.busy(); ++i) {
    calc::run(1);
    if (host.busy()) host.step(++periods);
  }
  ASSERT_EQ(HostLink::State::Done, host.state()) << host.message();
  // At once, before the send's end has put the port back in mode K: the receive keeps it.
  ASSERT_TRUE(host.receive()) << host.message();
  press(KEY_F1);
  for (int i = 0; i < 240; ++i) host.step(++periods), calc::run(1);
  EXPECT_EQ('K', LINK);  // until the calculator begins
  EXPECT_TRUE(host.busy()) << "a receive waits for the calculator";
  press(KEY_ENTER);
  finish(host);
  ASSERT_EQ(HostLink::State::Done, host.state()) << host.message();
  ASSERT_EQ(1u, host.received().size());
  EXPECT_EQ(k.var.data, host.received()[0].data);
  EXPECT_EQ(k.var.name, host.received()[0].name);
  EXPECT_EQ("received PROG." + vars::suffix(model, 'p').substr(1), host.message());
}

// A transfer started the moment the last one has ended (from within the calculator's write
// that ended it), while the last one's final ACK still waits to be taken: it goes first, and
// both transfers go through.
class StartOnEnd final : public LinkCable {
 public:
  StartOnEnd(HostLink& host, std::function<bool(HostLink&)> next)
      : host_(host), next_(std::move(next)) {}
  bool byte_waiting() override { return host_.byte_waiting(); }
  int take_byte() override { return host_.take_byte(); }
  void send_byte(uint8_t b) override {
    host_.send_byte(b);
    if (next_ && !host_.busy()) {
      EXPECT_EQ(HostLink::State::Done, host_.state()) << host_.message();
      EXPECT_TRUE(host_.byte_waiting()) << "nothing left to send: the case is not tested";
      EXPECT_TRUE(next_(host_)) << host_.message();
      next_ = nullptr;
      link_attach(this);
    }
  }

 private:
  HostLink& host_;
  std::function<bool(HostLink&)> next_;
};

TEST_P(HostLinkTest, ATransferStartedAtTheLastOnesEndWaitsForItsBytes) {
  if (!transfer::has_silent_link(model)) GTEST_SKIP() << "no silent link: no request to begin";
  const std::vector<vars::Kind> kinds = vars::kinds(model);
  HostLink host(model);
  run_ours(host, [&](HostLink& h) { return h.send(as_ours({kinds[0].var, kinds[1].var}), "g"); });
  ASSERT_TRUE(host.get(kinds[0].plain));
  StartOnEnd cable(host, [](HostLink& h) { return h.get_all(); });
  link_attach(&cable);
  finish(host);
  ASSERT_EQ(HostLink::State::Done, host.state()) << host.message();
  ASSERT_EQ(2u, host.received().size());
  EXPECT_EQ(kinds[0].var.data, host.received()[0].data);
  EXPECT_EQ(kinds[1].var.data, host.received()[1].data);
}

// The cable of mode K (the speaker) is the port's again once a transfer has ended.
TEST_P(HostLinkTest, TheIdleCableComesBackAfterATransfer) {
  struct Speaker final : LinkCable {
    int clicks = 0;
    void speaker(bool) override { ++clicks; }
  } speaker;
  HostLink host(model);
  host.set_idle_cable(&speaker);
  run_ours(host, [&](HostLink& h) { return h.send(as_ours({vars::kinds(model)[0].var}), "p"); });
  ASSERT_EQ(HostLink::State::Done, host.state()) << host.message();
  ASSERT_EQ('K', LINK);
  LinkSend(model == 83 ? 1 : 1 << 2);  // the calculator pulls a line
  LinkSend(0);
  EXPECT_EQ(2, speaker.clicks);
}

// What the user can get wrong, or a calculator that does not answer: one line each, and the
// link port back in mode K.
TEST_P(HostLinkTest, FailuresSayWhy) {
  HostLink host(model);
  if (!transfer::has_silent_link(model)) {
    EXPECT_FALSE(host.get("PROG"));
    EXPECT_EQ("get PROG: the TI-" + std::to_string(model) +
                  " has no silent link; send the variable from the calculator's link menu instead",
              host.message());
    EXPECT_FALSE(host.get_all());
    EXPECT_EQ(0, host.message().rfind("get all: the TI-", 0)) << host.message();
  } else {
    run_ours(host, [](HostLink& h) { return h.get("NONE"); });
    EXPECT_EQ(HostLink::State::Failed, host.state());
    EXPECT_EQ("get NONE: the calculator has no variable of that name", host.message());
    EXPECT_EQ('K', LINK);
  }
  EXPECT_FALSE(host.send({}, "empty.83p"));

  // A calculator that never reads its link port (one busy in a program of its own).
  const std::vector<TiVar> one = as_ours({vars::kinds(model)[0].var});
  host.step(periods);  // its clock starts: only periods between two steps count
  ASSERT_TRUE(host.send(one, "p"));
  EXPECT_FALSE(host.send(one, "p"));
  EXPECT_EQ("a transfer is under way: wait for it to end", host.message());
  // No period runs; the first byte is waited for longer where the user must choose RECEIVE.
  int waited = 0;
  for (; waited < 120 * 40 && host.busy(); ++waited) host.step(++periods);
  EXPECT_EQ(transfer::has_silent_link(model) ? 5 * 120 + 1 : 30 * 120 + 1, waited);
  EXPECT_EQ(HostLink::State::Failed, host.state());
  EXPECT_EQ(
      "send p failed: the calculator does not answer (is it on, idle, and running a system "
      "with link support?)",
      host.message());
  // Cancelled part way, then sent again whole.
  ASSERT_TRUE(host.send(one, "p"));
  attach_ours(host);
  for (int i = 0; i < 3; ++i) calc::run(1), host.step(++periods);
  host.cancel();
  EXPECT_EQ("send p failed: cancelled", host.message());
  for (int i = 0; i < 120 * 4; ++i) calc::run(1), host.step(++periods);  // the calculator gives up
  run_ours(host, [&](HostLink& h) { return h.send(one, "p"); });
  EXPECT_EQ(HostLink::State::Done, host.state()) << host.message();
}

INSTANTIATE_TEST_SUITE_P(Models, HostLinkTest, testing::Values(82, 83, 85, 86),
                         [](const auto& info) { return "TI" + std::to_string(info.param); });

}  // namespace
