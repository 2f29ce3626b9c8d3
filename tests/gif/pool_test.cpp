// The optimiser's worker threads: jobs that hand over jobs of their own, a
// job's failure, and pools side by side and in a row sharing the workers.
#include "gif/pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <stdexcept>
#include <thread>

namespace {

// Jobs that each hand over more jobs than there are threads, two levels
// deep: every one runs once, and no caller waits for a thread that waits
// for it.
TEST(GifPool, JobsHandingOverJobsAllRunOnce) {
  gif::Pool pool(3);
  std::atomic<int> ran{0};
  std::vector<std::function<void()>> outer;
  for (int i = 0; i < 5; ++i)
    outer.push_back([&] {
      std::vector<std::function<void()>> inner;
      for (int k = 0; k < 7; ++k)
        inner.push_back([&] {
          std::vector<std::function<void()>> leaves(4, [&] { ++ran; });
          pool.run(leaves);
        });
      pool.run(inner);
    });
  pool.run(outer);
  EXPECT_EQ(ran.load(), 5 * 7 * 4);
}

// A failed job fails its batch once all of the batch has run, and the pool
// goes on with the next batch.
TEST(GifPool, AJobsFailureComesBackAfterTheWholeBatch) {
  gif::Pool pool(4);
  std::atomic<int> ran{0};
  std::vector<std::function<void()>> jobs;
  for (int i = 0; i < 12; ++i)
    jobs.push_back([&, i] {
      ++ran;
      if (i == 5) throw std::runtime_error("job 5");
    });
  EXPECT_THROW(pool.run(jobs), std::runtime_error);
  EXPECT_EQ(ran.load(), 12);
  std::vector<std::function<void()>> more(6, [&] { ++ran; });
  pool.run(more);
  EXPECT_EQ(ran.load(), 18);
}

// Pools share one set of workers, kept from pool to pool: however many
// workers other pools started, each pool's jobs run on at most as many
// threads as it was given, its caller's among them, and with one thread all
// on the caller's. Pools of 4 and 2 threads run side by side, and then a
// pool of 1, many times over.
TEST(GifPool, PoolsSideBySideAndInARowUseNoMoreThreadsThanGiven) {
  struct Seen {
    std::atomic<int> now{0}, most{0};
    std::mutex m;
    std::set<std::thread::id> threads;
  };
  auto runPool = [](int threads, Seen& seen, std::thread::id& caller) {
    caller = std::this_thread::get_id();
    gif::Pool pool(threads);
    std::vector<std::function<void()>> jobs(12, [&] {
      const int at = ++seen.now;
      int most = seen.most.load();
      while (at > most && !seen.most.compare_exchange_weak(most, at)) {
      }
      {
        std::lock_guard lock(seen.m);
        seen.threads.insert(std::this_thread::get_id());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      --seen.now;
    });
    pool.run(jobs);
  };
  for (int round = 0; round < 20; ++round) {
    Seen four, two, one;
    std::thread::id fourCaller, twoCaller, oneCaller;
    std::thread a([&] { runPool(4, four, fourCaller); });
    std::thread b([&] { runPool(2, two, twoCaller); });
    a.join();
    b.join();
    runPool(1, one, oneCaller);
    EXPECT_LE(four.most.load(), 4);
    EXPECT_LE(two.most.load(), 2);
    EXPECT_EQ(one.threads, std::set<std::thread::id>{oneCaller});
  }
}

}  // namespace
