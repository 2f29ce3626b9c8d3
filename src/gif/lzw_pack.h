#pragma once
// What both greedy encoders need besides their tables: codes packed into
// bytes, and the length of a run of one pixel.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace gif::lzw {

// Codes as BitSink writes them, least significant bit first, into `out`
// (what it held is replaced), with room made ahead (doubled when short)
// instead of growing the output every four bytes.
class CodeWriter {
 public:
  CodeWriter(std::vector<std::uint8_t>& out, std::size_t pixels) : out_(out) { out_.resize(pixels / 8 + 64); }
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

// How many pixels from p on (at most `most`, at least 1) equal *p.
inline std::size_t runFrom(const std::uint8_t* p, std::size_t most) {
  std::size_t n = 1;
#ifdef __SSE2__
  // Sixteen at a time where the processor compares them at once.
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

}  // namespace gif::lzw
