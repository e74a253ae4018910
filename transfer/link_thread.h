// link_thread.h: the thread that runs a Link's transfers, one after another.
//
// Owns the Link and a std::jthread. post() queues a transfer and returns its future Outcome;
// cancel() ends the running one; the destructor cancels what runs, drops what waits and joins.
// The CPU thread never blocks on the link: it posts and later looks at the future.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "transfer/link.h"

namespace transfer {

class LinkThread {
 public:
  using Job = std::function<Outcome(Link&)>;

  explicit LinkThread(std::unique_ptr<Link> link);
  ~LinkThread();
  LinkThread(const LinkThread&) = delete;
  LinkThread& operator=(const LinkThread&) = delete;

  std::future<Outcome> post(Job job);
  void cancel() { link_->cancel(); }
  Link& link() { return *link_; }

 private:
  void run(std::stop_token stop);

  std::unique_ptr<Link> link_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::deque<std::pair<Job, std::promise<Outcome>>> jobs_;
  std::jthread thread_;  // last: it starts once everything above exists
};

}  // namespace transfer
