#pragma once
// The LZW tables the optimiser's encodings work in, lent out within a byte
// budget: with many threads, encodings wait for room rather than each thread
// keeping a table of its own, so their memory does not grow with the cores.
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "gif/lzw_search.h"

namespace gif {

class Tables {
 public:
  // At most `budgetBytes` of tables lent out or kept for reuse at once, but
  // one table always, however large.
  explicit Tables(std::size_t budgetBytes) : budget_(budgetBytes) {}
  Tables(const Tables&) = delete;
  Tables& operator=(const Tables&) = delete;

  // A table for one encoding, given back when it ends.
  class Lease {
   public:
    Lease(Tables& owner, std::unique_ptr<lzw::Trie> trie) : owner_(owner), trie_(std::move(trie)) {}
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() { owner_.giveBack(std::move(trie_)); }
    lzw::Trie& trie() { return *trie_; }

   private:
    Tables& owner_;
    std::unique_ptr<lzw::Trie> trie_;
  };

  // Waits until a table for this code size fits beside those lent out.
  Lease lend(int minCodeSize);

  // What the tables lent out at once came to, at most: for tests.
  std::size_t peakBytes() const;

 private:
  void giveBack(std::unique_ptr<lzw::Trie> trie);

  const std::size_t budget_;
  mutable std::mutex mutex_;
  std::condition_variable returned_;
  std::size_t lent_ = 0, kept_ = 0, peak_ = 0;
  std::vector<std::unique_ptr<lzw::Trie>> shelf_;
};

}  // namespace gif
