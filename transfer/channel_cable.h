// channel_cable.h: the calculator's end of a byte channel, in-process.
//
// Offers ChannelCable, the LinkCable that carries the link port of mode G (the emulated link
// adapter: whole bytes each way) to a ByteChannel, at whose other end the link library runs on
// a thread of its own. The calculator's thread asks it on every read of its link port; each
// question is one look at a queue.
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
    return b ? *b : -1;
  }
  void send_byte(uint8_t byte) override { channel_.from_calc.push(byte); }

 private:
  ByteChannel& channel_;
};

}  // namespace transfer
