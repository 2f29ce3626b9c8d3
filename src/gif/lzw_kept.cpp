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
  encode(pixels.data(), pixels.size(), 1, pixels.size(), codes);
}

void KeptGreedy::encode(const std::uint8_t* first, std::size_t width, std::size_t height, std::size_t stride,
                        std::vector<std::uint8_t>& codes) {
  Codes widths(kMinCodeSize);
  CodeWriter sink(codes, width * height);
  sink.put(kClear, widths.width());
  empty();
  std::uint16_t* const child = child_.get();
  std::uint16_t* const runs = runs_.get();
  std::uint16_t* const runLength = runLength_.get();
  // The rows one after the other, as a decoder reads them: p runs along a
  // row up to lineEnd and goes on at the next while rows are left.
  if (width == 0) height = 0;
  const std::uint8_t* line = first;
  const std::uint8_t* p = first;
  const std::uint8_t* lineEnd = first + (height ? width : 0);
  std::size_t rowsLeft = height ? height - 1 : 0;
  const auto nextRow = [&] {
    line += stride;
    p = line;
    lineEnd = line + width;
    --rowsLeft;
  };
  // The encoder defines an entry as it writes a code, one step ahead of the
  // decoder.
  unsigned next = kFirstEntry;
  // Rows are not empty: p leaves a row only where a walk or a run goes on
  // into the next.
  while (p != lineEnd) {
    unsigned code = *p;
    // Screens are mostly runs of one colour: the longest run known is the
    // code the walk through the table would reach, found without the walk.
    // Asked at every code, as the run of one is the index itself: whether
    // a run starts here is no branch to guess. A run goes on past the end
    // of a row into the next.
    const std::size_t known = runCount_[code];
    std::size_t run = runFrom(p, std::min<std::size_t>(known, std::size_t(lineEnd - p)));
    p += run;
    while (p == lineEnd && run < known && rowsLeft && line[stride] == code) {
      nextRow();
      const std::size_t more = runFrom(p, std::min<std::size_t>(known - run, width));
      run += more;
      p += more;
    }
    code = runs[std::size_t(code) * kMaxCodes + run - 1];
    // Children are held as their row's first slot: one step of the walk is
    // a load and an or.
    unsigned row = code * kSymbols;
    for (;;) {
      while (p < lineEnd) {
        const unsigned c = child[row | *p];
        if (!c) goto walked;
        row = c;
        ++p;
      }
      if (!rowsLeft) break;
      nextRow();
    }
  walked:
    code = row / kSymbols;
    sink.put(code, widths.width());
    widths.afterCode();
    // Past the walk p stands on a pixel, or at the end of the last row.
    if (p == lineEnd) break;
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
