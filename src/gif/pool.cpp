// The optimiser's worker threads (see pool.h).
#include "gif/pool.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace gif {

int Pool::cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return int(std::max(1u, std::thread::hardware_concurrency()));
}

struct Pool::Shared {
  std::mutex mutex;
  // Workers wait on `work` for jobs, callers on `done` for their batches:
  // one job wakes one worker, and a finished batch wakes no worker at all.
  // Waking every thread for every job cost more CPU than small jobs did.
  std::condition_variable work, done;
  std::deque<Task> queue;
  std::size_t idle = 0;  // workers waiting for a job
};

// Never destroyed: the workers wait on it until the process ends.
Pool::Shared& Pool::shared() {
  static Shared* const all = new Shared;
  return *all;
}

// Workers start as batches first need them: a small file's few trials then
// pay for no threads they would not use.
Pool::Pool(int threads) : most_(std::size_t((threads > 0 ? threads : cores()) - 1)) {}

void Pool::execute(Shared& shared, Task task, bool byWorker, std::unique_lock<std::mutex>& lock) {
  lock.unlock();
  std::exception_ptr error;
  try {
    (*task.job)();
  } catch (...) {
    error = std::current_exception();
  }
  lock.lock();
  // Before the batch's end: once it ends, its pool may be gone.
  if (byWorker) --task.pool->busy_;
  if (error && !task.batch->error) task.batch->error = error;
  if (--task.batch->left == 0) shared.done.notify_all();
}

void Pool::work() {
  Shared& s = shared();
  std::unique_lock lock(s.mutex);
  // Counted idle from its start (see run()) and again after each job.
  for (;; ++s.idle) {
    // The first job queued whose pool has a worker to spare: a pool asked
    // for fewer threads than others have started gets no more of them.
    auto mine = s.queue.end();
    s.work.wait(lock, [&] {
      mine = std::find_if(s.queue.begin(), s.queue.end(),
                          [](const Task& t) { return t.pool->busy_ < t.pool->most_; });
      return mine != s.queue.end();
    });
    --s.idle;
    const Task task = *mine;
    s.queue.erase(mine);
    ++task.pool->busy_;
    execute(s, task, true, lock);
  }
}

void Pool::run(std::vector<std::function<void()>>& jobs) {
  if (jobs.empty()) return;
  Shared& s = shared();
  Batch batch;
  std::unique_lock lock(s.mutex);
  batch.left = jobs.size();
  for (auto& job : jobs) s.queue.push_back({&job, &batch, this});
  // The caller takes one of its jobs itself.
  const std::size_t helpers = std::min(jobs.size() - 1, most_ - std::min(most_, busy_));
  // A worker started counts as idle at once, so that the next batch does
  // not start another for the same room.
  for (; s.idle < helpers; ++s.idle) std::thread(work).detach();
  if (helpers) {
    if (helpers >= s.idle)
      s.work.notify_all();
    else
      for (std::size_t i = 0; i < helpers; ++i) s.work.notify_one();
  }
  // The caller takes only its own jobs: one of another batch could keep it
  // long after its own are done. Once none is queued, the rest are running.
  while (batch.left) {
    auto mine = std::find_if(s.queue.begin(), s.queue.end(), [&](const Task& t) { return t.batch == &batch; });
    if (mine == s.queue.end()) {
      s.done.wait(lock, [&] { return batch.left == 0; });
      break;
    }
    const Task task = *mine;
    s.queue.erase(mine);
    execute(s, task, false, lock);
  }
  if (batch.error) std::rethrow_exception(batch.error);
}

}  // namespace gif
