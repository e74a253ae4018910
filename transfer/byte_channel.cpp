// byte_channel.cpp: the two byte queues of the link.
#include "transfer/byte_channel.h"

namespace transfer {

void ByteQueue::push(std::span<const uint8_t> bytes) {
  {
    std::lock_guard lock(mutex_);
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }
  // pop() and drain() wait on the same condition variable, so waking just one could pick the wrong
  // waiter.
  changed_.notify_all();
}

std::optional<uint8_t> ByteQueue::try_pop() {
  uint8_t byte;
  if (try_pop(&byte, 1) == 0) return std::nullopt;
  return byte;
}

size_t ByteQueue::try_pop(uint8_t* out, size_t max) {
  size_t n = 0;
  {
    std::lock_guard lock(mutex_);
    while (n < max && !bytes_.empty()) {
      out[n++] = bytes_.front();
      bytes_.pop_front();
    }
    taken_ += n;
  }
  if (n) changed_.notify_all();
  return n;
}

std::optional<uint8_t> ByteQueue::pop(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // Cancel wins over queued bytes: they stay in the queue and the caller gets nothing.
  if (!changed_.wait_for(lock, timeout, [&] { return cancelled_ || !bytes_.empty(); }) ||
      cancelled_)
    return std::nullopt;
  const uint8_t byte = bytes_.front();
  bytes_.pop_front();
  ++taken_;
  lock.unlock();
  changed_.notify_all();
  return byte;
}

bool ByteQueue::drain(std::chrono::milliseconds stall) {
  std::unique_lock lock(mutex_);
  while (!bytes_.empty() && !cancelled_) {
    const uint64_t before = taken_;
    // The limit starts anew after progress: with a stall of 1500 ms, three bytes taken 1000 ms
    // apart drain in 3000 ms and give true.
    if (!changed_.wait_for(lock, stall, [&] { return cancelled_ || taken_ != before; }))
      return false;
  }
  return !cancelled_;
}

size_t ByteQueue::size() const {
  std::lock_guard lock(mutex_);
  return bytes_.size();
}

void ByteQueue::clear() {
  std::lock_guard lock(mutex_);
  bytes_.clear();
}

void ByteQueue::cancel() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, or a waiter that has just tested the flag could fall asleep and miss
    // the wake-up.
    cancelled_ = true;
  }
  changed_.notify_all();
}

void ByteQueue::reset_cancel() {
  std::lock_guard lock(mutex_);
  // Needs no wake-up, since lowering the flag makes no wait condition true.
  cancelled_ = false;
}

}  // namespace transfer
