#pragma once
// Worker threads for the optimiser's independent trial encodings. A caller
// that hands over jobs runs its own jobs too while it waits, so a job may
// hand over jobs of its own without tying up a thread.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace gif {

class Pool {
 public:
  // `threads` at work in all, the caller's among them; 0 for the cores this
  // process may use.
  explicit Pool(int threads);
  // Tells the workers to end, without waiting for them to.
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
  // What the workers share with the pool, held by each of them as well: a
  // pool goes without waiting for its threads to end. A thread's end frees
  // what it kept for its next job (its tables, megabytes on a large
  // picture), which took a millisecond or more at the end of every run,
  // after all the work was done.
  struct Shared {
    std::mutex mutex;
    // Workers wait on `work` for jobs, callers on `done` for their batches:
    // one job wakes one worker, and a finished batch wakes no worker at
    // all. Waking every thread for every job cost more CPU than small jobs did.
    std::condition_variable work, done;
    std::deque<Task> queue;
    bool closing = false;
  };
  static void work(std::shared_ptr<Shared> shared);
  static void execute(Shared& shared, Task task, std::unique_lock<std::mutex>& lock);

  std::shared_ptr<Shared> shared_;
  std::size_t most_;  // workers at most
  std::size_t workers_ = 0;
};

}  // namespace gif
