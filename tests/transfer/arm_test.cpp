// arm_test.cpp: the window's receive command, through the program's transfer manager
// in-process, with the real libticalcs2 on its link thread. The TI-82 firmware sends from its
// table screen (Y=, ENTER) in mode K: with no receive armed nothing is received; once armed,
// the next variable is received into the -receive folder (here the current directory), also
// when the calculator had begun to send before the command; after it the link is quiet again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "machine/keypad.h"
#include "shell/session.h"
#include "shell/transfers.h"
#include "tests/e2e/calculator.h"
#include "tests/lib/tempdir.h"
#include "tests/transfer/harness.h"
#include "tests/transfer/vars.h"

namespace {

// Periods with the transfer manager between them.
void run(int periods) {
  for (int i = 0; i < periods; ++i) {
    calc::run(1);
    TransferService();
  }
}

// Until the transfer has ended (or 20 s of the PC's time).
void finish_transfer() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  do run(1);
  while (TransferRunning() && std::chrono::steady_clock::now() < until);
}

void press(int key) {
  keypad_press(key);
  run(6);
  keypad_release(key);
  run(12);
}

size_t received(const TempDir& dir) {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path))
    n += e.path().filename().string().rfind("PROG", 0) == 0;
  return n;
}

TEST(ArmReceive, TheNextVariableTheCalculatorSendsIsReceived) {
  const TempDir dir;
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path);
  ASSERT_TRUE(calc::power_on(82));
  session.cable = ReceivingCable(nullptr);
  link_attach(session.cable.get());
  run(120);
  const harness::Var prog = vars::kinds(82)[0].var;
  ASSERT_TRUE(harness::var_file(82, {prog}, dir / "in.82p"));
  SendFile(dir / "in.82p");
  finish_transfer();
  press(KEY_F1);  // Y=: the table screen

  press(KEY_ENTER);  // nothing armed: nobody takes it
  run(120 * 4);
  EXPECT_EQ(0u, received(dir));
  EXPECT_EQ('K', LINK);

  press(KEY_ENTER);  // the calculator waits for an answer to its first bit
  ArmReceive();
  finish_transfer();
  ASSERT_EQ(1u, received(dir));
  const auto back = harness::var_data(82, dir / "PROG.82p");
  ASSERT_EQ(1u, back.size());
  EXPECT_EQ(prog.data, back[0].data);

  run(60);
  press(KEY_ENTER);  // the command armed one receive only
  run(120 * 4);
  EXPECT_EQ(1u, received(dir));

  ArmReceive();  // armed before the calculator sends
  run(60);
  press(KEY_ENTER);
  finish_transfer();
  EXPECT_EQ(2u, received(dir));
  session.transfers.reset();
  std::filesystem::current_path(cwd);
}

}  // namespace
