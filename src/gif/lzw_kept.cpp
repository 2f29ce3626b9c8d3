// Greedy LZW for images of sixteen indices: a table of sixteen children a code
// and the runs of one index found without walking it, both kept between images.
#include "gif/lzw_kept.h"

#include <algorithm>
#include <cstring>

#include "gif/lzw.h"
#include "gif/lzw_pack.h"

namespace gif::lzw {

namespace {

constexpr unsigned kClear = KeptGreedy::kSymbols, kFirstEntry = kClear + 2;

}  // namespace

KeptGreedy::KeptGreedy()
    : child_(std::make_unique_for_overwrite<std::uint16_t[]>(std::size_t(kMaxCodes) * kSymbols)),
      runs_(std::make_unique_for_overwrite<std::uint16_t[]>(std::size_t(kMaxCodes) * kSymbols)),
      runLength_(std::make_unique_for_overwrite<std::uint16_t[]>(kMaxCodes)) {}

void KeptGreedy::empty() {
  std::memset(child_.get(), 0, kSymbols * kSymbols * sizeof(std::uint16_t));
  for (unsigned p = 0; p < kSymbols; ++p) {
    runs_[std::size_t(p) * kMaxCodes] = std::uint16_t(p);
    runCount_[p] = 1;
    runLength_[p] = 1;
  }
}

void KeptGreedy::encode(std::span<const std::uint8_t> pixels, std::vector<std::uint8_t>& codes) {
  Codes widths(kMinCodeSize);
  CodeWriter sink(codes, pixels.size());
  sink.put(kClear, widths.width());
  empty();
  std::uint16_t* const child = child_.get();
  std::uint16_t* const runs = runs_.get();
  std::uint16_t* const runLength = runLength_.get();
  const std::uint8_t* p = pixels.data();
  const std::uint8_t* const end = p + pixels.size();
  // The encoder defines an entry as it writes a code, one step ahead of the
  // decoder.
  unsigned next = kFirstEntry;
  while (p < end) {
    unsigned code = *p;
    // Screens are mostly runs of one colour: the longest run known is the
    // code the walk through the table would reach, found without the walk.
    // Asked of every pixel, as the run of one is the index itself: whether
    // a run starts here is no branch to guess.
    const std::size_t run = runFrom(p, std::min<std::size_t>(runCount_[code], std::size_t(end - p)));
    code = runs[std::size_t(code) * kMaxCodes + run - 1];
    p += run;
    // Children are held as their row's first slot: one step of the walk is
    // a load and an or.
    unsigned row = code * kSymbols;
    while (p < end) {
      const unsigned c = child[row | *p];
      if (!c) break;
      row = c;
      ++p;
    }
    code = row / kSymbols;
    sink.put(code, widths.width());
    widths.afterCode();
    if (p == end) break;
    if (next < kMaxCodes) {
      const unsigned q = *p;
      child[code * kSymbols + q] = std::uint16_t(next * kSymbols);
      std::memset(child + next * kSymbols, 0, kSymbols * sizeof(std::uint16_t));
      // A run one longer than the longest of its index.
      const unsigned k = runLength[code];
      runLength[next] = 0;
      if (k == runCount_[q] && runs[std::size_t(q) * kMaxCodes + k - 1] == code) {
        runs[std::size_t(q) * kMaxCodes + k] = std::uint16_t(next);
        runCount_[q] = std::uint16_t(k + 1);
        runLength[next] = std::uint16_t(k + 1);
      }
      ++next;
    } else {
      sink.put(kClear, widths.width());
      widths.reset();
      empty();
      next = kFirstEntry;
    }
  }
  sink.put(kClear + 1, widths.width());
  sink.finish();
}

}  // namespace gif::lzw
