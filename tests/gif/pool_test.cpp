// The optimiser's worker threads: jobs that hand over jobs of their own, a
// job's failure, and pools that go while their threads are still ending.
#include "gif/pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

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

// A pool returns without waiting for its threads to end: many in a row,
// each gone while its threads may still be waking, leave nothing behind
// that a later one trips over (the sanitizer build watches the rest).
TEST(GifPool, PoolsGoWhileTheirThreadsAreEnding) {
  std::atomic<int> ran{0};
  for (int p = 0; p < 200; ++p) {
    gif::Pool pool(4);
    std::vector<std::function<void()>> jobs(8, [&] { ++ran; });
    pool.run(jobs);
  }
  EXPECT_EQ(ran.load(), 200 * 8);
}

}  // namespace
