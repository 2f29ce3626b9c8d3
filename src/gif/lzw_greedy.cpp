// The greedy LZW encoder (longest match, clear when the table is full) and the
// sub-blocks the codes are stored in.
#include <algorithm>
#include <cstring>

#include "gif/lzw.h"

namespace gif::lzw {

int minCodeSizeFor(std::span<const std::uint8_t> pixels) {
  // Eight pixels a word: every encode asks this of every pixel.
  std::uint64_t word = 0;
  std::size_t i = 0;
  for (; i + 8 <= pixels.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, pixels.data() + i, 8);
    word |= w;
  }
  unsigned top = 0;
  for (; i < pixels.size(); ++i) top |= pixels[i];
  for (int b = 0; b < 8; ++b) top |= unsigned(word >> (8 * b)) & 0xFFu;
  int size = 2;
  while (size < 8 && (top >> size)) ++size;
  return size;
}

std::vector<std::uint8_t> encodeGreedy(std::span<const std::uint8_t> pixels, int minCodeSize) {
  Codes codes(minCodeSize);
  BitSink sink;
  const unsigned alphabet = 1u << minCodeSize;
  // child[code * alphabet + pixel]: the code of that string extended, 0 for none.
  std::vector<std::uint16_t> child(std::size_t(kMaxCodes) * alphabet, 0);
  std::vector<std::uint32_t> defined;  // slots to empty at a clear
  auto emit = [&](unsigned code) {
    sink.put(code, codes.width());
    codes.afterCode();
  };
  sink.put(codes.clear(), codes.width());
  std::size_t i = 0;
  // The encoder defines an entry as it emits, one step ahead of the decoder.
  unsigned nextEntry = codes.clear() + 2;
  while (i < pixels.size()) {
    unsigned code = pixels[i++];
    while (i < pixels.size()) {
      std::uint16_t c = child[std::size_t(code) * alphabet + pixels[i]];
      if (!c) break;
      code = c;
      ++i;
    }
    emit(code);
    if (i < pixels.size()) {
      if (nextEntry < kMaxCodes) {
        std::uint32_t slot = std::uint32_t(code * alphabet + pixels[i]);
        child[slot] = std::uint16_t(nextEntry++);
        defined.push_back(slot);
      } else {
        sink.put(codes.clear(), codes.width());
        codes.reset();
        for (std::uint32_t slot : defined) child[slot] = 0;
        defined.clear();
        nextEntry = codes.clear() + 2;
      }
    }
  }
  emit(codes.eoi());
  return sink.finish();
}

std::vector<std::uint8_t> decodeCodes(std::span<const std::uint8_t> codes, int minCodeSize, std::size_t count) {
  std::vector<std::uint16_t> prefix(kMaxCodes), length(kMaxCodes, 1);
  std::vector<std::uint8_t> suffix(kMaxCodes), first(kMaxCodes);
  const unsigned clear = 1u << minCodeSize, eoi = clear + 1;
  for (unsigned c = 0; c < clear && c < 256; ++c) suffix[c] = first[c] = std::uint8_t(c);
  std::vector<std::uint8_t> out;
  out.reserve(count);
  std::size_t bit = 0;
  unsigned next = clear + 2, width = unsigned(minCodeSize) + 1;
  int prev = -1;
  while (out.size() < count && bit + width <= codes.size() * 8) {
    unsigned code = 0;
    for (unsigned k = 0; k < width; ++k, ++bit) code |= unsigned(codes[bit / 8] >> (bit % 8) & 1) << k;
    if (code == clear) {
      next = clear + 2;
      width = unsigned(minCodeSize) + 1;
      prev = -1;
      continue;
    }
    if (code == eoi || code > next || (prev < 0 && code > clear)) break;
    if (prev >= 0 && next < kMaxCodes) {
      prefix[next] = std::uint16_t(prev);
      first[next] = first[prev];
      suffix[next] = code == next ? first[prev] : first[code];
      length[next] = std::uint16_t(length[prev] + 1);
      ++next;
      if (next == (1u << width) && width < 12) ++width;
    }
    const std::size_t base = out.size(), len = std::min<std::size_t>(length[code], count - base);
    out.resize(base + len);
    unsigned c = code;
    for (std::size_t i = length[code]; i-- > 0;) {
      if (i < len) out[base + i] = suffix[c];
      c = prefix[c];
    }
    prev = int(code);
  }
  return out;
}

void appendSubBlocks(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> data) {
  for (std::size_t i = 0; i < data.size(); i += 255) {
    std::size_t n = std::min<std::size_t>(255, data.size() - i);
    out.push_back(std::uint8_t(n));
    out.insert(out.end(), data.begin() + std::ptrdiff_t(i), data.begin() + std::ptrdiff_t(i + n));
  }
  out.push_back(0);
}

}  // namespace gif::lzw
