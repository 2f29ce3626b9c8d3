#pragma once
// Greedy LZW for images of sixteen indices, its tables kept from one image to
// the next instead of made for each: for a recorder that encodes many frames.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace gif::lzw {

class KeptGreedy {
 public:
  // Every index a frame holds is below this: the minimum code size is 4.
  static constexpr unsigned kSymbols = 16;
  static constexpr int kMinCodeSize = 4;

  KeptGreedy();
  // The codes of `pixels` (each below kSymbols) into `codes`, replacing what
  // it held: the longest match at every step and a clear code when the table
  // is full, the very codes encodeGreedy gives them.
  void encode(std::span<const std::uint8_t> pixels, std::vector<std::uint8_t>& codes);
  // The same for a width x height rectangle of a larger picture, its rows
  // `stride` apart: encoded where it lies, without a copy.
  void encode(const std::uint8_t* first, std::size_t width, std::size_t height, std::size_t stride,
              std::vector<std::uint8_t>& codes);

 private:
  // Left as they come: every entry is written before it is read, so no
  // page is touched before a frame needs it.
  using Codes16 = std::unique_ptr<std::uint16_t[]>;
  // The tables as a clear code leaves them: the single indices, no strings.
  void empty();

  // child_[code * kSymbols + index]: sixteen times the code of that string
  // extended by the index, 0 for none. A code's sixteen children are 32
  // bytes: one look at a cache line finds any of them. A code's row is
  // emptied when the code is defined, so a frame reads no row another left
  // behind and no table is cleared after it.
  Codes16 child_;
  // Runs of one index: runs_[p * kMaxCodes + k - 1] is the code of k indices
  // p, known for k below runCount_[p]; runLength_[code] is how many indices
  // of one value the code stands for, 0 when it is no run. A run is defined
  // only once the run one shorter was written, so every length up to the
  // longest has its code.
  Codes16 runs_, runLength_;
  std::uint16_t runCount_[kSymbols] = {};
};

}  // namespace gif::lzw
