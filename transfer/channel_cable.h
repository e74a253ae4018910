// channel_cable.h: the calculator's end of a byte channel, in-process.
//
// Offers ChannelCable, the LinkCable that carries the link port of mode G (the emulated link
// adapter: whole bytes each way) to a ByteChannel, at whose other end the link library runs on
// a thread of its own. The calculator's thread asks it on every read of its link port; each
// question is one look at a queue. moved() counts the bytes the calculator took and sent, so
// the thread that runs it can tell a link at work from one that waits.
#pragma once

#include "machine/link.h"
#include "transfer/byte_channel.h"

namespace transfer {

class ChannelCable final : public LinkCable {
 public:
  explicit ChannelCable(ByteChannel& channel) : channel_(channel) {}

  bool byte_waiting() override { return channel_.to_calc.size() != 0; }
  int take_byte() override {
    const std::optional<uint8_t> b = channel_.to_calc.try_pop();
    if (!b) return -1;
    ++moved_;
    return *b;
  }
  void send_byte(uint8_t byte) override {
    ++moved_;
    channel_.from_calc.push(byte);
  }

  uint64_t moved() const { return moved_; }

 private:
  ByteChannel& channel_;
  uint64_t moved_ = 0;  // on the calculator's thread only
};

}  // namespace transfer
