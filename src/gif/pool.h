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
    Pool* pool;
  };
  // The workers of every pool: started as pools first need them and kept
  // to the end of the process, each with the tables it keeps for its next
  // job. A pool that waited for threads of its own to end (and free those
  // tables, megabytes on a large picture) took a millisecond or more at the
  // end of every run, and one that let them end on their own left them
  // ending while its caller went on.
  struct Shared;
  static Shared& shared();
  static void work();
  static void execute(Shared& shared, Task task, bool byWorker, std::unique_lock<std::mutex>& lock);

  std::size_t most_;      // workers on this pool's jobs at most
  std::size_t busy_ = 0;  // workers on them now (under the shared lock)
};

}  // namespace gif
