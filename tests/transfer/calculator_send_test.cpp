// calculator_send_test.cpp: the calculator's own side of a transfer, in-process: the whole
// machine on Zelkora's firmware with its link port in mode G on the in-process cable, keys
// pressed as a person would, and the real libticalcs2 on a link thread at the other end.
// Files go in; the table screen (Y= or F1) lists them; ENTER sends the chosen one, which is
// how the TI-82 and TI-85, without a silent link, give their variables back; the computer's
// screenshot request gets the display.
//
// ZELKORA_E2E_UPDATE=1 writes the table pictures instead of comparing (look at them first).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "host/cables.h"
#include "tests/e2e/calculator.h"
#include "tests/lib/tempdir.h"
#include "tests/transfer/harness.h"
#include "tests/transfer/vars.h"
#include "transfer/channel_cable.h"
#include "transfer/link_thread.h"

namespace {

using namespace std::chrono_literals;

int bytes_per_row(int model) { return model == 82 || model == 83 ? 12 : 16; }

// Periods at the calculator's real speed, 1/120 s each: the library on the link thread
// answers within the calculator's time-outs as it would a real calculator.
class RealTime {
 public:
  void run(int periods) {
    for (int i = 0; i < periods; ++i) {
      machine::run(1);
      next_ += std::chrono::nanoseconds(1'000'000'000 / 120);
      const auto now = std::chrono::steady_clock::now();
      if (next_ < now - 50ms) next_ = now;  // fallen behind: count afresh
      std::this_thread::sleep_until(next_);
    }
  }

 private:
  std::chrono::steady_clock::time_point next_ = std::chrono::steady_clock::now();
};

class CalculatorSends : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(calc::power_on(model));
    LINK = 'G';
    link_attach(&cable);
    run(20);
    std::string error;
    auto link = transfer::Link::open(model, channel, error);
    ASSERT_TRUE(link) << error;
    thread = std::make_unique<transfer::LinkThread>(std::move(link));
  }

  void TearDown() override { link_attach(nullptr); }

  void run(int periods) { clock.run(periods); }

  // Runs the calculator until the transfer on the link thread has finished.
  transfer::Outcome finish(std::future<transfer::Outcome> f) {
    for (int i = 0; i < 120 * 20; ++i) {
      if (f.wait_for(0ms) == std::future_status::ready) return f.get();
      run(1);
    }
    thread->cancel();
    return {false, "still running after 20 s", {}};
  }

  // Once the firmware waits for keys again and has seen none for a few scans (it takes a key
  // only then): a key held for a few periods, then time for it to redraw the display.
  void press(int key) {
    const unsigned main_loop = calc::symbols(model).at("main");
    for (int i = 0; i < 240 && !calc::idle(main_loop); ++i) run(1);
    run(calc::GAP_PERIODS);
    keypad_press(key);
    run(calc::HOLD_PERIODS);
    keypad_release(key);
    run(calc::ENTER_PERIODS);
  }

  // ENTER on the table screen, with a receive into `to` on the link thread: how it ended.
  transfer::Outcome enter_and_receive(const std::string& to) {
    auto f = thread->post([to](transfer::Link& l) { return l.receive(to, 10s); });
    press(KEY_ENTER);
    return finish(std::move(f));
  }

  // Pixel rows 8 to 63 of the display, under the status line, from a snapshot bitmap.
  std::vector<uint8_t> below_status() {
    const std::vector<uint8_t> bmp = calc::snapshot();
    const size_t rows = 56 * static_cast<size_t>(bytes_per_row(model));
    if (bmp.size() < 62 + rows) return {};
    return {bmp.begin() + 62, bmp.begin() + 62 + static_cast<std::ptrdiff_t>(rows)};
  }

  const int model = GetParam();
  TempDir dir;
  RealTime clock;
  transfer::ByteChannel channel;
  transfer::ChannelCable cable{channel};
  std::unique_ptr<transfer::LinkThread> thread;
};

// The variables arrive as one group file (the binary's tests send them one by one).
TEST_P(CalculatorSends, TableScreenListsTheVariablesAndEnterSendsTheChosenOne) {
  const auto kinds = vars::kinds(model);
  std::vector<harness::Var> group;
  for (const auto& k : kinds) group.push_back(k.var);
  const std::string file = dir / ("group" + vars::suffix(model, 'g'));
  ASSERT_TRUE(harness::var_file(model, group, file));
  const auto sent = finish(thread->post([file](transfer::Link& l) { return l.send(file); }));
  ASSERT_TRUE(sent.ok) << sent.message;
  const std::vector<uint8_t> home = below_status();

  press(KEY_F1);
  const std::vector<uint8_t> table = below_status();
  const std::string expected_file =
      std::string(ZELKORA_TRANSFER_EXPECTED) + "/ti" + std::to_string(model) + "-table.bmp";
  if (std::getenv("ZELKORA_E2E_UPDATE")) {
    const std::vector<uint8_t> shot = calc::snapshot();
    std::ofstream(expected_file, std::ios::binary)
        .write(reinterpret_cast<const char*>(shot.data()),
               static_cast<std::streamsize>(shot.size()));
  } else {
    const std::vector<uint8_t> expected = read_file(expected_file);
    ASSERT_GE(expected.size(), 62 + table.size()) << "missing " << expected_file;
    EXPECT_TRUE(std::equal(table.begin(), table.end(), expected.begin() + 62))
        << "the table screen differs from " << expected_file;
  }

  const TempDir out;
  for (size_t i = 0; i < kinds.size(); ++i) {
    const auto got = enter_and_receive(out.path.string());
    ASSERT_TRUE(got.ok) << kinds[i].plain << ": " << got.message;
    ASSERT_EQ(1u, got.files.size()) << got.message;
    const auto back = harness::var_data(model, got.files[0]);
    ASSERT_EQ(1u, back.size());
    EXPECT_EQ(kinds[i].var.data, back[0].data) << kinds[i].plain;
    EXPECT_EQ(kinds[i].var.type, back[0].type) << kinds[i].plain;
    press(KEY_DOWN);
  }

  press(KEY_ESC);
  EXPECT_TRUE(home == below_status()) << "the home screen is not as it was";
}

// The table is RAM: a RAM image saved after a transfer brings it back, and the calculator
// sends from it as before.
TEST_P(CalculatorSends, RamImageKeepsTheTable) {
  const auto k = vars::kinds(model)[0];
  const std::string file = dir / ("p" + vars::suffix(model, 'p'));
  ASSERT_TRUE(harness::var_file(model, {k.var}, file));
  ASSERT_TRUE(finish(thread->post([file](transfer::Link& l) { return l.send(file); })).ok);
  press(KEY_ESC);  // idle at the home screen, the link quiet
  const std::vector<uint8_t> image = machine::save();
  ASSERT_TRUE(calc::power_on(model, image));
  LINK = 'G';
  link_attach(&cable);
  press(KEY_F1);
  const TempDir out;
  const auto got = enter_and_receive(out.path.string());
  ASSERT_TRUE(got.ok) << got.message;
  EXPECT_EQ(k.var.data, harness::var_data(model, got.files.at(0)).at(0).data);
}

// A send from the table that nobody receives gives up after the calculator's time-out and
// leaves the calculator at its table screen, taking keys.
TEST_P(CalculatorSends, SendThatNobodyTakesGivesUp) {
  const auto k = vars::kinds(model)[1];
  const std::string file = dir / ("x" + vars::suffix(model, k.ext));
  ASSERT_TRUE(harness::var_file(model, {k.var}, file));
  ASSERT_TRUE(finish(thread->post([file](transfer::Link& l) { return l.send(file); })).ok);
  press(KEY_F1);
  const std::map<std::string, unsigned> sym = calc::symbols(model);
  press(KEY_ENTER);
  run(120 * 4);  // past three seconds
  EXPECT_TRUE(calc::idle(sym.at("main")));
  press(KEY_ESC);
  EXPECT_EQ(0, Z80_RDMEM(static_cast<int>(sym.at("vmode"))));
}

// A variable whose data breaks off part way: the calculator gives up after its three seconds,
// keeps nothing of it, and the table and the entry line are as they were (on the TI-86 the
// data went to the table's RAM page at 8000h, where the entry line's page must come back).
TEST_P(CalculatorSends, ABrokenOffVariableLeavesTheTableAndTheEntryLine) {
  const auto k = vars::kinds(model)[0];
  const std::string file = dir / ("p" + vars::suffix(model, 'p'));
  ASSERT_TRUE(harness::var_file(model, {k.var}, file));
  ASSERT_TRUE(finish(thread->post([file](transfer::Link& l) { return l.send(file); })).ok);
  const bool small = model == 82 || model == 83;
  std::vector<uint8_t> header = {100, 0, static_cast<uint8_t>(small ? 0x05 : 0x12)};
  if (!small) header.push_back(4);
  for (char c : std::string("HALF")) header.push_back(static_cast<uint8_t>(c));
  header.resize(small ? 11 : 8, 0);
  // A packet from the computer; one with data gets its checksum only when the data is whole.
  const auto packet = [&](uint8_t command, const std::vector<uint8_t>& data, size_t length) {
    std::vector<uint8_t> p = {static_cast<uint8_t>(model - 80), command,
                              static_cast<uint8_t>(length), 0};
    unsigned sum = 0;
    for (uint8_t d : data) sum += d;
    p.insert(p.end(), data.begin(), data.end());
    if (!data.empty() && data.size() == length)
      p.insert(p.end(), {static_cast<uint8_t>(sum), static_cast<uint8_t>(sum >> 8)});
    return p;
  };
  channel.to_calc.push(packet(0x06, header, header.size()));  // VAR
  run(60);
  channel.to_calc.push(packet(0x56, {}, 0));                                // ACK of its CTS
  channel.to_calc.push(packet(0x15, std::vector<uint8_t>(10, 0xAA), 100));  // 10 of 100 bytes
  run(120 * 4);
  channel.from_calc.clear();

  ASSERT_TRUE(calc::type("12*3\n"));
  EXPECT_EQ(36, Z80_RDMEM(static_cast<int>(calc::symbols(model).at("result"))));
  press(KEY_F1);
  const TempDir out;
  const auto got = enter_and_receive(out.path.string());
  ASSERT_TRUE(got.ok) << got.message;
  const auto back = harness::var_data(model, got.files.at(0)).at(0);
  EXPECT_EQ(k.var.type, back.type);
  EXPECT_EQ(k.var.name, back.name);
  EXPECT_EQ(k.var.data, back.data);
  press(KEY_DOWN);  // nothing below it
  const auto again = enter_and_receive(out.path.string());
  ASSERT_TRUE(again.ok) << again.message;
  EXPECT_EQ(k.var.data, harness::var_data(model, again.files.at(0)).at(0).data);
}

// The computer's screenshot request gets the display as the calculator shows it.
TEST_P(CalculatorSends, ScreenshotIsTheDisplay) {
  ASSERT_TRUE(calc::type("12*3\n"));
  auto pixels = std::make_shared<std::vector<uint8_t>>();
  const auto shot =
      finish(thread->post([pixels](transfer::Link& l) { return l.screenshot(*pixels); }));
  ASSERT_TRUE(shot.ok) << shot.message;
  const unsigned screen = calc::symbols(model).at("SCREEN");
  const size_t bpr = static_cast<size_t>(bytes_per_row(model));
  ASSERT_EQ(64 * bpr, pixels->size());
  // Rows below the status line, which moves with the ticks.
  for (size_t i = 8 * bpr; i < pixels->size(); ++i)
    ASSERT_EQ(Z80_RDMEM(static_cast<int>(screen + i)), (*pixels)[i]) << "byte " << i;
}

// Two emulated calculators linked: each one's link port in mode G on one end of a pair of
// joined pseudo-terminals (socat). The one here sends from its table; the zelkora binary at
// the other end takes the variable as it would from a computer, and gives it back to us
// through the silent link after a restart from its RAM image.
TEST_P(CalculatorSends, TwoLinkedCalculatorsExchangeAVariable) {
  if (!transfer::has_silent_link(model)) GTEST_SKIP() << "the other calculator is read silently";
  const auto k = vars::kinds(model)[0];
  const std::string file = dir / ("p" + vars::suffix(model, 'p'));
  ASSERT_TRUE(harness::var_file(model, {k.var}, file));
  ASSERT_TRUE(finish(thread->post([file](transfer::Link& l) { return l.send(file); })).ok);

  const TempDir pair_dir, other_dir;
  harness::PtyPair pair(pair_dir.path.string());
  ASSERT_TRUE(pair.ready(5s)) << "socat made no pseudo-terminals";
  auto other = std::make_unique<harness::Emulator>(ZELKORA_BINARY, model, calc::firmware_rom(model),
                                                   other_dir.path.string(), pair.b);
  ASSERT_TRUE(other->wait_for_device(pair.b, 5s));
  setenv("ZELKORA_COM2", pair.a.c_str(), 1);
  AdapterCable to_pair(1);  // this calculator's link port now goes to the pair
  ASSERT_TRUE(to_pair.is_open()) << to_pair.error();
  link_attach(&to_pair);

  press(KEY_F1);
  press(KEY_ENTER);
  const unsigned main_loop = calc::symbols(model).at("main");
  for (int i = 0; i < 120 * 5 && !calc::idle(main_loop); ++i) run(1);
  ASSERT_TRUE(calc::idle(main_loop));
  other->stop();
  link_attach(&cable);

  transfer::ByteChannel channel2;
  harness::PtyCable pty2(channel2);
  other = std::make_unique<harness::Emulator>(ZELKORA_BINARY, model, calc::firmware_rom(model),
                                              other_dir.path.string(), pty2.slave());
  ASSERT_TRUE(other->wait_for_device(pty2.slave(), 5s));
  std::string error;
  auto link2 = transfer::Link::open(model, channel2, error);
  ASSERT_TRUE(link2) << error;
  const TempDir out;
  const auto got = link2->get(k.plain, out.path.string());
  ASSERT_TRUE(got.ok) << got.message;
  const auto back = harness::var_data(model, got.files.at(0));
  ASSERT_EQ(1u, back.size());
  EXPECT_EQ(k.var.data, back[0].data);
}

INSTANTIATE_TEST_SUITE_P(Models, CalculatorSends, testing::Values(82, 83, 85, 86),
                         [](const auto& info) { return "TI" + std::to_string(info.param); });

}  // namespace
