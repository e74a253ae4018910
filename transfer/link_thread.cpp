// link_thread.cpp: the link thread's queue of transfers.
#include "transfer/link_thread.h"

#include <cstdio>
#include <exception>
#include <string>

namespace transfer {

// Runs transfers one at a time on a thread of its own, fed through a queue under a mutex. post()
// pairs each job with a promise and wakes run(), which takes the oldest pair, calls the job with
// the Link and fulfils the promise. The thread holds its own reference to the state, so the
// destructor can give up on a stuck transfer without freeing what it uses.
LinkThread::LinkThread(std::unique_ptr<Link> link, std::chrono::milliseconds end_within)
    : state_(std::make_shared<State>()), end_within_(end_within) {
  state_->link = std::move(link);
  thread_ = std::jthread([state = state_](std::stop_token stop) { run(state, stop); });
}

LinkThread::~LinkThread() {
  thread_.request_stop();
  state_->link->cancel();
  std::unique_lock lock(state_->mutex);
  if (!state_->ended_cv.wait_for(lock, end_within_, [&] { return state_->ended; })) {
    std::fprintf(stderr,
                 "zelkora: the link's transfer does not end; it is left to end with the program\n");
    // A std::jthread still attached would join in its own destructor and block there without
    // limit.
    thread_.detach();
    return;
  }
  lock.unlock();
  thread_.join();
  for (auto& [job, promise] : state_->jobs)
    promise.set_value({false, "cancelled: the link closed", {}});
}

std::future<Outcome> LinkThread::post(Job job) {
  std::promise<Outcome> promise;
  // Taken before the move below, which leaves this promise without a shared state.
  std::future<Outcome> future = promise.get_future();
  {
    std::lock_guard lock(state_->mutex);
    state_->jobs.emplace_back(std::move(job), std::move(promise));
  }
  state_->wake.notify_one();
  return future;
}

void LinkThread::run(const std::shared_ptr<State>& state, std::stop_token stop) {
  for (;;) {
    std::pair<Job, std::promise<Outcome>> next;
    {
      std::unique_lock lock(state->mutex);
      if (!state->wake.wait(lock, stop, [&] { return !state->jobs.empty(); })) break;
      // Moved out under the lock but run after its release, so post() never waits for a transfer.
      next = std::move(state->jobs.front());
      state->jobs.pop_front();
    }
    // A transfer that meets an exception (no memory left, a file system error) fails with it.
    Outcome outcome;
    // An exception leaving the thread's function would terminate the program.
    try {
      outcome = next.first(*state->link);
    } catch (const std::exception& e) {
      outcome = {false, std::string("the transfer failed: ") + e.what(), {}};
    }
    next.second.set_value(std::move(outcome));
  }
  std::lock_guard lock(state->mutex);
  state->ended = true;
  state->ended_cv.notify_all();
}

}  // namespace transfer
