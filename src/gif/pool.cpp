// The optimiser's worker threads (see pool.h).
#include "gif/pool.h"

#include <sched.h>

#include <algorithm>

namespace gif {

int Pool::cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return int(std::max(1u, std::thread::hardware_concurrency()));
}

// Workers start as batches first need them: a small file's few trials then
// pay for no threads they would not use.
Pool::Pool(int threads) : most_(std::size_t((threads > 0 ? threads : cores()) - 1)) {}

Pool::~Pool() {
  for (auto& w : workers_) w.request_stop();
  work_.notify_all();
}

void Pool::execute(Task task, std::unique_lock<std::mutex>& lock) {
  lock.unlock();
  std::exception_ptr error;
  try {
    (*task.job)();
  } catch (...) {
    error = std::current_exception();
  }
  lock.lock();
  if (error && !task.batch->error) task.batch->error = error;
  if (--task.batch->left == 0) done_.notify_all();
}

void Pool::work(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (work_.wait(lock, stop, [&] { return !queue_.empty(); })) {
    Task task = queue_.front();
    queue_.pop_front();
    execute(task, lock);
  }
}

void Pool::run(std::vector<std::function<void()>>& jobs) {
  if (jobs.empty()) return;
  Batch batch;
  std::unique_lock lock(mutex_);
  while (workers_.size() < std::min(most_, jobs.size() - 1))
    workers_.emplace_back([this](std::stop_token stop) { work(stop); });
  batch.left = jobs.size();
  for (auto& job : jobs) queue_.push_back({&job, &batch});
  // The caller takes one of its jobs itself.
  const std::size_t helpers = std::min(jobs.size() - 1, workers_.size());
  if (helpers == workers_.size())
    work_.notify_all();
  else
    for (std::size_t i = 0; i < helpers; ++i) work_.notify_one();
  // The caller takes only its own jobs: one of another batch could keep it
  // long after its own are done. Once none is queued, the rest are running.
  while (batch.left) {
    auto mine = std::find_if(queue_.begin(), queue_.end(), [&](const Task& t) { return t.batch == &batch; });
    if (mine == queue_.end()) {
      done_.wait(lock, [&] { return batch.left == 0; });
      break;
    }
    Task task = *mine;
    queue_.erase(mine);
    execute(task, lock);
  }
  if (batch.error) std::rethrow_exception(batch.error);
}

}  // namespace gif
