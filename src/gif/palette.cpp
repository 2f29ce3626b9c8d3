// Ordering the global colour table so that frames of few colours get small code sizes.
#include "gif/palette.h"

#include <algorithm>
#include <numeric>

namespace gif::palette {

// Greedily fills each level in turn, starting with the frame whose weight per newly added entry is
// highest, then appends whatever is left. An entry's weight sums those of the frames using it. n
// must not exceed 256.
std::vector<std::uint8_t> order(std::size_t n, const std::vector<Usage>& frames) {
  std::vector<double> weight(n, 0);
  for (const Usage& f : frames)
    for (std::size_t e = 0; e < n; ++e)
      if (f.entries[e]) weight[e] += f.weight;
  std::vector<std::uint8_t> out;
  Set placed;
  auto place = [&](const Set& s) {
    std::vector<std::uint8_t> add;
    for (std::size_t e = 0; e < n; ++e)
      if (s[e] && !placed[e]) add.push_back(std::uint8_t(e));
    std::stable_sort(add.begin(), add.end(), [&](auto a, auto b) { return weight[a] > weight[b]; });
    out.insert(out.end(), add.begin(), add.end());
    placed |= s;
  };
  std::vector<bool> done(frames.size(), false);
  for (std::size_t level = 4; level < n; level *= 2) {
    for (;;) {
      std::size_t best = frames.size();
      double bestScore = 0;
      for (std::size_t f = 0; f < frames.size(); ++f) {
        if (done[f]) continue;
        std::size_t fresh = (frames[f].entries & ~placed).count();
        // Nothing left to add; skipping it also keeps the division below from dividing by zero.
        if (!fresh) {
          done[f] = true;
          continue;
        }
        // Not marked done, as a later level may have room: with 2 placed, 2 fresh and a spare, 5
        // passes level 4 but fits 8.
        if (out.size() + fresh + frames[f].spare > level) continue;
        double score = frames[f].weight / double(fresh);
        if (best == frames.size() || score > bestScore) {
          best = f;
          bestScore = score;
        }
      }
      if (best == frames.size()) break;
      place(frames[best].entries);
      done[best] = true;
    }
  }
  Set all;
  for (std::size_t e = 0; e < n; ++e) all.set(e);
  // Entries no chosen frame placed still need an index, or the result would not be a permutation.
  place(all);
  return out;
}

}  // namespace gif::palette
