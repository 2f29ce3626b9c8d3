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

Pool::Pool(int threads) {
  const int n = threads > 0 ? threads : cores();
  for (int i = 1; i < n; ++i) workers_.emplace_back([this](std::stop_token stop) { work(stop); });
}

Pool::~Pool() {
  for (auto& w : workers_) w.request_stop();
  ready_.notify_all();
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
  if (--task.batch->left == 0) ready_.notify_all();
}

void Pool::work(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (ready_.wait(lock, stop, [&] { return !queue_.empty(); })) {
    Task task = queue_.front();
    queue_.pop_front();
    execute(task, lock);
  }
}

void Pool::run(std::vector<std::function<void()>>& jobs) {
  if (jobs.empty()) return;
  Batch batch;
  std::unique_lock lock(mutex_);
  batch.left = jobs.size();
  for (auto& job : jobs) queue_.push_back({&job, &batch});
  ready_.notify_all();
  // The caller takes only its own jobs: one of another batch could keep it
  // long after its own are done. Once none is queued, the rest are running.
  while (batch.left) {
    auto mine = std::find_if(queue_.begin(), queue_.end(), [&](const Task& t) { return t.batch == &batch; });
    if (mine == queue_.end()) {
      ready_.wait(lock, [&] { return batch.left == 0; });
      break;
    }
    Task task = *mine;
    queue_.erase(mine);
    execute(task, lock);
  }
  if (batch.error) std::rethrow_exception(batch.error);
}

}  // namespace gif
