// The LZW clear search: its codes decode back and it beats clearing when full.
#include <gtest/gtest.h>

#include "gif/fixtures.h"
#include "gif/gif.h"
#include "gif/lzw_search.h"
#include "gif/pool.h"
#include "gif/writer.h"

namespace {

using giftest::Bytes;

// Each pixel allows one symbol: the plain case of the encoder's rule.
struct Plain {
  const Bytes& px;
  std::size_t size() const { return px.size(); }
  template <class F>
  void first(std::size_t i, F add) const {
    add(px[i]);
  }
  template <class F>
  void extend(const gif::lzw::Trie& t, unsigned node, std::size_t i, F add) const {
    if (unsigned c = t.child(node, px[i])) add(c);
  }
  bool allows(std::size_t i, unsigned s) const { return s == px[i]; }
  int only(std::size_t i) const { return px[i]; }
};

Bytes noise(std::size_t n, unsigned symbols, unsigned seed) {
  Bytes px(n);
  for (auto& p : px) p = std::uint8_t(((seed = seed * 1103515245u + 12345u) >> 16) % symbols);
  return px;
}

// What a decoder makes of the codes, as one image of a stream.
Bytes decoded(const Bytes& codes, std::size_t n, int minCodeSize) {
  gif::Stream s;
  s.width = std::uint16_t(n / 100);
  s.height = 100;
  s.global = giftest::palette(256);
  gif::Image shape;
  shape.width = s.width;
  shape.height = s.height;
  Bytes file;
  gif::writer::header(file, s, "89a");
  gif::writer::image(file, shape, minCodeSize, codes);
  gif::writer::trailer(file);
  return std::get<gif::Image>(gif::decode(file).blocks.at(0)).pixels;
}

Bytes encoded(const Bytes& px, int size, gif::lzw::SearchOptions o) {
  return gif::lzw::SearchEncoder(Plain{px}, size, std::move(o)).run();
}

// Clears anywhere: at the start alone (a table frozen once full), inside a
// phrase, on neighbouring pixels, at the last pixel, on a regular beat, and
// where the search puts them; each with greedy and flexible parsing. The
// reader and the optimiser's own decoder of its codes agree.
TEST(GifLzwSearch, ClearsAnywhereDecodeToThePixels) {
  Bytes px = noise(6000, 256, 3);
  Bytes flat = noise(6000, 3, 5);
  px.insert(px.end(), flat.begin(), flat.end());
  const std::size_t n = px.size();
  std::vector<std::size_t> beat;
  for (std::size_t c = 0; c < n; c += 700) beat.push_back(c);
  const std::vector<std::vector<std::size_t>> cases = {
      {0}, {0, 1, 2, 6000, 6001, n - 1}, beat, gif::lzw::SearchEncoder(Plain{px}, 8, {}).clearPoints(64)};
  for (unsigned lookahead : {0u, 1u, 3u}) {
    SCOPED_TRACE("lookahead " + std::to_string(lookahead));
    const Bytes whenFull = encoded(px, 8, {gif::lzw::ClearPolicy::WhenFull, lookahead, {}});
    EXPECT_EQ(decoded(whenFull, n, 8), px);
    EXPECT_EQ(gif::lzw::decodeCodes(whenFull, 8, n), px);
    for (const auto& clears : cases) {
      SCOPED_TRACE(std::to_string(clears.size()) + " clears");
      const Bytes codes = encoded(px, 8, {gif::lzw::ClearPolicy::At, lookahead, clears});
      EXPECT_EQ(decoded(codes, n, 8), px);
      EXPECT_EQ(gif::lzw::decodeCodes(codes, 8, n), px);
    }
  }
}

// Pixels that each allow two symbols: the encoder picks one, and a phrase
// it picked may differ from the pixels' own symbols. The string the
// decoder defines as it reads a code (its first symbol again at its end)
// is the phrase the encoder picked before it: runs of two symbols that
// stand in for each other lead it there over and over.
struct Either {
  const Bytes& own;
  const Bytes& alt;
  std::size_t size() const { return own.size(); }
  template <class F>
  void first(std::size_t i, F add) const {
    add(own[i]);
    if (alt[i] != own[i]) add(alt[i]);
  }
  template <class F>
  void extend(const gif::lzw::Trie& t, unsigned node, std::size_t i, F add) const {
    if (unsigned c = t.child(node, own[i])) add(c);
    if (alt[i] != own[i])
      if (unsigned c = t.child(node, alt[i])) add(c);
  }
  bool allows(std::size_t i, unsigned s) const { return s == own[i] || s == alt[i]; }
  int only(std::size_t i) const { return own[i] == alt[i] ? own[i] : -1; }
};

TEST(GifLzwSearch, EachPixelDecodesToASymbolItAllows) {
  const Bytes own = noise(30000, 2, 7);
  Bytes alt = noise(30000, 5, 11);
  for (std::size_t i = 0; i < alt.size(); ++i) alt[i] = alt[i] < 2 ? std::uint8_t(1 - own[i]) : own[i];
  for (unsigned lookahead : {0u, 1u, 3u}) {
    SCOPED_TRACE("lookahead " + std::to_string(lookahead));
    const Bytes codes =
        gif::lzw::SearchEncoder(Either{own, alt}, 2, {gif::lzw::ClearPolicy::WhenFull, lookahead, {}}).run();
    const Bytes px = gif::lzw::decodeCodes(codes, 2, own.size());
    ASSERT_EQ(px.size(), own.size());
    std::size_t wrong = 0, asAlt = 0;
    for (std::size_t i = 0; i < px.size(); ++i) {
      wrong += px[i] != own[i] && px[i] != alt[i];
      asAlt += px[i] != own[i];
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_GT(asAlt, 0u);  // the choice was used
    EXPECT_EQ(decoded(codes, own.size() / 100 * 100, 2),
              Bytes(px.begin(), px.begin() + std::ptrdiff_t(own.size() / 100 * 100)));
  }
}

// Noise over 256 colours gains nothing from a large table: clearing long
// before it fills keeps the codes narrow. Where the picture changes
// character, a fresh table pays. A picture tiled with one small patch of
// noise is best with one table kept to the end, long after it fills. The
// search finds all three.
TEST(GifLzwSearch, ClearPointsBeatClearingWhenFullAndNeverClearing) {
  struct Case {
    const char* name;
    Bytes px;
  };
  Bytes mixed = noise(3000, 16, 9);
  for (int k = 0; k < 4; ++k) {
    Bytes part = noise(3000, k % 2 ? 200 : 4, unsigned(k));
    mixed.insert(mixed.end(), part.begin(), part.end());
  }
  Bytes patch = noise(32 * 32, 16, 5), tiled(256 * 256);
  for (std::size_t i = 0; i < tiled.size(); ++i) tiled[i] = patch[(i / 256 % 32) * 32 + i % 32];
  for (const auto& [name, px] :
       {Case{"noise", noise(12000, 256, 1)}, Case{"mixed", mixed}, Case{"tiled", tiled}}) {
    SCOPED_TRACE(name);
    std::vector<std::size_t> clears = gif::lzw::SearchEncoder(Plain{px}, 8, {}).clearPoints(32);
    ASSERT_FALSE(clears.empty());
    EXPECT_EQ(clears.front(), 0u);
    EXPECT_TRUE(std::is_sorted(clears.begin(), clears.end()));
    EXPECT_LT(clears.back(), px.size());
    std::size_t searched = encoded(px, 8, {gif::lzw::ClearPolicy::At, 0, clears}).size();
    std::size_t whenFull = encoded(px, 8, {gif::lzw::ClearPolicy::WhenFull, 0, {}}).size();
    std::size_t never = encoded(px, 8, {gif::lzw::ClearPolicy::At, 0, {0}}).size();
    EXPECT_LT(double(searched), 0.9 * double(whenFull)) << searched << " bytes against " << whenFull;
    EXPECT_LE(searched, never);
  }
}

// A limit on the bits changes nothing where the encoding fits, to the last
// bit, and gives no codes where it does not: the optimiser bounds a trial by
// the best found before and must still find the same best.
TEST(GifLzwSearch, ALimitOnTheBitsGivesTheSameCodesOrNone) {
  Bytes px = noise(20000, 40, 7);
  const std::vector<std::size_t> beat = {0, 5000, 12000};
  for (gif::lzw::ClearPolicy policy : {gif::lzw::ClearPolicy::WhenFull, gif::lzw::ClearPolicy::At}) {
    for (unsigned lookahead : {0u, 3u}) {
      SCOPED_TRACE(std::to_string(int(policy)) + " lookahead " + std::to_string(lookahead));
      const Bytes free = encoded(px, 6, {policy, lookahead, beat});
      // The last bit set lies in the end code: every code before it fits.
      std::size_t bits = 0;
      for (std::size_t b = free.size() * 8; b-- > 0;)
        if (free[b / 8] >> (b % 8) & 1) {
          bits = b + 1;
          break;
        }
      EXPECT_EQ(encoded(px, 6, {policy, lookahead, beat, free.size() * 8}), free);
      EXPECT_EQ(encoded(px, 6, {policy, lookahead, beat, bits}), free);
      EXPECT_TRUE(encoded(px, 6, {policy, lookahead, beat, bits / 2}).empty());
      EXPECT_TRUE(encoded(px, 6, {policy, lookahead, beat, 0}).empty());
    }
  }
}

// A pass that clears when full and one that keeps a full table frozen are
// one pass while the table never fills, and the encoder says whether it
// did. The clear search takes its first trial from a greedy pass that
// never filled, and gets the same points; one that filled records nothing.
TEST(GifLzwSearch, APassThatNeverFillsStandsForTheOthers) {
  struct Case {
    const char* name;
    Bytes px;
    bool fills;
  };
  for (const auto& [name, px, fills] :
       {Case{"small", noise(3000, 7, 2), false}, Case{"noise", noise(8000, 256, 4), true}}) {
    SCOPED_TRACE(name);
    const Plain rule{px};
    for (unsigned lookahead : {0u, 3u}) {
      gif::lzw::SearchEncoder whenFull(rule, 8, {gif::lzw::ClearPolicy::WhenFull, lookahead, {}});
      gif::lzw::SearchEncoder frozen(rule, 8, {gif::lzw::ClearPolicy::At, lookahead, {0}});
      gif::lzw::TrialWatch record;
      const Bytes a = whenFull.run(&record), b = frozen.run();
      EXPECT_EQ(whenFull.filled(), fills);
      EXPECT_EQ(frozen.filled(), fills);
      EXPECT_EQ(a == b, !fills);
      // Only a greedy pass records, and only where it never cleared.
      EXPECT_EQ(record.step != 0, !fills && !lookahead);
      for (std::size_t perLife : {4u, 32u})
        EXPECT_EQ(gif::lzw::SearchEncoder(rule, 8, {}).clearPoints(perLife, {}, &record),
                  gif::lzw::SearchEncoder(rule, 8, {}).clearPoints(perLife));
    }
  }
}

// Clears at given points, the stretches between them encoded side by side:
// the same codes to the bit, whatever order the stretches run in, with a
// stretch that ends before its table has grown its codes and one of no
// pixels at all, and the same limit on the bits.
TEST(GifLzwSearch, StretchesEncodedApartGiveTheSameCodes) {
  Bytes px = noise(12000, 200, 11);
  const Bytes flat = noise(12000, 5, 13);
  px.insert(px.end(), flat.begin(), flat.end());
  const std::size_t n = px.size();
  const std::vector<std::vector<std::size_t>> cases = {{0, 40, 40, 7000, 15000, n - 1},
                                                       gif::lzw::SearchEncoder(Plain{px}, 8, {}).clearPoints(16)};
  gif::Pool pool(4);
  const gif::lzw::Runner backwards = [](auto& jobs) {
    for (auto j = jobs.rbegin(); j != jobs.rend(); ++j) (*j)();
  };
  const gif::lzw::Runner threads = [&](auto& jobs) { pool.run(jobs); };
  for (unsigned lookahead : {0u, 3u})
    for (const auto& clears : cases) {
      SCOPED_TRACE("lookahead " + std::to_string(lookahead) + ", " + std::to_string(clears.size()) + " clears");
      const gif::lzw::SearchOptions o{gif::lzw::ClearPolicy::At, lookahead, clears};
      const Bytes whole = encoded(px, 8, o);
      for (const auto* run : {&backwards, &threads})
        EXPECT_EQ(gif::lzw::SearchEncoder(Plain{px}, 8, o).runApart(*run), whole);
      gif::lzw::SearchOptions tight = o;
      tight.maxBits = whole.size() * 8;
      EXPECT_EQ(gif::lzw::SearchEncoder(Plain{px}, 8, tight).runApart(threads), whole);
      tight.maxBits = whole.size() * 4;
      EXPECT_TRUE(gif::lzw::SearchEncoder(Plain{px}, 8, tight).runApart(threads).empty());
      // A stretch stops on what those finished before it wrote: at the
      // bound itself the codes come whole, a bit below it none, whichever
      // stretches finish first.
      const Plain rule{px};
      gif::lzw::SearchEncoder measured(rule, 8, o);
      measured.run();
      for (std::size_t bits : {measured.bits() - 1, measured.bits(), measured.bits() + 1}) {
        gif::lzw::SearchOptions near = o;
        near.maxBits = bits;
        const Bytes alone = encoded(px, 8, near);
        EXPECT_EQ(alone.empty(), bits < measured.bits());
        for (const auto* run : {&backwards, &threads})
          EXPECT_EQ(gif::lzw::SearchEncoder(Plain{px}, 8, near).runApart(*run), alone);
      }
    }
}

}  // namespace

// A thread's tables are handed from one encoding to the next: one left full
// of another frame's strings, at another code size, or by a run stopped at
// its bound, gives the same codes as a new table; a lease held while
// another is taken gets a table of its own.
TEST(GifLzwSearch, ABorrowedTableEncodesLikeANewOne) {
  const Bytes px = noise(20000, 16, 9), other = noise(20000, 256, 4);
  const Bytes fresh = encoded(px, 4, {});
  const gif::lzw::Trie* first = nullptr;
  {
    gif::lzw::TrieLease lease(8);
    first = &*lease;
    gif::lzw::SearchOptions stopped;
    stopped.maxBits = 5000;
    EXPECT_TRUE(gif::lzw::SearchEncoder(Plain{other}, *lease, stopped).run().empty());
  }
  {
    gif::lzw::TrieLease lease(8);
    EXPECT_EQ(&*lease, first);
    gif::lzw::SearchEncoder(Plain{other}, *lease, {}).run();
  }
  gif::lzw::TrieLease outer(4);
  EXPECT_EQ(&*outer, first);
  EXPECT_EQ(gif::lzw::SearchEncoder(Plain{px}, *outer, {}).run(), fresh);
  gif::lzw::TrieLease inner(4);
  EXPECT_NE(&*inner, &*outer);
  EXPECT_EQ(gif::lzw::SearchEncoder(Plain{px}, *inner, {}).run(), fresh);
}
