// The LZW tables lent to concurrent encodings: never more out at once than
// the budget holds, yet one always, however small the budget.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "gif/tables.h"

namespace {

TEST(GifTables, EncodingsWaitForRoomAndOneAlwaysFits) {
  const std::size_t big = gif::lzw::Trie::bytesFor(8), small = gif::lzw::Trie::bytesFor(2);
  gif::Tables tables(2 * big + small);
  std::atomic<int> out{0}, most{0}, bigOut{0}, mostBig{0};
  auto rise = [](std::atomic<int>& now, std::atomic<int>& top) {
    const int n = ++now;
    for (int seen = top; n > seen && !top.compare_exchange_weak(seen, n);) {
    }
  };
  std::vector<std::jthread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int k = 0; k < 3; ++k) {
        gif::Tables::Lease lease = tables.lend(t % 2 ? 8 : 2);
        // A table comes clean whatever it held before.
        EXPECT_EQ(lease.trie().minCodeSize(), t % 2 ? 8 : 2);
        EXPECT_EQ(lease.trie().firstChild(0), 0);
        lease.trie().add(0, 1, 300);
        rise(out, most);
        if (t % 2) rise(bigOut, mostBig);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (t % 2) --bigOut;
        --out;
      }
    });
  threads.clear();
  EXPECT_LE(tables.peakBytes(), 2 * big + small);
  EXPECT_LE(mostBig.load(), 2);
  EXPECT_GE(most.load(), 2);  // the small ones fit beside the large

  gif::Tables none(1);
  gif::Tables::Lease lease = none.lend(8);
  EXPECT_EQ(lease.trie().alphabet(), 256u);
}

}  // namespace
