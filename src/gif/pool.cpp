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

// Workers start as batches first need them: a small file's few trials then
// pay for no threads they would not use.
Pool::Pool(int threads)
    : shared_(std::make_shared<Shared>()), most_(std::size_t((threads > 0 ? threads : cores()) - 1)) {}

// Every batch is done by now (run() returns only then), so the workers
// have nothing left to do but end; they take the shared state with them.
Pool::~Pool() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->closing = true;
  }
  shared_->work.notify_all();
}

void Pool::execute(Shared& shared, Task task, std::unique_lock<std::mutex>& lock) {
  lock.unlock();
  std::exception_ptr error;
  try {
    (*task.job)();
  } catch (...) {
    error = std::current_exception();
  }
  lock.lock();
  if (error && !task.batch->error) task.batch->error = error;
  if (--task.batch->left == 0) shared.done.notify_all();
}

void Pool::work(std::shared_ptr<Shared> shared) {
  std::unique_lock lock(shared->mutex);
  for (;;) {
    shared->work.wait(lock, [&] { return shared->closing || !shared->queue.empty(); });
    if (shared->queue.empty()) return;
    Task task = shared->queue.front();
    shared->queue.pop_front();
    execute(*shared, task, lock);
  }
}

void Pool::run(std::vector<std::function<void()>>& jobs) {
  if (jobs.empty()) return;
  Shared& s = *shared_;
  Batch batch;
  std::unique_lock lock(s.mutex);
  for (; workers_ < std::min(most_, jobs.size() - 1); ++workers_) std::thread(work, shared_).detach();
  batch.left = jobs.size();
  for (auto& job : jobs) s.queue.push_back({&job, &batch});
  // The caller takes one of its jobs itself.
  const std::size_t helpers = std::min(jobs.size() - 1, workers_);
  if (helpers == workers_)
    s.work.notify_all();
  else
    for (std::size_t i = 0; i < helpers; ++i) s.work.notify_one();
  // The caller takes only its own jobs: one of another batch could keep it
  // long after its own are done. Once none is queued, the rest are running.
  while (batch.left) {
    auto mine = std::find_if(s.queue.begin(), s.queue.end(), [&](const Task& t) { return t.batch == &batch; });
    if (mine == s.queue.end()) {
      s.done.wait(lock, [&] { return batch.left == 0; });
      break;
    }
    Task task = *mine;
    s.queue.erase(mine);
    execute(s, task, lock);
  }
  if (batch.error) std::rethrow_exception(batch.error);
}

}  // namespace gif
