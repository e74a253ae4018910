// busy_host_test.cpp: a transfer at full speed on a host that gives the link thread almost no
// time. The calculator runs in-process on one CPU as fast as it can, as at -speed 0, with the
// program's transfer manager between its periods; the link thread that runs libticalcs2 is
// put at the lowest priority there is (SCHED_IDLE), so it runs only when the calculator's
// thread waits. The calculator gives up after three seconds of its own time, which pass in a
// few milliseconds of the PC's: the transfer goes through only because the manager holds
// emulated time to the PC side's.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "shell/session.h"
#include "shell/transfers.h"
#include "tests/e2e/calculator.h"
#include "tests/lib/tempdir.h"
#include "tests/transfer/harness.h"
#include "tests/transfer/vars.h"

namespace {

// Every thread of this process but this one, to SCHED_IDLE.
void starve_other_threads() {
  DIR* tasks = opendir("/proc/self/task");
  ASSERT_TRUE(tasks);
  const pid_t self = gettid();
  for (dirent* e; (e = readdir(tasks));) {
    const pid_t tid = std::atoi(e->d_name);
    if (tid <= 0 || tid == self) continue;
    const sched_param p{0};
    EXPECT_EQ(0, sched_setscheduler(tid, SCHED_IDLE, &p)) << "thread " << tid;
  }
  closedir(tasks);
}

TEST(BusyHost, TransferAtFullSpeedWhileTheLinkThreadStarves) {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  ASSERT_EQ(0, sched_setaffinity(0, sizeof one, &one));  // the link thread inherits it

  const TempDir dir;
  ASSERT_TRUE(calc::power_on(83));
  session.cable = ReceivingCable(nullptr);
  link_attach(session.cable.get());
  calc::run(20);
  const harness::Var big{"BIG", 0x05, vars::program(4000)};
  ASSERT_TRUE(harness::var_file(83, {big}, dir / "big.83p"));
  ASSERT_TRUE(SetReceiveDir(dir.path.c_str()));
  SendFile(dir / "big.83p");
  GetVariable("BIG");
  TransferService();  // the link thread starts with the first transfer
  starve_other_threads();

  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (TransferRunning() && std::chrono::steady_clock::now() < until) {
    calc::run(1);
    TransferService();
  }
  EXPECT_FALSE(TransferRunning());
  session.transfers.reset();
  const std::vector<harness::Var> back = harness::var_data(83, dir / "BIG.83p");
  ASSERT_EQ(1u, back.size()) << "the variable did not come back";
  EXPECT_EQ(big.data, back[0].data);
  EXPECT_EQ('K', LINK);
}

}  // namespace
