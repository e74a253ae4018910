// link_thread.h: the thread that runs a Link's transfers, one after another.
//
// Owns the Link and a std::jthread. post() queues a transfer and returns its future Outcome;
// cancel() ends the running one; the destructor cancels what runs, drops what waits and joins.
// The CPU thread never blocks on the link: it posts and later looks at the future. Nor does
// the program's end: a transfer that does not end within a few seconds of its cancel (a call
// stuck in the system) is left to the process's exit, with the Link and the queue it uses.
#pragma once

#include <chrono>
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

  explicit LinkThread(std::unique_ptr<Link> link,
                      std::chrono::milliseconds end_within = std::chrono::seconds(5));
  ~LinkThread();
  LinkThread(const LinkThread&) = delete;
  LinkThread& operator=(const LinkThread&) = delete;

  std::future<Outcome> post(Job job);
  void cancel() { state_->link->cancel(); }
  Link& link() { return *state_->link; }

 private:
  // What the thread uses, shared with it: a thread left running keeps it alive.
  struct State {
    std::unique_ptr<Link> link;
    std::mutex mutex;
    std::condition_variable_any wake;
    std::deque<std::pair<Job, std::promise<Outcome>>> jobs;
    bool ended = false;  // the thread has left its loop
    std::condition_variable ended_cv;
  };
  static void run(const std::shared_ptr<State>& state, std::stop_token stop);

  std::shared_ptr<State> state_;
  std::chrono::milliseconds end_within_;
  std::jthread thread_;  // last: it starts once everything above exists
};

}  // namespace transfer
