// Lending LZW tables within a byte budget: a table given back stays on the
// shelf for the next encoding of its code size while the budget has room.
#include "gif/tables.h"

#include <algorithm>

namespace gif {

Tables::Lease Tables::lend(int minCodeSize) {
  const std::size_t need = lzw::Trie::bytesFor(minCodeSize);
  std::unique_lock lock(mutex_);
  returned_.wait(lock, [&] { return lent_ == 0 || lent_ + need <= budget_; });
  auto it = std::find_if(shelf_.begin(), shelf_.end(), [&](const auto& t) { return t->minCodeSize() == minCodeSize; });
  std::unique_ptr<lzw::Trie> trie;
  if (it != shelf_.end()) {
    trie = std::move(*it);
    shelf_.erase(it);
    kept_ -= need;
  }
  // Tables kept for other sizes make room for this one.
  while (!shelf_.empty() && lent_ + need + kept_ > budget_) {
    kept_ -= shelf_.front()->bytes();
    shelf_.erase(shelf_.begin());
  }
  lent_ += need;
  peak_ = std::max(peak_, lent_);
  lock.unlock();
  if (trie)
    trie->reshape(minCodeSize);
  else
    trie = std::make_unique<lzw::Trie>(minCodeSize);
  return Lease(*this, std::move(trie));
}

void Tables::giveBack(std::unique_ptr<lzw::Trie> trie) {
  std::unique_ptr<lzw::Trie> dropped;
  {
    std::lock_guard lock(mutex_);
    const std::size_t bytes = trie->bytes();
    lent_ -= bytes;
    if (lent_ + kept_ + bytes <= budget_) {
      kept_ += bytes;
      shelf_.push_back(std::move(trie));
    } else {
      dropped = std::move(trie);
    }
  }
  returned_.notify_all();
}

std::size_t Tables::peakBytes() const {
  std::lock_guard lock(mutex_);
  return peak_;
}

}  // namespace gif
