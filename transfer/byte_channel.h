// byte_channel.h: the bytes between the PC's link library and the calculator's link port.
//
// Owns two thread-safe byte queues: what the PC sends (the calculator side takes it byte by
// byte) and what the calculator sends (the PC side reads it). Nothing here knows how the bytes
// reach the calculator: the emulator's link port, a pseudo-terminal in a test, anything.
// The PC side writes a block and waits until the calculator has taken it, as a real serial
// line would make it wait; it reads with a time-out. Both waits end early on cancel().
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>

namespace transfer {

class ByteQueue {
 public:
  void push(std::span<const uint8_t> bytes);
  void push(uint8_t byte) { push(std::span<const uint8_t>(&byte, 1)); }
  // The oldest byte, or nothing when the queue is empty.
  std::optional<uint8_t> try_pop();
  // Up to max bytes into out; returns how many.
  size_t try_pop(uint8_t* out, size_t max);
  // Waits up to timeout for a byte; nothing on time-out or cancel.
  std::optional<uint8_t> pop(std::chrono::milliseconds timeout);
  // Waits until the queue is empty. Gives up (false) when no byte was taken for `stall`, or
  // on cancel.
  bool drain(std::chrono::milliseconds stall);
  size_t size() const;
  void clear();
  // Wakes every waiter and makes waits fail until reset_cancel().
  void cancel();
  void reset_cancel();

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<uint8_t> bytes_;
  uint64_t taken_ = 0;  // bytes ever popped: progress for drain()
  bool cancelled_ = false;
};

// to_calc: written by the PC side, taken by the calculator side. from_calc: the other way.
struct ByteChannel {
  ByteQueue to_calc;
  ByteQueue from_calc;

  void cancel() {
    to_calc.cancel();
    from_calc.cancel();
  }
  void reset_cancel() {
    to_calc.reset_cancel();
    from_calc.reset_cancel();
  }
};

}  // namespace transfer
