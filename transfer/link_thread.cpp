// link_thread.cpp: the link thread's queue of transfers.
#include "transfer/link_thread.h"

namespace transfer {

LinkThread::LinkThread(std::unique_ptr<Link> link)
    : link_(std::move(link)), thread_([this](std::stop_token stop) { run(stop); }) {}

LinkThread::~LinkThread() {
  thread_.request_stop();
  link_->cancel();
  thread_.join();
  for (auto& [job, promise] : jobs_) promise.set_value({false, "cancelled: the link closed", {}});
}

std::future<Outcome> LinkThread::post(Job job) {
  std::promise<Outcome> promise;
  std::future<Outcome> future = promise.get_future();
  {
    std::lock_guard lock(mutex_);
    jobs_.emplace_back(std::move(job), std::move(promise));
  }
  wake_.notify_one();
  return future;
}

void LinkThread::run(std::stop_token stop) {
  for (;;) {
    std::pair<Job, std::promise<Outcome>> next;
    {
      std::unique_lock lock(mutex_);
      if (!wake_.wait(lock, stop, [&] { return !jobs_.empty(); })) return;
      next = std::move(jobs_.front());
      jobs_.pop_front();
    }
    next.second.set_value(next.first(*link_));
  }
}

}  // namespace transfer
