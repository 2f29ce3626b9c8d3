#pragma once
// LZW code streams as GIF stores them: codes of growing width, least
// significant bit first, before they are cut into sub-blocks.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace gif::lzw {

constexpr unsigned kMaxCodes = 4096;

// The code widths a decoder reads with, tracked as it tracks them.
class Codes {
 public:
  explicit Codes(int minCodeSize) : minCodeSize_(minCodeSize), clear_(1u << minCodeSize) { reset(); }
  unsigned clear() const { return clear_; }
  unsigned eoi() const { return clear_ + 1; }
  unsigned next() const { return next_; }  // the code the decoder defines next
  int width() const { return width_; }
  bool full() const { return next_ >= kMaxCodes; }
  // After a code is read: the decoder defines one entry unless it is the first
  // since a clear.
  void afterCode() {
    if (fresh_) {
      fresh_ = false;
      return;
    }
    if (next_ < kMaxCodes && ++next_ == grow_) grow_ = ++width_ < 12 ? 1u << width_ : kNever;
  }
  void reset() {
    next_ = clear_ + 2;
    width_ = minCodeSize_ + 1;
    grow_ = width_ < 12 ? 1u << width_ : kNever;
    fresh_ = true;
  }
  bool fresh() const { return fresh_; }

 private:
  // Where the width next grows, kept rather than worked out from the width
  // after every code; none past 12 bits.
  static constexpr unsigned kNever = 0;
  int minCodeSize_;
  unsigned clear_, next_ = 0, grow_ = 0;
  int width_ = 0;
  bool fresh_ = true;
};

class BitSink {
 public:
  BitSink() = default;
  // One that only counts: a trial run that wants the bits, not the codes,
  // keeps no copy of a frame's worth of them.
  struct Counting {};
  explicit BitSink(Counting) : counting_(true) {}
  // Four bytes at a time: every trial encoding writes through here.
  void put(unsigned code, int width) {
    acc_ |= std::uint64_t(code) << count_;
    count_ += width;
    bits_ += std::size_t(width);
    if (count_ >= 32 && counting_) {
      acc_ >>= 32;
      count_ -= 32;
    } else if (count_ >= 32) {
      const std::uint8_t four[4] = {std::uint8_t(acc_), std::uint8_t(acc_ >> 8), std::uint8_t(acc_ >> 16),
                                    std::uint8_t(acc_ >> 24)};
      out_.insert(out_.end(), four, four + 4);
      acc_ >>= 32;
      count_ -= 32;
    }
  }
  // Kept as it goes: an encoder asks after every code.
  std::size_t bits() const { return bits_; }
  std::vector<std::uint8_t> finish() {
    for (; count_ > 0; count_ -= 8, acc_ >>= 8) out_.push_back(std::uint8_t(acc_));
    acc_ = 0;
    count_ = 0;
    bits_ = 0;
    return std::move(out_);
  }

 private:
  std::vector<std::uint8_t> out_;
  std::uint64_t acc_ = 0;
  int count_ = 0;
  bool counting_ = false;
  std::size_t bits_ = 0;
};

// The strings a decoder defines as it reads: for each code its last
// symbol, the code of the rest, its first symbol and its length. Both the
// reader of files and the optimiser's check of its own codes keep one.
class Strings {
 public:
  // Codes below the clear code stand for themselves; above 8 bits the
  // alphabet has room for indices no colour table holds, which the reader
  // refuses where they occur.
  explicit Strings(int minCodeSize) {
    for (unsigned c = 0; c < (1u << minCodeSize); ++c) {
      suffix_[c] = first_[c] = std::uint8_t(c);
      length_[c] = 1;
    }
  }
  unsigned length(unsigned code) const { return length_[code]; }
  // The entry `at` a code read after `prev` defines: prev's string and the
  // code's first symbol, or prev's own first where the code is that entry.
  void define(unsigned at, unsigned prev, unsigned code) {
    prefix_[at] = std::uint16_t(prev);
    first_[at] = first_[prev];
    suffix_[at] = code == at ? first_[prev] : first_[code];
    length_[at] = std::uint16_t(length_[prev] + 1);
  }
  // Appends the code's string to `out`, cut so that out holds no more than
  // `limit`; written backwards from the string's last symbol.
  void append(unsigned code, std::vector<std::uint8_t>& out, std::size_t limit) const {
    const std::size_t len = length_[code], base = out.size(), keep = std::min(len, limit - base);
    out.resize(base + keep);
    std::uint8_t* const at = out.data() + base;
    std::size_t i = len;
    for (; i > keep; --i) code = prefix_[code];  // past the cut
    while (i-- > 0) {
      at[i] = suffix_[code];
      code = prefix_[code];
    }
  }

 private:
  std::array<std::uint16_t, kMaxCodes> prefix_{}, length_{};
  std::array<std::uint8_t, kMaxCodes> suffix_{}, first_{};
};

// The smallest minimum code size that holds every index (at least 2).
int minCodeSizeFor(std::span<const std::uint8_t> pixels);

// Where a greedy encoding finds each string's children. Kept: a table of
// every code by every pixel, kept by the thread for its next encoding, the
// fastest; for 8-bit pixels it makes two megabytes resident. Small: a
// hashed table of 64 KB made for this encoding alone.
enum class GreedyTable { Kept, Small };

// Longest match at every step, a clear code when the table is full; the
// same codes whatever the table.
std::vector<std::uint8_t> encodeGreedy(std::span<const std::uint8_t> pixels, int minCodeSize,
                                       GreedyTable table = GreedyTable::Kept);

// The first `count` indices that codes written by this library give (an
// encoder's own output, so trusted): what an encoding draws, found again
// rather than kept for every encoding tried.
std::vector<std::uint8_t> decodeCodes(std::span<const std::uint8_t> codes, int minCodeSize, std::size_t count);

// Appends `data` as sub-blocks and their terminator.
void appendSubBlocks(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> data);

}  // namespace gif::lzw
