// The global table's order: frames of few colours get small code sizes.
#include <gtest/gtest.h>

#include <algorithm>

#include "gif/palette.h"

namespace {

using gif::palette::Set;
using gif::palette::Usage;

Usage frame(std::initializer_list<int> entries, double weight, bool spare = false) {
  Usage u;
  for (int e : entries) u.entries.set(std::size_t(e));
  u.spare = spare;
  u.weight = weight;
  return u;
}

// The highest index any of the frame's entries gets, and how many indices
// below `limit` hold something it does not draw.
struct Placed {
  std::size_t top = 0, free = 0;
};

Placed placed(const std::vector<std::uint8_t>& order, const Usage& u, std::size_t limit) {
  Placed p;
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (u.entries[order[k]]) p.top = k;
    if (k < limit && !u.entries[order[k]]) ++p.free;
  }
  return p;
}

Usage every(std::size_t n) {
  Usage u;
  for (std::size_t e = 0; e < n; ++e) u.entries.set(e);
  u.weight = 1;
  return u;
}

TEST(GifPalette, FramesDrawingFewColoursGetTheFrontOfTheTable) {
  struct Case {
    const char* name;
    std::size_t n;
    std::vector<Usage> frames;  // and a frame that draws with every entry
    std::size_t below;          // frames[0]'s entries all below this index, and a
                                // spare entry there where it needs one
  };
  const std::vector<Case> cases = {
      {"three colours", 40, {frame({30, 7, 19}, 100)}, 4},
      {"four colours and a spare entry", 40, {frame({1, 2, 3, 4}, 100, true)}, 8},
      // The heavier frame needs five entries: the run of four goes to the other.
      {"no room for a spare entry", 40, {frame({20, 21, 22, 23}, 50), frame({1, 2, 3, 4}, 100, true)}, 4},
      {"a run shared with another frame", 20, {frame({10, 11, 12, 13}, 50, true), frame({10, 11, 14}, 60)}, 8},
      // 45 a colour against 40: the lighter frame of the two wins the run.
      {"more weight for each colour", 64, {frame({5, 6}, 90), frame({7, 8, 9}, 120)}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Usage> frames = c.frames;
    frames.push_back(every(c.n));
    auto order = gif::palette::order(c.n, frames);
    std::vector<std::uint8_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t e = 0; e < c.n; ++e) ASSERT_EQ(sorted[e], e) << "not a permutation";
    Placed p = placed(order, c.frames[0], c.below);
    EXPECT_LT(p.top, c.below);
    if (c.frames[0].spare) {
      EXPECT_GE(p.free, 1u);
    }
  }
}

}  // namespace
