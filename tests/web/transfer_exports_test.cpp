// transfer_exports_test.cpp: the page's door to the link (web/transfer_exports.h) natively, as
// the page calls it: a file into the buffer and sent, the variables back as one file or a
// group, refusals in the status, and a calculator started afresh in the middle of a transfer.
#include "web/transfer_exports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/calculator.h"
#include "tests/lib/tempdir.h"
#include "transfer/tifile.h"
#include "web/module.h"

namespace {

using transfer::TiFile;

void start(int model) {
  const std::vector<uint8_t> rom = read_file(calc::firmware_rom(model));
  ASSERT_EQ(zk_power_on(model), static_cast<int>(rom.size()));
  std::copy(rom.begin(), rom.end(), zk_rom());
  zk_cold_start();
  zk_run(30);
  zk_transfer_step();
}

// Runs as the page does (a few periods, then a step) until the transfer ends: its state.
int finish() {
  int state = 1;
  for (int i = 0; i < 120 * 20 && state == 1; ++i) {
    zk_run(2);
    state = zk_transfer_step();
  }
  return state;
}

std::string status() { return zk_transfer_status(); }

int send(const std::vector<uint8_t>& file, const char* name) {
  std::copy(file.begin(), file.end(), zk_file_buffer());
  return zk_send(static_cast<int>(file.size()), name);
}

std::vector<uint8_t> received() {
  return {zk_received_bytes(), zk_received_bytes() + zk_received_size()};
}

const std::vector<uint8_t> PROGRAM = {3, 0, 0xDE, 0xAD, 0x01};

TEST(TransferExports, SendThenGetOneAndAll) {
  start(83);
  const TiFile hello{83, "Received by Zelkora", {{"HELLO", 5, PROGRAM}}};
  const TiFile both{
      83, "Received by Zelkora", {{"HELLO", 5, PROGRAM}, {"A", 0, std::vector<uint8_t>(9, 0)}}};
  ASSERT_EQ(1, send(transfer::write_tifile(both), "both.83g")) << status();
  EXPECT_EQ(2, finish()) << status();
  EXPECT_NE(std::string::npos, status().find("\"message\":\"sent both.83g (2 variables)\""))
      << status();

  ASSERT_EQ(1, zk_get("HELLO")) << status();
  EXPECT_EQ(2, finish()) << status();
  EXPECT_EQ(transfer::write_tifile(hello), received());
  EXPECT_STREQ("HELLO.83p", zk_received_name());

  ASSERT_EQ(1, zk_get("all")) << status();
  EXPECT_EQ(2, finish()) << status();
  EXPECT_EQ(transfer::write_tifile(both), received());
  EXPECT_STREQ("variables.83g", zk_received_name());
  EXPECT_NE(std::string::npos,
            std::string(zk_listed())
                .find("{\"name\":\"HELLO\",\"type\":5,\"size\":5,\"file\":\"HELLO.83p\"}"))
      << zk_listed();
}

TEST(TransferExports, RefusalsAreInTheStatus) {
  start(86);
  const std::vector<uint8_t> other = transfer::write_tifile({83, "", {{"HELLO", 5, PROGRAM}}});
  EXPECT_EQ(0, send(other, "HELLO.83p"));
  EXPECT_EQ(
      "{\"state\":\"refused\",\"message\":\"HELLO.83p: a TI-83 file, but the calculator is a "
      "TI-86\",\"warning\":\"\",\"progress\":\"\"}",
      status());
  EXPECT_EQ(0, zk_send(zk_file_capacity() + 1, "BIG.86p"));
  EXPECT_NE(std::string::npos,
            status().find("BIG.86p is 65593 bytes: larger than any calculator file"))
      << status();
  // A file whose only fault is its checksum goes, with a warning.
  std::vector<uint8_t> sum = transfer::write_tifile({86, "", {{"HELLO", 0x12, PROGRAM}}});
  sum.back() ^= 1;
  ASSERT_EQ(1, send(sum, "SUM.86p")) << status();
  EXPECT_EQ(2, finish());
  EXPECT_NE(std::string::npos, status().find("\"warning\":\"SUM.86p: its stored checksum is"))
      << status();
}

// The model changed (or the same one started again) while a transfer waited: the new calculator's
// link is idle, and takes the next transfer.
TEST(TransferExports, ACalculatorStartedAfreshEndsTheTransfer) {
  start(82);
  ASSERT_EQ(1, zk_receive()) << status();
  EXPECT_EQ(1, finish()) << "a receive waits for the calculator";
  start(85);
  EXPECT_EQ(0, zk_transfer_step());
  ASSERT_EQ(1, send(transfer::write_tifile({85, "", {{"HELLO", 0x12, PROGRAM}}}), "HELLO.85p"))
      << status();
  EXPECT_EQ(2, finish()) << status();
}

}  // namespace
