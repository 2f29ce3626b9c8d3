// The greedy LZW encoder against a plain one written from the rule (longest
// match, a clear when the table is full): the same bytes, runs of one colour
// and full tables included.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>

#include "gif/lzw.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The rule as it reads, with a map for the table and the bits put one by one.
Bytes plainGreedy(const Bytes& px, int minCodeSize) {
  const unsigned clear = 1u << minCodeSize;
  std::map<std::pair<unsigned, unsigned>, unsigned> table;
  unsigned next = clear + 2, width = unsigned(minCodeSize) + 1;
  bool fresh = true;
  Bytes out;
  std::size_t bit = 0;
  const auto put = [&](unsigned code, unsigned w) {
    for (unsigned k = 0; k < w; ++k, ++bit) {
      if (bit % 8 == 0) out.push_back(0);
      out.back() |= std::uint8_t(((code >> k) & 1) << (bit % 8));
    }
  };
  // As the decoder reads: an entry for every code but the first after a clear.
  const auto read = [&] {
    if (fresh) {
      fresh = false;
      return;
    }
    if (next < 4096 && ++next == (1u << width) && width < 12) ++width;
  };
  put(clear, width);
  unsigned defined = clear + 2;
  for (std::size_t i = 0; i < px.size();) {
    unsigned code = px[i++];
    for (auto it = table.end(); i < px.size() && (it = table.find({code, px[i]})) != table.end(); ++i)
      code = it->second;
    put(code, width);
    read();
    if (i == px.size()) break;
    if (defined < 4096) {
      table[{code, px[i]}] = defined++;
    } else {
      put(clear, width);
      table.clear();
      defined = clear + 2;
      next = clear + 2;
      width = unsigned(minCodeSize) + 1;
      fresh = true;
    }
  }
  put(clear + 1, width);
  return out;
}

// Runs of random length and colour, the longest `longest`.
Bytes runs(std::size_t n, unsigned colours, std::size_t longest, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes px;
  while (px.size() < n)
    px.insert(px.end(), std::min(n - px.size(), 1 + rng() % longest), std::uint8_t(rng() % colours));
  return px;
}

TEST(GifLzwGreedy, TheBytesOfTheRuleAsItReads) {
  struct Case {
    const char* what;
    Bytes px;
    int minCodeSize;
  } cases[] = {
      {"empty", {}, 2},
      {"one pixel", {3}, 2},
      {"one colour, table filled again and again", Bytes(600000, 1), 2},
      {"two pixels of a colour at the very end",
       [] {
         Bytes b = runs(5000, 4, 9, 1);
         b.push_back(2);
         b.push_back(2);
         return b;
       }(),
       2},
      {"a text screen's lines: long runs, short strokes", runs(224000, 3, 640, 2), 4},
      {"short runs of many colours", runs(100000, 16, 6, 3), 4},
      {"long runs in eight bits", runs(300000, 256, 3000, 4), 8},
      {"noise", runs(50000, 256, 1, 5), 8},
  };
  for (const Case& c : cases) {
    const Bytes expected = plainGreedy(c.px, c.minCodeSize);
    EXPECT_TRUE(gif::lzw::encodeGreedy(c.px, c.minCodeSize) == expected) << c.what;
    // The encoder keeps its table between images: the same again.
    EXPECT_TRUE(gif::lzw::encodeGreedy(c.px, c.minCodeSize) == expected) << c.what << ", again";
    EXPECT_TRUE(gif::lzw::encodeGreedy(c.px, c.minCodeSize, gif::lzw::GreedyTable::Small) == expected)
        << c.what << ", small table";
    EXPECT_TRUE(gif::lzw::decodeCodes(expected, c.minCodeSize, c.px.size()) == c.px) << c.what;
  }
}

}  // namespace
