// Greedy LZW for images of sixteen indices: a table of sixteen children a code
// and the runs of one index found without walking it, both kept between images.
#include "gif/lzw_kept.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "gif/lzw.h"

namespace gif::lzw {

namespace {

constexpr unsigned kClear = KeptGreedy::kSymbols, kFirstEntry = kClear + 2;

// How many indices from p on (at most `most`, at least 1) equal *p.
std::size_t runFrom(const std::uint8_t* p, std::size_t most) {
  std::size_t n = 1;
#ifdef __SSE2__
  const __m128i v = _mm_set1_epi8(char(*p));
  while (n + 16 <= most) {
    const unsigned equal =
        unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n)), v)));
    if (equal != 0xFFFF) return n + std::size_t(__builtin_ctz(~equal));
    n += 16;
  }
#endif
  const std::uint64_t same = 0x0101010101010101ull * *p;
  while (n + 8 <= most) {
    std::uint64_t w;
    std::memcpy(&w, p + n, 8);
    if (const std::uint64_t d = w ^ same) return n + std::size_t(__builtin_ctzll(d) / 8);
    n += 8;
  }
  while (n < most && p[n] == *p) ++n;
  return n;
}

// Codes packed least significant bit first into room made ahead (doubled
// when short), four bytes at a time.
class Packer {
 public:
  Packer(std::vector<std::uint8_t>& out, std::size_t pixels) : out_(out) { out_.resize(pixels / 8 + 64); }
  void put(unsigned code, int width) {
    acc_ |= std::uint64_t(code) << count_;
    count_ += width;
    if (count_ >= 32) {
      if (used_ + 4 > out_.size()) out_.resize(out_.size() * 2);
      const std::uint32_t low = std::uint32_t(acc_);
      const std::uint8_t four[4] = {std::uint8_t(low), std::uint8_t(low >> 8), std::uint8_t(low >> 16),
                                    std::uint8_t(low >> 24)};
      std::memcpy(out_.data() + used_, four, 4);
      used_ += 4;
      acc_ >>= 32;
      count_ -= 32;
    }
  }
  void finish() {
    out_.resize(used_ + 8);
    for (; count_ > 0; count_ -= 8, acc_ >>= 8) out_[used_++] = std::uint8_t(acc_);
    out_.resize(used_);
  }

 private:
  std::vector<std::uint8_t>& out_;
  std::size_t used_ = 0;
  std::uint64_t acc_ = 0;
  int count_ = 0;
};

}  // namespace

KeptGreedy::KeptGreedy()
    : child_(std::size_t(kMaxCodes) * kSymbols), runs_(std::size_t(kMaxCodes) * kSymbols), runLength_(kMaxCodes) {
  empty(0);
}

void KeptGreedy::empty(unsigned defined) {
  // Children are set only on codes defined so far: their rows are all there
  // is to clear.
  std::memset(child_.data(), 0, std::size_t(defined) * kSymbols * sizeof(std::uint16_t));
  for (unsigned p = 0; p < kSymbols; ++p) {
    runs_[std::size_t(p) * kMaxCodes] = std::uint16_t(p);
    runCount_[p] = 1;
    runLength_[p] = 1;
  }
}

void KeptGreedy::encode(std::span<const std::uint8_t> pixels, std::vector<std::uint8_t>& codes) {
  Codes widths(kMinCodeSize);
  Packer sink(codes, pixels.size());
  sink.put(kClear, widths.width());
  std::uint16_t* const child = child_.data();
  std::uint16_t* const runs = runs_.data();
  std::uint16_t* const runLength = runLength_.data();
  const std::uint8_t* p = pixels.data();
  const std::uint8_t* const end = p + pixels.size();
  // The encoder defines an entry as it writes a code, one step ahead of the
  // decoder.
  unsigned next = kFirstEntry;
  while (p < end) {
    unsigned code = *p;
    // Screens are mostly runs of one colour: the longest run known is the
    // code the walk through the table would reach, found without the walk.
    if (const unsigned known = runCount_[code]; known > 1 && p + 1 < end && p[1] == code) {
      const std::size_t k = runFrom(p, std::min<std::size_t>(known, std::size_t(end - p)));
      code = runs[std::size_t(code) * kMaxCodes + k - 1];
      p += k;
    } else {
      ++p;
    }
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
      empty(next);
      next = kFirstEntry;
    }
  }
  sink.put(kClear + 1, widths.width());
  sink.finish();
  empty(next);
}

}  // namespace gif::lzw
