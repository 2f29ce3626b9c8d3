#pragma once
// Worker threads for the optimiser's independent trial encodings. A caller
// that hands over jobs runs its own jobs too while it waits, so a job may
// hand over jobs of its own without tying up a thread.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace gif {

class Pool {
 public:
  // `threads` at work in all, the caller's among them; 0 for the cores this
  // process may use.
  explicit Pool(int threads);
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  // Every job, run on any of the threads; returns when all are done, with
  // the first exception one of them threw.
  void run(std::vector<std::function<void()>>& jobs);

  // Threads at work in all, the caller's among them.
  int threads() const { return int(most_) + 1; }

  static int cores();

 private:
  struct Batch {
    std::size_t left = 0;
    std::exception_ptr error;
  };
  struct Task {
    std::function<void()>* job;
    Batch* batch;
  };
  void work(std::stop_token stop);
  void execute(Task task, std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  // Workers wait on `work_` for jobs, callers on `done_` for their batches:
  // one job wakes one worker, and a finished batch wakes no worker at all.
  // Waking every thread for every job cost more CPU than small jobs did.
  std::condition_variable_any work_;
  std::condition_variable done_;
  std::deque<Task> queue_;
  std::size_t most_;  // workers at most
  std::vector<std::jthread> workers_;
};

}  // namespace gif
