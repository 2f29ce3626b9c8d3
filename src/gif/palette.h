#pragma once
// The order of a table shared by many frames. Each frame's LZW codes start
// one bit wider than its highest index needs, so a frame that draws only
// colours near the front of the table is cheaper: the table is laid out in
// nested runs of 4, 8, 16, ... entries, each holding every colour of as
// many frames as fit (with a spare entry where a frame needs one), the
// frames that weigh most for the colours they add first.
#include <bitset>
#include <cstdint>
#include <vector>

namespace gif::palette {

using Set = std::bitset<256>;

struct Usage {
  Set entries;         // the entries the frame draws with
  bool spare = false;  // it needs one more entry it does not draw with, for transparency
  double weight = 0;   // what a narrower code is worth to it (about its pixels)
};

// A permutation of 0 .. n-1: order[k] is the entry that goes to index k.
std::vector<std::uint8_t> order(std::size_t n, const std::vector<Usage>& frames);

}  // namespace gif::palette
