// The optimiser. It re-draws every frame against the screen a viewer holds
// before it: a frame is cut to the box of what changes (frames that clear or
// restore keep their box, since that box is what they clear), pixels that
// stay may be written as transparent or as their colour, whichever the LZW
// parse prefers, and tables hold only the colours in use, a shared one laid
// out so that frames of few colours get small code sizes. Lossy methods
// let a pixel take any colour of the table within a distance of the source's
// and count a pixel within that distance as unchanged. Each frame is encoded
// several ways (parses, clear placements, row orders) and the smallest kept.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>

#include "gif/canvas.h"
#include "gif/cells.h"
#include "gif/colour_map.h"
#include "gif/gif.h"
#include "gif/lzw.h"
#include "gif/lzw_search.h"
#include "gif/palette.h"
#include "gif/pool.h"
#include "gif/shared_trials.h"
#include "gif/writer.h"

namespace gif {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t key(const Rgba& c) { return cells::rgbKey(c.r, c.g, c.b); }

// Squared colour distance, weighted for the eye's greater sensitivity to green.
int distance(const Rgb& a, const Rgba& b) {
  int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return 2 * dr * dr + 4 * dg * dg + 3 * db * db;
}

struct Table {
  std::vector<Rgb> colours;  // the entry for transparency among them, black
  ColourMap<std::uint8_t> index;
  std::optional<std::uint8_t> transparent;
  void add(const Rgba& c) {
    if (index.emplace(key(c), std::uint8_t(colours.size())).second) colours.push_back({c.r, c.g, c.b});
  }
  void addTransparent() {
    transparent = std::uint8_t(colours.size());
    colours.push_back({});
  }
  ColourTable model() const {
    ColourTable t;
    t.colours = colours;
    std::size_t n = 2;
    while (n < t.colours.size()) n *= 2;
    t.colours.resize(n);
    return t;
  }
};

constexpr std::uint16_t kNotNear = 0xFFFF;
constexpr std::uint8_t kNotNearSmall = 0xFF;
// In a table of entries: the pixels of this entry differ, and each says
// its own (see Pixels::ownClose).
constexpr std::uint16_t kOwnClose = 0xFFFE;

// Lossy: for each entry of a frame's table, which of `near` holds the other
// entries close enough to the colour of the pixels drawn with it, kNotNear
// for none. A pixel's colour tells which, but for the pixels written as the
// entry for transparency: those may show any colour that stays.
using CloseOf = std::array<std::uint16_t, 256>;

// What each pixel of a frame's box may be written as.
// The ways of writing a frame share what does not change between them, and
// leave out what is not there: for a large frame each byte a pixel costs
// here is a megabyte or more.
struct Pixels {
  std::shared_ptr<const Bytes> a;                        // the colour
  std::shared_ptr<const Bytes> b;                        // the other symbol allowed; null where each is a's
  std::shared_ptr<const std::vector<std::uint8_t>> any;  // off the screen: anything goes; null for none
  // Lossy: the pixels' own entries, in this way's row order, to look up in
  // closeOf; a way that writes every pixel as b still has them there.
  std::shared_ptr<const Bytes> entry;
  std::shared_ptr<const CloseOf> closeOf;  // null for lossless
  // Only where an entry's is kOwnClose: which of `near` each pixel of it
  // has, kNotNear (kNotNearSmall) for none. A byte a pixel while `near` is
  // short, two beyond.
  std::shared_ptr<const std::vector<std::uint8_t>> ownCloseSmall;
  std::shared_ptr<const std::vector<std::uint16_t>> ownClose;
  std::size_t size() const { return a->size(); }
  std::size_t bytes() const {
    auto of = [](const auto& v) { return v ? v->size() * sizeof((*v)[0]) : 0; };
    return of(a) + of(b) + of(any) + of(ownCloseSmall) + of(ownClose);
  }
  // The same pixels written as `as` alone.
  Pixels only(std::shared_ptr<const Bytes> as) const {
    return {std::move(as), nullptr, any, entry ? entry : a, closeOf, ownCloseSmall, ownClose};
  }
};

// The symbols of one way of writing a frame, as the encoder reads them.
struct View {
  const std::uint8_t* a = nullptr;
  const std::uint8_t* b = nullptr;    // a where each is a's
  const std::uint8_t* any = nullptr;  // null for none
  const std::uint8_t* entry = nullptr;
  const std::uint16_t* closeOf = nullptr;
  const std::uint8_t* ownCloseSmall = nullptr;
  const std::uint16_t* ownClose = nullptr;
  std::size_t n = 0;
  explicit View(const Pixels& px)
      : a(px.a->data()),
        b(px.b ? px.b->data() : a),
        any(px.any ? px.any->data() : nullptr),
        entry(px.entry ? px.entry->data() : a),
        closeOf(px.closeOf ? px.closeOf->data() : nullptr),
        ownCloseSmall(px.ownCloseSmall ? px.ownCloseSmall->data() : nullptr),
        ownClose(px.ownClose ? px.ownClose->data() : nullptr),
        n(px.size()) {}
  std::size_t size() const { return n; }
  std::uint8_t other(std::size_t i) const { return b[i]; }
  bool anyAt(std::size_t i) const { return any && any[i]; }
  // Lossy views only.
  std::uint16_t closeAt(std::size_t i) const {
    const std::uint16_t c = closeOf[entry[i]];
    if (c != kOwnClose) return c;
    if (ownCloseSmall) return ownCloseSmall[i] == kNotNearSmall ? kNotNear : ownCloseSmall[i];
    return ownClose[i];
  }
};

// For each colour a frame shows, the entries of its table within the bound.
struct Close {
  std::vector<std::uint8_t> list;  // ascending
  // The same entries, a byte each: a walk asks of every child it looks at,
  // and a byte is read where a bit needs its word found and a mask made.
  std::array<bool, 256> has{};
};
using Near = std::vector<Close>;

struct ExactRule {
  View px;
  std::size_t size() const { return px.size(); }
  template <class F>
  void first(std::size_t i, F add) const {
    add(px.a[i]);
    if (px.other(i) != px.a[i]) add(px.other(i));
  }
  template <class F>
  void extend(const lzw::Trie& t, unsigned node, std::size_t i, F add) const {
    if (px.anyAt(i)) {
      for (unsigned c = t.firstChild(node); c; c = t.sibling(c)) add(c);
      return;
    }
    if (unsigned c = t.child(node, px.a[i])) add(c);
    if (px.other(i) != px.a[i])
      if (unsigned c = t.child(node, px.other(i))) add(c);
  }
  bool allows(std::size_t i, unsigned s) const { return px.anyAt(i) || s == px.a[i] || s == px.other(i); }
  int only(std::size_t i) const { return px.anyAt(i) || px.a[i] != px.other(i) ? -1 : px.a[i]; }
};

// The rules where each pixel allows its colour alone and none lies off the
// screen: most frames, and every way that writes each pixel as one symbol.
// A walk then reads one array, not three.
struct PlainRule {
  const std::uint8_t* a;
  std::size_t n;
  std::size_t size() const { return n; }
  template <class F>
  void first(std::size_t i, F add) const {
    add(a[i]);
  }
  template <class F>
  void extend(const lzw::Trie& t, unsigned node, std::size_t i, F add) const {
    if (unsigned c = t.child(node, a[i])) add(c);
  }
  bool allows(std::size_t i, unsigned s) const { return s == a[i]; }
  int only(std::size_t i) const { return a[i]; }
  const std::uint8_t* symbols() const { return a; }  // each pixel's one
};

// kPlain: each pixel's own symbols are its colour alone, and none lies off
// the screen (see PlainRule).
template <bool kPlain = false>
struct LossyRule {
  View px;
  const Near& near;
  LossyRule<true> plain() const { return {px, near}; }
  bool off(std::size_t i) const { return !kPlain && px.anyAt(i); }
  std::uint8_t other(std::size_t i) const { return kPlain ? px.a[i] : px.other(i); }
  using Exact = std::conditional_t<kPlain, PlainRule, ExactRule>;
  Exact exact() const {
    if constexpr (kPlain)
      return {px.a, px.n};
    else
      return {px};
  }
  std::size_t size() const { return px.size(); }
  template <class F>
  void first(std::size_t i, F add) const {
    exact().first(i, add);
  }
  // What extend() reads of a pixel, looked up once for all the strings a
  // walk extends there.
  struct Pixel {
    std::size_t i;
    const Close* close;  // null where the pixel allows only its own symbols
  };
  Pixel pixel(std::size_t i) const {
    const std::uint16_t near_ = px.closeAt(i);
    return {i, near_ == kNotNear || off(i) ? nullptr : &near[near_]};
  }
  template <class F>
  void extend(const lzw::Trie& t, unsigned node, std::size_t i, F add) const {
    extend(t, node, pixel(i), add);
  }
  template <class F>
  void extend(const lzw::Trie& t, unsigned node, const Pixel& at, F add) const {
    const std::size_t i = at.i;
    if (!at.close) {
      exact().extend(t, node, i, add);
      return;
    }
    // A string no longer than this has nothing to extend it: most of the
    // table's strings are such, and a close pixel's entries are many.
    if (!t.firstChild(node)) return;
    const Close& close = *at.close;
    // Whichever is fewer: the node's children, each checked against the
    // pixel's close entries, or those entries, each looked up.
    if (t.children(node) <= close.list.size()) {
      // Read once: each child added is a store the compiler cannot tell
      // from the pixels' bytes.
      const unsigned own = px.a[i], second = other(i);
      for (unsigned c = t.firstChild(node); c; c = t.sibling(c)) {
        const unsigned s = t.symbol(c);
        if (close.has[s] || s == own || s == second) add(c);
      }
      return;
    }
    for (std::uint8_t s : close.list) {
      if (s >= t.alphabet()) break;
      if (unsigned c = t.child(node, s)) add(c);
    }
    if (!close.has[px.a[i]])
      if (unsigned c = t.child(node, px.a[i])) add(c);
    if (other(i) != px.a[i] && !close.has[other(i)])
      if (unsigned c = t.child(node, other(i))) add(c);
  }
  bool allows(std::size_t i, unsigned s) const {
    if (off(i) || s == px.a[i] || s == other(i)) return true;
    const std::uint16_t n = px.closeAt(i);
    return n != kNotNear && near[n].has[s];
  }
  int only(std::size_t i) const { return px.closeAt(i) == kNotNear ? exact().only(i) : -1; }
};

// Calls f with rule, or with the plainer rule that reads the same where
// there is one (a lossy rule without close entries reads what an exact one does).
template <class Rule, class F>
decltype(auto) withPlainer(const Rule& rule, F f) {
  if (rule.px.b != rule.px.a || rule.px.any) return f(rule);
  if constexpr (requires { rule.near; })
    if (!rule.near.empty()) return f(rule.plain());
  return f(PlainRule{rule.px.a, rule.px.n});
}

struct Encoded {
  Bytes codes;
  int minCodeSize = 2;
  std::size_t bits = 0;  // before the end code, or by where it stopped
  // A greedy pass that never cleared: what the clear search's first trial
  // run, the same pass, would see.
  std::shared_ptr<const lzw::TrialWatch> trace;
  bool givenUp = false;  // not searched: the plan cannot be the smallest
};

// The rows of an image `width` pixels wide in the order an interlaced image
// stores them (`toStored`), or back.
template <class T>
std::vector<T> interlaced(const std::vector<T>& rows, std::size_t width, bool toStored) {
  if (!width || rows.empty()) return rows;
  Image shape;
  shape.interlaced = true;
  shape.height = std::uint16_t(rows.size() / width);
  std::vector<T> out(rows.size());
  for (std::size_t r = 0; r < shape.height; ++r) {
    const std::size_t d = displayRow(shape, r);
    std::copy_n(rows.begin() + std::ptrdiff_t((toStored ? d : r) * width), width,
                out.begin() + std::ptrdiff_t((toStored ? r : d) * width));
  }
  return out;
}

// The code size the symbols a frame's pixels may be written as need.
int codeSizeFor(const View& px) {
  const int a = lzw::minCodeSizeFor({px.a, px.n});
  return px.b == px.a ? a : std::max(a, lzw::minCodeSizeFor({px.b, px.n}));
}

// With `stretches`, an encoding with clears at given points is written
// a stretch between two of them on each thread.
template <class Rule>
Encoded encodeWith(const Rule& rule, lzw::SearchOptions o, bool traced = false,
                   const lzw::Runner& stretches = {}) {
  lzw::TrieLease lease(codeSizeFor(rule.px));
  lzw::Trie& trie = *lease;
  return withPlainer(rule, [&](const auto& r) {
    lzw::SearchEncoder enc(r, trie, std::move(o));
    Encoded e;
    auto trace = traced && !stretches ? std::make_shared<lzw::TrialWatch>() : nullptr;
    e.codes = stretches ? enc.runApart(stretches) : enc.run(trace.get());
    if (trace && trace->step) e.trace = std::move(trace);
    e.minCodeSize = trie.minCodeSize();
    e.bits = enc.bits();
    return e;
  });
}

// What a trial of these pixels reads besides its options. A lossy rule
// with no close entries at all reads what an exact one does.
enum class TrialKind : std::uint8_t { Encoding, Clears };
template <class Rule>
SharedTrials::Input trialInput(const Pixels& px, const Rule& rule, TrialKind kind, bool keepClose) {
  SharedTrials::Input in;
  in.add(px.a);
  in.add(px.b);
  in.add(px.any);
  in.addValue(kind);
  if constexpr (requires { rule.near; })
    if (!rule.near.empty()) {
      in.keep = keepClose;
      in.close = true;
      in.add(px.entry);
      in.add(px.closeOf);
      in.add(px.ownCloseSmall);
      in.add(px.ownClose);
      for (const Close& c : rule.near) {
        in.addValue(c.list.size());
        in.rest.insert(in.rest.end(), c.list.begin(), c.list.end());
      }
    }
  return in;
}

template <class Rule>
Encoded encodeShared(const Pixels& px, const Rule& rule, lzw::SearchOptions o, SharedTrials* shared,
                     bool keepClose, bool traced = false, const lzw::Runner& stretches = {}) {
  if (!shared) return encodeWith(rule, std::move(o), traced, stretches);
  SharedTrials::Input in = trialInput(px, rule, TrialKind::Encoding, keepClose);
  in.addValue(o.clear);
  in.addValue(o.lookahead);
  in.addValue(o.lookahead ? o.shorterBy : 0u);  // greedy parsing looks at no shorter match
  in.addValue(o.clears.size());
  for (std::size_t c : o.clears) in.addValue(c);
  if (auto r = shared->find(in, o.maxBits)) return {std::move(r->codes), r->minCodeSize, r->bits, nullptr};
  const std::size_t maxBits = o.maxBits;
  Encoded e = encodeWith(rule, std::move(o), traced, stretches);
  shared->keep(std::move(in), {e.codes, e.minCodeSize, e.bits, maxBits, {}});
  return e;
}

// Every way a frame is tried, each a job for the pool, in three rounds.
// First: pixels that stay written as the parse prefers, all as their
// colour, or all transparent, in both row orders (where the plan's `Effort`
// asks for both), each parsed greedily with a clear whenever the table
// fills. The best of each order goes on, the interlaced one where it comes
// within a tenth of the other (lossless, a fiftieth). Then flexible parsing
// with margins of 1 and 3 (a lossy frame's interlaced order, 1 alone) with
// clears where a search places them (greedy parsing there never won). The margins
// won most often on real pictures, but which one wins for a given frame is
// hard to foretell, and on some periodic pictures flexible parsing does far
// worse than greedy. Lossy frames once also tried flexible parsing with a
// clear whenever the table fills: it won a few bytes in ten thousand for
// an eighth of their time. Ties go to the earlier way, whatever ran first.
// Lossless frames planned ahead of their search, to be searched side by
// side: enough to keep the threads busy, few enough that their pixels stay
// a small part of the memory. Large frames go fewer at a time: those ahead
// hold no more bytes than the screen has pixels (or a megabyte), whatever
// the threads, and one larger than that goes alone.
constexpr std::size_t kFramesAhead = 16;
constexpr std::size_t kFramesAheadLeastBytes = std::size_t(1) << 20;

// Candidate clear points per table life: a finer grid gains a few bytes in
// a thousand and costs twice the time of all the other trials together.
// Lossy frames, whose parse the clear search fits less well, gain nothing
// from the last two of eight, which cost a twentieth of their time, and on
// a set of small animations and icons 11 bytes in 200,000 from the three
// before them, which cost another 4 % of the instructions; in their
// interlaced order, which seldom wins by its clears, nothing from any but
// one a life, for another thirtieth.
constexpr std::size_t kClearPointsPerLife = 8;
constexpr std::size_t kLossyClearPointsPerLife = 3;
constexpr std::size_t kLossyInterlacedClearPointsPerLife = 1;

// How much shorter than the longest match a lossy frame's flexible parsing
// tries: half the lossless reach costs 0.2 % more bytes for a tenth less time.
// A lossy pixel's choices make each match cost many. The plan that tries
// one row order alone (see `Effort`) keeps the lossless reach: on the set of
// small animations and icons it gains there 105 bytes in 200,000 for 0.5 %
// more instructions.
constexpr unsigned kLossyShorterBy = 4;

// What a frame's search tries beyond its ways, as its plan sets it.
struct Effort {
  bool lossy = false;
  bool bothOrders = true;  // the interlaced row order too
  unsigned shorterBy = lzw::SearchOptions{}.shorterBy;
};

// Frames of fewer pixels than this (128 × 128) search their ways on one
// thread: on a set of small animations and icons that took a tenth less
// CPU at fifteen threads.
constexpr std::size_t kSerialFramePixels = 16384;

// An encoding's stretches per thread at work, at the least, for them to go
// side by side under a budget that may cut it short (see search()).
constexpr std::size_t kStretchesPerThreadApart = 8;

// The smallest size found so far, as threads find them.
void lowerTo(std::atomic<std::size_t>& smallest, std::size_t size) {
  std::size_t was = smallest.load();
  while (size < was && !smallest.compare_exchange_weak(was, size)) {
  }
}

template <class Make>
Encoded search(Pixels px, std::size_t width, std::size_t height, const Make& make, const Effort& effort,
               Pool& pool, const std::function<std::size_t()>& budgetBytes, bool& interlace, SharedTrials* shared,
               bool keepClose) {
  const bool lossy = effort.lossy;
  std::vector<Pixels> ways[2];
  if (!px.b) {
    ways[0].push_back(std::move(px));
  } else {
    Pixels opaque = px.only(px.a);
    Pixels clear = px.only(px.b);
    ways[0].push_back(std::move(px));
    ways[0].push_back(std::move(opaque));  // all as their colour
    ways[0].push_back(std::move(clear));   // all transparent
  }
  const Pixels& given = ways[0][0];
  const int orders = height > 2 && effort.bothOrders ? 2 : 1;
  if (orders == 2) {
    auto stored = [&](const auto& rows) {
      using Rows = std::remove_cvref_t<decltype(*rows)>;
      return rows ? std::make_shared<const Rows>(interlaced(*rows, width, true)) : nullptr;
    };
    auto a = stored(given.a), b = stored(given.b), any = stored(given.any);
    // The close entries follow the pixels' own entries: only those that
    // each pixel holds itself need another order.
    const Pixels storedWay{a, b, any, nullptr, given.closeOf, stored(given.ownCloseSmall), stored(given.ownClose)};
    ways[1].push_back(storedWay);
    if (b) {
      ways[1].push_back(storedWay.only(a));
      ways[1].push_back(storedWay.only(b));
    }
  }

  std::vector<Encoded> first[2];
  std::vector<std::size_t> clears[2];
  // A small frame's ways run one after the other on the thread at hand:
  // handing them round cost more than they did, and each then meets the
  // bounds of those before it.
  const bool serial = pool.threads() == 1 || std::size_t(width) * height < kSerialFramePixels;
  auto run = [&](std::vector<std::function<void()>>& jobs) {
    if (!serial) return pool.run(jobs);
    for (auto& job : jobs) job();
  };
  lzw::Runner trials;
  if (!serial) trials = [&pool](auto& jobs) { pool.run(jobs); };
  auto placeClears = [&](int o, const Pixels& px, const auto& rule, const lzw::TrialWatch* firstRun) {
    // Pixels with no close entries are searched as lossless ones, and
    // share their trials.
    std::size_t pointsPerLife = kClearPointsPerLife;
    if constexpr (requires { rule.near; })
      if (!rule.near.empty())
        pointsPerLife = o == 1 ? kLossyInterlacedClearPointsPerLife : kLossyClearPointsPerLife;
    std::optional<SharedTrials::Input> in;
    if (shared) {
      in = trialInput(px, rule, TrialKind::Clears, keepClose);
      in->addValue(pointsPerLife);
      if (auto r = shared->find(*in, SIZE_MAX)) {
        clears[o] = std::move(r->points);
        return;
      }
    }
    lzw::TrieLease trie(codeSizeFor(rule.px));
    clears[o] = withPlainer(rule, [&](const auto& r) {
      return lzw::SearchEncoder(r, *trie, {}).clearPoints(pointsPerLife, trials, firstRun);
    });
    if (in) shared->keep(std::move(*in), {{}, 2, 0, SIZE_MAX, clears[o]});
  };
  std::vector<std::function<void()>> jobs;
  // With one way to write the pixels, the rows in their own order go on
  // whatever the first round finds: their clears are placed beside it, and
  // first, as that search is the longest job of the round; on one thread
  // after their first pass instead, whose run the search then skips.
  const bool placedEarly = ways[0].size() == 1;
  const bool afterFirst = placedEarly && serial;
  if (placedEarly && !afterFirst) jobs.push_back([&] { placeClears(0, ways[0][0], make(ways[0][0]), nullptr); });
  // Only the smallest way of each order goes on: one that grows past a way
  // found before, whichever thread found it, stops there and gives no codes.
  // The interlaced order goes on only where it comes within `reach` of the
  // other: past that of a size the other found, it stops as well.
  std::atomic<std::size_t> smallest[2] = {SIZE_MAX, SIZE_MAX};
  auto reach = [lossy](std::size_t normal) { return normal + (lossy ? normal / 10 : normal / 50); };
  auto firstPass = [&](int o, std::size_t v) {
    std::size_t known = smallest[o].load();
    if (const std::size_t other = smallest[0].load(); o == 1 && other != SIZE_MAX)
      known = std::min(known, reach(other));
    const std::size_t maxBits = known == SIZE_MAX ? SIZE_MAX : 8 * known;
    first[o][v] = encodeShared(ways[o][v], make(ways[o][v]), {lzw::ClearPolicy::WhenFull, 0, {}, maxBits}, shared,
                               keepClose, true);
    if (const std::size_t size = first[o][v].codes.size()) lowerTo(smallest[o], size);
    if (afterFirst && o == 0) placeClears(0, ways[0][0], make(ways[0][0]), first[0][0].trace.get());
  };
  // Each order's smallest way; every way of the interlaced one may have
  // stopped (first[o].size() then).
  auto smallestWay = [&](int o) {
    std::size_t at = 0;
    while (at < first[o].size() && first[o][at].codes.empty()) ++at;
    for (std::size_t v = at + 1; v < first[o].size(); ++v)
      if (!first[o][v].codes.empty() && first[o][v].codes.size() < first[o][at].codes.size()) at = v;
    return at;
  };
  // A lossy frame's interlaced order tries only the way the other order
  // found smallest: on a set of small animations and icons the others won
  // about a byte in ten thousand there, for a hundredth of the time.
  const bool followsPick = lossy && orders == 2 && ways[0].size() > 1;
  for (int o = 0; o < orders; ++o) {
    first[o].resize(ways[o].size());
    for (std::size_t v = 0; v < ways[o].size() && !(followsPick && o == 1); ++v)
      jobs.push_back([&, o, v] { firstPass(o, v); });
  }
  run(jobs);
  if (followsPick) {
    jobs = {[&, v = smallestWay(0)] { firstPass(1, v); }};
    run(jobs);
  }
  const std::size_t pick[2] = {smallestWay(0), orders == 2 ? smallestWay(1) : 0};
  const std::size_t normal = first[0][pick[0]].codes.size();
  // Lossless, the interlaced order seldom wins from further back (see
  // `reach`), and the search over both costs half as much again.
  const int kept =
      orders == 2 && pick[1] < first[1].size() && first[1][pick[1]].codes.size() < reach(normal) ? 2 : 1;
  // What goes no further is let go before the longest round: the other
  // ways' codes, and an order left behind with its pixels, up to four
  // bytes a pixel of a large frame.
  for (int o = 0; o < orders; ++o)
    for (std::size_t v = 0; v < ways[o].size(); ++v)
      if (o >= kept || v != pick[o]) {
        ways[o][v] = Pixels{};
        if (v < first[o].size()) first[o][v] = Encoded{};
      }

  using Rule = decltype(make(given));
  std::vector<Rule> rules;
  for (int o = 0; o < kept; ++o) rules.push_back(make(ways[o][pick[o]]));
  // Per order: the first pass and the two with clears.
  std::vector<Encoded> tried[2];
  for (int o = 0; o < kept; ++o) tried[o].resize(3);
  // What the first round found bounds the rest, and so does each encoding
  // as it is found: one that grows past it cannot be chosen, whichever
  // thread runs what first, and stops there.
  // The budget is asked for now, not before the first round: it only falls
  // as other plans finish.
  const std::size_t budget = budgetBytes();
  std::size_t bound = SIZE_MAX;
  for (int o = 0; o < kept; ++o) bound = std::min(bound, first[o][pick[o]].codes.size());
  // Under a budget smaller than that, an encoding is mostly cut short. Its
  // stretches still go side by side where they are many against the
  // threads, each stopping once those finished leave it nothing (see
  // runApart): the stretches under way beside the one that passes the
  // budget are then a small part of the encoding. Where they are few, they
  // go one after the other, so that it stops where it passes it; against
  // its own first round it seldom is, and they go side by side.
  const bool cutShort = budget < bound;
  auto stretchesFor = [&](int o) {
    return cutShort && clears[o].size() < kStretchesPerThreadApart * std::size_t(pool.threads()) ? lzw::Runner{}
                                                                                                 : trials;
  };
  bound = std::min(bound, budget);
  std::atomic<std::size_t> smallestSoFar{bound};
  auto maxBits = [&] { return smallestSoFar.load() * 8; };
  auto found = [&](const Encoded& e) {
    if (const std::size_t size = e.codes.size()) lowerTo(smallestSoFar, size);
  };
  const unsigned shorterBy = effort.shorterBy;
  static constexpr unsigned kLookahead[] = {1, 3};
  // A lossy frame's interlaced order tries the first margin alone: the
  // second won there 179 bytes in 200,000 on the set of small animations
  // and icons, for 7 % of the instructions.
  auto margins = [lossy](int o) { return lossy && o == 1 ? 1 : 2; };
  jobs.clear();
  // Where the own order's clears are placed, the interlaced order's are
  // the longest chain of the round: it goes first, so that a pool kept busy
  // by another plan takes it before the own order's encodings.
  for (int i = 0; i < kept; ++i) {
    const int o = placedEarly ? kept - 1 - i : i;
    // Each order's encodings with clears start as soon as its clears are placed.
    jobs.push_back([&, o] {
      if (o > 0 || !placedEarly) placeClears(o, ways[o][pick[o]], rules[o], first[o][pick[o]].trace.get());
      std::vector<std::function<void()>> after;
      const lzw::Runner stretches = stretchesFor(o);
      for (int k = 0; k < margins(o); ++k)
        after.push_back([&, o, k] {
          tried[o][1 + k] = encodeShared(ways[o][pick[o]], rules[o],
                                         {lzw::ClearPolicy::At, kLookahead[k], clears[o], maxBits(), shorterBy},
                                         shared, keepClose, false, stretches);
          found(tried[o][1 + k]);
        });
      run(after);
    });
  }
  run(jobs);

  Encoded best[2];
  for (int o = 0; o < kept; ++o) {
    tried[o][0] = std::move(first[o][pick[o]]);
    std::size_t at = 0;
    for (std::size_t k = 1; k < tried[o].size(); ++k)
      if (!tried[o][k].codes.empty() && tried[o][k].codes.size() < tried[o][at].codes.size()) at = k;
    best[o] = std::move(tried[o][at]);
  }
  interlace = kept == 2 && best[1].codes.size() < best[0].codes.size();
  return std::move(best[interlace ? 1 : 0]);
}

// Weighted squared distances (see `distance`): about 8 and 16 levels in
// green. Set on the benchmark so that each method is smaller than its
// gifsicle rival at a higher PSNR.
constexpr int kBound2 = 500, kBound1 = 2000;

// The parts of a file written around the codes, in bytes.
constexpr std::size_t kTrailerBytes = 1, kControlBytes = 8, kDescriptorBytes = 10;

// The work a plan does over the whole screen before its search (drawing the
// source, what each frame draws with, what each pixel may be written as) ran
// on one thread while the others waited: on a large picture it goes a band
// of rows to each job. Bands of fewer pixels than these cost more to hand
// over than they take.
constexpr std::size_t kBandLeastPixels = std::size_t(1) << 16;
constexpr std::size_t kBandsPerThread = 2;

// How many bands `rows` rows of `width` pixels are split into: 1 where one
// thread does them.
std::size_t bandsFor(const Pool& pool, std::size_t rows, std::size_t width) {
  if (pool.threads() == 1) return 1;
  const std::size_t most = kBandsPerThread * std::size_t(pool.threads());
  return std::clamp<std::size_t>(std::min(rows, rows * width / kBandLeastPixels), 1, most);
}

// f(band, firstRow, endRow) for each band of rows 0 .. rows-1, side by side.
// What one thread does stays out of line of these: the optimiser's hot
// functions sit at the compiler's inlining budget, and the bands' code
// beside them had them run more instructions.
template <class F>
void inBands(Pool& pool, std::size_t bands, std::size_t rows, F f) {
  if (bands <= 1) return f(std::size_t(0), std::size_t(0), rows);
  std::vector<std::function<void()>> jobs;
  for (std::size_t k = 0; k < bands; ++k)
    jobs.push_back([&f, k, bands, rows] { f(k, rows * k / bands, rows * (k + 1) / bands); });
  pool.run(jobs);
}

// Whether the source's next frame shows a pixel opaque, from this frame's
// disposal and the next image alone: no second screen is kept for it.
template <class Cell>
class NextView {
 public:
  NextView(const Stream& s, const Image& current, const Image& next, const std::vector<Cell>& screen,
           const canvas::BasicPatch<Cell>& saved)
      : s_(s),
        next_(next),
        screen_(screen),
        saved_(saved),
        area_(canvas::onScreen(s, current)),
        nextArea_(canvas::onScreen(s, next)),
        disposal_(current.control ? current.control->disposal : 0) {
    // An image cut short holds its rows as stored: which one is each row.
    if (!next.complete()) {
      storedRow_.assign(next.height, SIZE_MAX);
      for (std::size_t r = 0; next.width && r * next.width < next.pixels.size(); ++r)
        storedRow_[displayRow(next, r)] = r;
    }
  }

  bool opaque(std::size_t x, std::size_t y) const {
    if (draws(x, y)) return true;
    const bool disposed = (disposal_ == 2 || disposal_ == 3) && inside(area_, x, y);
    if (!disposed) return cells::Cells<Cell>::opaque(screen_[y * s_.width + x]);
    return disposal_ == 3 && cells::Cells<Cell>::opaque(saved_.at(x, y));
  }

 private:
  static bool inside(const canvas::Rect& r, std::size_t x, std::size_t y) {
    return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
  }
  bool draws(std::size_t x, std::size_t y) const {
    if (!inside(nextArea_, x, y)) return false;
    const std::size_t col = x - next_.left, row = y - next_.top;
    std::size_t stored = row;
    if (!storedRow_.empty() && (stored = storedRow_[row]) == SIZE_MAX) return false;
    const std::size_t i = stored * next_.width + col;
    if (i >= next_.pixels.size()) return false;
    return !(next_.control && next_.control->transparent == next_.pixels[i]);
  }

  const Stream& s_;
  const Image& next_;
  const std::vector<Cell>& screen_;
  const canvas::BasicPatch<Cell>& saved_;
  canvas::Rect area_, nextArea_;
  unsigned disposal_;
  std::vector<std::size_t> storedRow_;
};

// The frames done over all the plans under way, reported as they rise.
class Progress {
 public:
  explicit Progress(const std::function<void(double)>& report) : report_(report) {}
  void expect(std::size_t frames) { total_ += frames; }
  void frameDone() {
    std::lock_guard lock(mutex_);
    if (report_ && total_) report_(double(++done_) / double(total_));
  }

 private:
  const std::function<void(double)>& report_;
  std::mutex mutex_;
  std::size_t done_ = 0, total_ = 0;
};

// The global table as the plans of one run choose it. It is the same for
// every method, so the first plan to need it chooses it for all, and the
// rest wait for it rather than walk the source again.
struct GlobalChoice {
  std::once_flag once;
  std::optional<Table> table;  // without an entry for transparency alone
  bool slotEntry = false;      // that entry is needed
  bool clearFirst = false, slotDoubles = false;
};

// Cell: what its screens hold for a pixel (see cells.h).
template <class Cell>
class Planner {
  using Screen = std::vector<Cell>;
  using Patch = canvas::BasicPatch<Cell>;

 public:
  // slot: whether a global table gets an entry for transparency when the
  // source never was transparent and that entry would double the table.
  // smallest + marginBytes: a plan that grows past it is given up, as
  // another one is smaller; it is the same as without a limit where it is
  // not given up. `smallest` may fall while the plan runs (other plans
  // finish beside it), never rise.
  Planner(const Stream& s, const cells::ColourList& colours, GlobalChoice& choice, int method, bool slot,
          const std::atomic<std::size_t>& smallest, std::size_t marginBytes, Pool& pool, Progress* progress,
          SharedTrials* shared)
      : choice_(choice),
        src_(s),
        cells_(colours),
        progress_(progress),
        slot_(slot),
        smallest_(smallest),
        margin_(marginBytes),
        pool_(pool),
        shared_(shared) {
    bound_ = method >= 3 ? 0 : method == 2 ? kBound2 : kBound1;
    for (const Block& b : s.blocks)
      if (const Image* im = std::get_if<Image>(&b)) {
        if (!images_++) firstImage_ = im;
      }
  }

  std::optional<Bytes> run() {
    const std::size_t w = src_.width, h = src_.height;
    if (!w || !h || !images_) return std::nullopt;
    std::size_t drawn = 0;
    for (const Block& b : src_.blocks)
      if (const Image* im = std::get_if<Image>(&b)) drawn += std::size_t(im->width) * im->height;
    if (w * h > 16 * drawn + (1u << 20)) return std::nullopt;  // a screen far larger than its pictures
    std::call_once(choice_.once, [&] {
      chooseGlobal();
      choice_.table = global_;
      choice_.slotEntry = slotEntry_;
      choice_.clearFirst = clearFirst_;
      choice_.slotDoubles = slotDoubles_;
    });
    global_ = choice_.table;
    clearFirst_ = choice_.clearFirst;
    slotDoubles_ = choice_.slotDoubles;
    if (global_ && choice_.slotEntry && (slot_ || !slotDoubles_)) global_->colours.push_back({});

    Stream out;
    out.version = src_.version;
    out.width = src_.width;
    out.height = src_.height;
    out.colourResolution = src_.colourResolution;
    out.background = src_.background;
    out.aspect = src_.aspect;
    out.background = 0;
    if (global_) {
      out.global = global_->model();
      if (auto bg = backgroundColour()) {
        if (const auto* at = global_->index.find(key(Rgba{bg->r, bg->g, bg->b, 255}))) out.background = *at;
      } else if (src_.background < out.global->colours.size()) {
        out.background = src_.background;
      }
    }
    Bytes bytes;
    writer::header(bytes, out, out.version);
    std::vector<const Image*> images;
    for (const Block& b : src_.blocks)
      if (const Image* im = std::get_if<Image>(&b)) images.push_back(im);
    // What the images not yet written add at the least besides their codes,
    // and the trailer: a plan that cannot end within its limit is given up
    // as soon as that is known, not only once it has written past it. Its
    // bytes where it ends are the same. On a set of small animations and
    // icons the stricter plans of a lossy run then took 0.3 % fewer
    // instructions.
    std::size_t unwritten = kTrailerBytes;
    for (const Image* im : images) unwritten += leastImageBytes(*im);
    // The bytes left for the codes of the frame being searched, with the
    // lengths of the sub-blocks they are written in.
    const std::function<std::size_t()> left = [&] {
      const std::size_t limit = limitBytes(), used = bytes.size() + unwritten;
      return limit > used ? codesWithin(limit - used) : 0;
    };
    auto over = [&] {
      const std::size_t limit = limitBytes();
      return bytes.size() > limit || unwritten > limit - bytes.size();
    };
    SourceWalk source(src_, cells_, pool_);
    std::size_t at = 0;
    Screen ours(w * h);
    Patch oursSaved;
    std::optional<Image> prevOurs;
    const Image* prevSource = nullptr;
    struct Pending {
      const Extension* extension = nullptr;
      std::unique_ptr<Prepared> frame;
    };
    std::vector<Pending> pending;
    std::size_t inFlight = 0, inFlightBytes = 0;
    const std::size_t aheadBytes = std::max(w * h, kFramesAheadLeastBytes);
    // Frames searched side by side leave less to those after them: each
    // one found adds at least its codes to the bytes. A frame that finds
    // nothing left is not searched: the plan is given up.
    auto flush = [&] {
      std::atomic<std::size_t> found{0};
      const std::function<std::size_t()> leftNow = [&] {
        const std::size_t limit = limitBytes(), used = bytes.size() + unwritten, f = found.load();
        return limit > used && limit - used > f ? codesWithin(limit - used - f) : 0;
      };
      std::vector<std::function<void()>> jobs;
      for (Pending& p : pending)
        if (p.frame)
          jobs.push_back([&, f = p.frame.get()] {
            searchFrame(*f, leftNow);
            found += f->encoded.codes.size();
          });
      pool_.run(jobs);
      for (Pending& p : pending)
        if (p.frame && p.frame->encoded.givenUp) return false;
      for (Pending& p : pending) {
        if (p.extension) {
          writer::extension(bytes, *p.extension);
          continue;
        }
        Frame done = finish(*p.frame);
        writer::image(bytes, done.image, done.minCodeSize, done.codes);
        unwritten -= p.frame->least;
        if (progress_) progress_->frameDone();
      }
      pending.clear();
      inFlight = 0;
      inFlightBytes = 0;
      return true;
    };
    for (const Block& b : src_.blocks) {
      if (const auto* e = std::get_if<Extension>(&b)) {
        if (pending.empty())
          writer::extension(bytes, *e);
        else
          pending.push_back({e, nullptr});
        continue;
      }
      const Image& im = *source.next();
      const Image* following = ++at < images.size() ? images[at] : nullptr;
      // What may differ between our screen and the source's: this image's
      // area and what either side's frame before it disposed of.
      std::vector<canvas::Rect> region{canvas::onScreen(src_, im)};
      if (prevSource && disposalOf(*prevSource) >= 2 && disposalOf(*prevSource) <= 3)
        region.push_back(canvas::onScreen(src_, *prevSource));
      if (prevOurs) {
        if (disposalOf(*prevOurs) >= 2 && disposalOf(*prevOurs) <= 3)
          region.push_back(canvas::onScreen(out, *prevOurs));
        dispose(ours, oursSaved, *prevOurs, out);
      }
      std::optional<NextView<Cell>> next;
      if (following) next.emplace(src_, im, *following, source.screen, source.saved);
      std::unique_ptr<Prepared> frame = plan(im, ours, source.screen, next ? &*next : nullptr, region);
      if (!frame) return std::nullopt;
      frame->least = leastImageBytes(im);
      Image& planned = frame->frame.image;
      if (disposalOf(planned) == 3) oursSaved.save(ours, w, canvas::onScreen(out, planned));
      prevOurs = Image{};
      prevOurs->left = planned.left;
      prevOurs->top = planned.top;
      prevOurs->width = planned.width;
      prevOurs->height = planned.height;
      prevOurs->control = planned.control;
      prevSource = &im;
      // Once the last image is planned the screens have served: the search
      // of a picture of one large frame runs without them.
      auto lastPlanned = [&] {
        ours = Screen{};
        oursSaved = Patch{};
        source.screen = Screen{};
        source.saved = Patch{};
      };
      if (bound_) {
        // What a lossy frame draws is known once it is encoded.
        if (!following) lastPlanned();
        searchFrame(*frame, left);
        if (frame->encoded.givenUp) return std::nullopt;
        Frame done = finish(*frame);
        writer::image(bytes, done.image, done.minCodeSize, done.codes);
        unwritten -= frame->least;
        if (following) canvas::drawCells(out, done.image, cells_.of(tableOf(out, done.image)), ours);
        if (progress_) progress_->frameDone();
        if (over()) return std::nullopt;
        continue;
      }
      // Losslessly a frame leaves our screen as the source's over its box,
      // whichever way it is written: the next frames are planned at once,
      // and a few at a time searched side by side.
      const canvas::Rect box = canvas::onScreen(out, planned);
      for (std::size_t y = box.y0; y < box.y1; ++y)
        std::copy_n(source.screen.begin() + std::ptrdiff_t(y * w + box.x0), box.x1 - box.x0,
                    ours.begin() + std::ptrdiff_t(y * w + box.x0));
      inFlightBytes += frame->px.bytes();
      pending.push_back({nullptr, std::move(frame)});
      if (!following) lastPlanned();
      if ((++inFlight >= kFramesAhead || inFlightBytes >= aheadBytes) && !flush()) return std::nullopt;
      if (over()) return std::nullopt;
    }
    if (!flush()) return std::nullopt;
    writer::trailer(bytes);
    unwritten -= kTrailerBytes;
    if (over()) return std::nullopt;
    return bytes;
  }

 private:
  struct Frame {
    Image image;
    int minCodeSize = 2;
    Bytes codes;
  };

  // A frame planned up to its search: its box, table and what each pixel
  // may be written as.
  struct Prepared {
    Frame frame;
    Pixels px;
    Near near;
    std::optional<std::uint8_t> trans;
    bool forceTransparent = false;
    bool mayShowTransparent = true;  // some pixel may be written as trans
    Encoded encoded;
    std::size_t least = 0;  // its leastImageBytes()
  };

  // What an image of the source is written in at the least besides its
  // codes: its control (which every frame planned from it keeps), its
  // descriptor, code size and last sub-block, and the length of its
  // first sub-block, as its codes are never empty.
  static std::size_t leastImageBytes(const Image& im) {
    return (im.control ? kControlBytes : 0) + kDescriptorBytes + 2 + 1;
  }
  // The most codes that fit in `bytes` less one with the lengths of their
  // sub-blocks: one length is counted among the least of every image.
  static std::size_t codesWithin(std::size_t bytes) {
    const std::size_t room = bytes + 1;
    return room - (room + 255) / 256;
  }

  // The source as a viewer shows it, one image at a time.
  struct SourceWalk {
    const Stream& s;
    const cells::Cells<Cell>& cells;
    Screen screen;
    Patch saved;
    Patch* before = nullptr;  // when set, gets the image's area of the screen it is drawn on
    const Image* last = nullptr;
    std::size_t block = 0;
    Pool& pool;
    SourceWalk(const Stream& st, const cells::Cells<Cell>& c, Pool& p)
        : s(st), cells(c), screen(std::size_t(st.width) * st.height), pool(p) {}
    const Image* next() {
      while (block < s.blocks.size() && !std::holds_alternative<Image>(s.blocks[block])) ++block;
      if (block == s.blocks.size()) return nullptr;
      const Image* im = &std::get<Image>(s.blocks[block++]);
      if (last) dispose(screen, saved, *last, s);
      if (im->control && im->control->disposal == 3) saved.save(screen, s.width, canvas::onScreen(s, *im));
      if (before) before->save(screen, s.width, canvas::onScreen(s, *im));
      if (pool.threads() > 1)
        drawInBands(*im);
      else
        canvas::drawCells(s, *im, cells.of(tableOf(s, *im)), screen);
      return last = im;
    }
    [[gnu::noinline]] void drawInBands(const Image& im) {
      const auto cell = cells.of(tableOf(s, im));
      const std::size_t rows = canvas::storedRows(im);
      inBands(pool, bandsFor(pool, rows, im.width), rows, [&](std::size_t, std::size_t first, std::size_t end) {
        canvas::drawCells(s, im, cell, screen, first, end);
      });
    }
  };

  static unsigned disposalOf(const Image& im) { return im.control ? im.control->disposal : 0; }

  static const ColourTable* tableOf(const Stream& s, const Image& im) {
    return im.local ? &*im.local : s.global ? &*s.global : nullptr;
  }

  static bool opaque(Cell c) { return cells::Cells<Cell>::opaque(c); }

  static void dispose(Screen& screen, const Patch& saved, const Image& im, const Stream& s) {
    unsigned d = disposalOf(im);
    if (d == 2) canvas::clear(screen, s.width, canvas::onScreen(s, im));
    if (d == 3) saved.restore(screen, s.width);
  }

  bool mayUseTransparency(const Image& im) const {
    if (&im == firstImage_) return clearFirst_;
    return src_.version != "87a" || im.control.has_value();
  }

  // Viewers that fill the screen with the background colour take it as
  // transparent when the first image is: so that flag stays as it was, set
  // even where the first frame, cut down, draws nothing transparent.
  bool firstTransparent() const {
    return firstImage_ && firstImage_->control && firstImage_->control->transparent;
  }

  // The background colour as those viewers show it where nothing is drawn.
  std::optional<Rgb> backgroundColour() const {
    if (firstTransparent() || !src_.global || src_.background >= src_.global->colours.size()) return std::nullopt;
    return src_.global->colours[src_.background];
  }

  // One global table of every colour ever shown, when they fit; otherwise
  // each frame gets a table of its own (global_ stays empty). A frame's transparent index is an
  // entry it does not draw with, so transparency needs no entry of its own
  // unless some frame draws with every entry of a full table.
  bool chooseGlobal() {
    Table all;
    bool overflow = false, seeThrough = false;
    // Only the image's area changes, but for what the one before it
    // disposed of: each frame looks at those alone.
    const Image* last = nullptr;
    // Gone before usage() walks the source again: a screen each is the most
    // either holds.
    std::optional<SourceWalk> walk(std::in_place, src_, cells_, pool_);
    // With a byte a cell, a cell met once has said all it adds; and what
    // each frame draws with is told by its cells, found on this walk: the
    // source is walked once, not twice.
    palette::Set seen;
    constexpr bool kByteCells = std::is_same_v<Cell, std::uint8_t>;
    Patch drawnOver;
    std::vector<CellUsage> cellUsage;
    if constexpr (kByteCells) walk->before = &drawnOver;
    while (const Image* drawn = walk->next()) {
      const Image& im = *drawn;
      const Screen& screen = walk->screen;
      std::vector<canvas::Rect> areas{canvas::onScreen(src_, im)};
      if (!last)
        areas = {canvas::Rect{0, 0, src_.width, src_.height}};
      else if (disposalOf(*last) == 2 || disposalOf(*last) == 3)
        areas.push_back(canvas::onScreen(src_, *last));
      last = &im;
      // A cell like the one before it adds nothing: screens are mostly
      // runs of one.
      std::optional<Cell> before;
      for (const canvas::Rect& r : areas) {
        for (std::size_t y = r.y0; y < r.y1; ++y)
          for (std::size_t x = r.x0; x < r.x1; ++x) {
            const Cell cell = screen[y * src_.width + x];
            if (cell == before) continue;
            before = cell;
            if constexpr (std::is_same_v<Cell, std::uint8_t>) {
              if (seen[cell]) continue;
              seen.set(cell);
            }
            const Rgba& c = cells_.rgba(cell);
            seeThrough |= !c.a;
            if (!c.a || overflow) continue;
            all.add(c);
            if (all.colours.size() > 256) overflow = true;
          }
      }
      if constexpr (kByteCells) cellUsage.push_back(cellUsageOf(im, screen, drawnOver));
    }
    walk.reset();
    drawnOver = Patch{};
    // Without a global table the screen shows through where nothing is
    // drawn; with the one we write it would show its background colour,
    // unless the first image is transparent. GIF87a has no way to say so:
    // it keeps to tables of each image's own.
    clearFirst_ = firstTransparent() || (!src_.global && seeThrough && src_.version != "87a");
    if (!src_.global && seeThrough && !clearFirst_) return true;  // local tables then
    // Where the screen shows through, those viewers show the background
    // colour: it keeps a place in the table.
    if (auto bg = backgroundColour(); bg && seeThrough && !overflow) {
      all.add(Rgba{bg->r, bg->g, bg->b, 255});
      overflow = all.colours.size() > 256;
    }
    if (overflow) return true;
    std::vector<palette::Usage> frames;
    if constexpr (kByteCells)
      frames = usageOf(cellUsage, all);
    else
      frames = usage(all);
    const std::size_t n = all.colours.size();
    bool needsSlot = false;
    for (const palette::Usage& u : frames)
      needsSlot |= u.spare && u.entries.count() == std::max<std::size_t>(n, 2);
    // An entry only for transparency doubles the table when n is a power
    // of two: the other choice is worth a try.
    slotDoubles_ = needsSlot && n >= 2 && n < 256 && (n & (n - 1)) == 0;
    if (needsSlot && n == 256) return true;  // local tables then
    Table out;
    for (std::uint8_t e : palette::order(n, frames)) {
      const Rgb& c = all.colours[e];
      out.add(Rgba{c.r, c.g, c.b, 255});
    }
    // The entry itself is added by each plan, as its `slot` says.
    slotEntry_ = needsSlot;
    global_ = std::move(out);
    return true;
  }

  // What a frame draws with, as cells: those that change, how many pixels
  // do, and whether its box holds a pixel unchanged or transparent, which
  // needs a spare entry (the first frame's is known only once the walk is
  // done). `over`: the image's area of the screen it is drawn on.
  struct CellUsage {
    palette::Set cells;
    double weight = 0;
    bool spare = false;
  };
  CellUsage cellUsageOf(const Image& im, const Screen& screen, const Patch& over) {
    const std::size_t W = src_.width;
    const canvas::Rect r = canvas::onScreen(src_, im);
    struct Band {
      palette::Set cells;
      double weight = 0;
      canvas::Rect box;
      bool spare = false;
    };
    const std::size_t rows = r.y1 - r.y0, bands = bandsFor(pool_, rows, r.x1 - r.x0);
    std::vector<Band> band(bands);
    inBands(pool_, bands, rows, [&](std::size_t k, std::size_t first, std::size_t end) {
      palette::Set cells;
      double weight = 0;
      std::size_t x0 = r.x1, x1 = r.x0, y0 = r.y1, y1 = r.y0;
      for (std::size_t y = r.y0 + first; y < r.y0 + end; ++y)
        for (std::size_t x = r.x0; x < r.x1; ++x) {
          const Cell t = screen[y * W + x], b = over.at(x, y);
          if (t == b || !opaque(t)) continue;
          cells.set(t);
          weight += 1;
          x0 = std::min(x0, x), x1 = std::max(x1, x + 1), y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
        }
      band[k].cells = cells;
      band[k].weight = weight;
      band[k].box = {x0, y0, x1, y1};
    });
    // Counts of whole pixels: their sum is the same in any order.
    CellUsage u;
    canvas::Rect box{r.x1, r.y1, r.x0, r.y0};
    for (const Band& b : band) {
      u.cells |= b.cells;
      u.weight += b.weight;
      box.x0 = std::min(box.x0, b.box.x0), box.x1 = std::max(box.x1, b.box.x1);
      box.y0 = std::min(box.y0, b.box.y0), box.y1 = std::max(box.y1, b.box.y1);
    }
    if (&im == firstImage_ || box.empty() || !mayUseTransparency(im)) return u;
    const std::size_t boxBands = bandsFor(pool_, box.y1 - box.y0, box.x1 - box.x0);
    std::vector<Band> spare(boxBands);
    inBands(pool_, boxBands, box.y1 - box.y0, [&](std::size_t k, std::size_t first, std::size_t end) {
      bool found = false;
      for (std::size_t y = box.y0 + first; y < box.y0 + end && !found; ++y)
        for (std::size_t x = box.x0; x < box.x1 && !found; ++x) {
          const Cell t = screen[y * W + x], b = over.at(x, y);
          found = t == b || !opaque(t);
        }
      spare[k].spare = found;
    });
    for (const Band& b : spare) u.spare |= b.spare;
    return u;
  }

  // The frames' usage of the table, from their cells.
  std::vector<palette::Usage> usageOf(const std::vector<CellUsage>& cellUsage, const Table& all) const {
    std::vector<palette::Usage> frames;
    for (std::size_t f = 0; f < cellUsage.size(); ++f) {
      const CellUsage& c = cellUsage[f];
      palette::Usage u;
      for (unsigned cell = 0; cell < 256; ++cell)
        if (c.cells[cell]) u.entries.set(*all.index.find(key(cells_.rgba(Cell(cell)))));
      u.weight = c.weight;
      u.spare = f == 0 ? clearFirst_ : c.spare;
      frames.push_back(u);
    }
    return frames;
  }

  // What each frame of the source draws with: the colours that change, and
  // a spare entry for transparency where its box holds something unchanged
  // or transparent.
  std::vector<palette::Usage> usage(const Table& all) const {
    const std::size_t W = src_.width;
    std::vector<palette::Usage> frames;
    Patch before;
    SourceWalk walk(src_, cells_, pool_);
    walk.before = &before;
    // With a byte a cell, each cell's entry is looked up once.
    std::array<std::int16_t, 256> entryOfCell;
    entryOfCell.fill(-1);
    auto entryOf = [&](Cell t) -> unsigned {
      if constexpr (std::is_same_v<Cell, std::uint8_t>) {
        if (entryOfCell[t] < 0) entryOfCell[t] = std::int16_t(*all.index.find(key(cells_.rgba(t))));
        return unsigned(entryOfCell[t]);
      } else {
        return *all.index.find(key(cells_.rgba(t)));
      }
    };
    while (const Image* im = walk.next()) {
      palette::Usage u;
      canvas::Rect r = canvas::onScreen(src_, *im);
      std::size_t x0 = r.x1, x1 = r.x0, y0 = r.y1, y1 = r.y0;
      for (std::size_t y = r.y0; y < r.y1; ++y)
        for (std::size_t x = r.x0; x < r.x1; ++x) {
          const Cell t = walk.screen[y * W + x], b = before.at(x, y);
          if (t == b || !opaque(t)) continue;
          u.entries.set(entryOf(t));
          u.weight += 1;
          x0 = std::min(x0, x), x1 = std::max(x1, x + 1), y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
        }
      for (std::size_t y = y0; y < y1 && !u.spare && mayUseTransparency(*im); ++y)
        for (std::size_t x = x0; x < x1 && !u.spare; ++x) {
          const Cell t = walk.screen[y * W + x], b = before.at(x, y);
          u.spare = t == b || !opaque(t);
        }
      if (im == firstImage_ && clearFirst_) u.spare = true;
      frames.push_back(u);
    }
    return frames;
  }

  // The box: what changes, and for a frame that clears or restores, what
  // the next frame needs cleared. When that box's disposal would leave
  // opaque a pixel the next frame shows transparent, the source's own box.
  // `region`: the rectangles outside which `before` and `target` are the
  // same and the next screen shows nothing transparent that this one
  // shows opaque: what a frame costs follows them, not the screen.
  std::unique_ptr<Prepared> plan(const Image& im, const Screen& before, const Screen& target,
                                 const NextView<Cell>* next, const std::vector<canvas::Rect>& region) {
    const std::size_t W = src_.width, H = src_.height;
    auto each = [&](auto f) {
      for (const canvas::Rect& r : region)
        for (std::size_t y = r.y0; y < r.y1; ++y)
          for (std::size_t x = r.x0; x < r.x1; ++x) f(x, y, y * W + x);
    };
    unsigned d = disposalOf(im);
    // A frame that clears or restores may keep instead, when the next frame
    // shows nothing transparent that this one leaves drawn: the frames a
    // viewer shows stay the same.
    bool keepInstead = false;
    if ((d == 2 || d == 3) && next) {
      keepInstead = true;
      each([&](std::size_t x, std::size_t y, std::size_t i) {
        if (opaque(target[i]) && !next->opaque(x, y)) keepInstead = false;
      });
      if (keepInstead) d = 1;
    }
    const bool disposes = d == 2 || d == 3;
    std::size_t x0 = W, y0 = H, x1 = 0, y1 = 0;
    each([&](std::size_t x, std::size_t y, std::size_t i) {
      if (changed(before[i], target[i]) || (disposes && next && opaque(target[i]) && !next->opaque(x, y))) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x + 1);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y + 1);
      }
    });
    if (x0 >= x1) {
      x0 = y0 = 0;
      x1 = y1 = 1;
    }
    if (disposes && next) {
      bool fits = true;
      each([&](std::size_t x, std::size_t y, std::size_t i) {
        bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
        bool opaqueAfter = inside ? (d == 3 && opaque(before[i])) : opaque(target[i]);
        if (opaqueAfter && !next->opaque(x, y)) fits = false;
      });
      if (!fits) {
        x0 = im.left;
        y0 = im.top;
        x1 = x0 + im.width;
        y1 = y0 + im.height;
      }
    }
    if (x1 <= x0 || y1 <= y0) {
      x1 = x0 + 1;
      y1 = y0 + 1;
    }
    const bool transparency = mayUseTransparency(im);

    Table local;
    Table* table = global_ ? &*global_ : &local;
    if (!global_) {
      for (std::size_t y = y0; y < std::min(y1, std::size_t(src_.height)); ++y)
        for (std::size_t x = x0; x < std::min(x1, W); ++x) {
          const Cell t = target[y * W + x], b = before[y * W + x];
          if (opaque(t) && changed(b, t)) local.add(cells_.rgba(t));
        }
      if (local.colours.size() > 256) return nullptr;
      // Colours that stay may be written as themselves where the table has
      // room for them without growing; a frame that cannot be transparent
      // needs them all.
      std::size_t room = 256;
      if (transparency)
        for (room = 4; room < local.colours.size() + 1 && room < 256;) room *= 2;
      for (std::size_t y = y0; y < std::min(y1, std::size_t(src_.height)) && local.colours.size() + 1 < room; ++y)
        for (std::size_t x = x0; x < std::min(x1, W) && local.colours.size() + 1 < room; ++x)
          if (opaque(target[y * W + x])) local.add(cells_.rgba(target[y * W + x]));
      if (local.colours.size() < 256) local.addTransparent();
    }
    std::optional<std::uint8_t> trans;
    if (transparency && !global_) trans = local.transparent;
    if (transparency && global_) {
      // The first entry of the table this frame does not draw with.
      palette::Set drawn;
      for (std::size_t y = y0; y < std::min(y1, std::size_t(src_.height)); ++y)
        for (std::size_t x = x0; x < std::min(x1, W); ++x) {
          const Cell t = target[y * W + x], b = before[y * W + x];
          if (opaque(t) && changed(b, t)) drawn.set(*global_->index.find(key(cells_.rgba(t))));
        }
      const std::size_t entries = global_->model().colours.size();
      for (std::size_t e = 0; e < entries && !trans; ++e)
        if (!drawn[e]) trans = std::uint8_t(e);
    }

    // `other` only from the first pixel where it differs from `colour`.
    Bytes colour, other;
    const std::size_t bw = x1 - x0, bh = y1 - y0, n = bw * bh;
    colour.resize(n);
    auto setOther = [&](std::size_t i, std::uint8_t v) {
      if (other.empty() && v == colour[i]) return;
      if (other.empty()) {
        other.resize(n);
        std::copy_n(colour.begin(), i, other.begin());
      }
      other[i] = v;
    };
    std::vector<std::uint8_t> any;
    Near near;
    ColourMap<std::uint16_t> nearOf;
    CloseOf closeOf;
    closeOf.fill(kNotNear);
    palette::Set entrySeen;
    std::vector<std::uint8_t> ownSmall;
    std::vector<std::uint16_t> own;
    auto setOwn = [&](std::size_t i, std::uint16_t c) {
      if (own.empty() && (c < kNotNearSmall || c == kNotNear)) {
        if (ownSmall.empty()) ownSmall.assign(n, kNotNearSmall);
        ownSmall[i] = c == kNotNear ? kNotNearSmall : std::uint8_t(c);
        return;
      }
      if (own.empty()) {
        own.assign(n, kNotNear);
        for (std::size_t k = 0; k < ownSmall.size(); ++k)
          if (ownSmall[k] != kNotNearSmall) own[k] = ownSmall[k];
        std::vector<std::uint8_t>().swap(ownSmall);
      }
      own[i] = c;
    };
    // The first pixel of an entry says for all; the pixels of one that
    // differ from it (the entry for transparency) each keep their own.
    auto noteClose = [&](std::size_t i, std::uint16_t c) {
      const std::uint8_t e = colour[i];
      if (!entrySeen[e]) {
        entrySeen.set(e);
        closeOf[e] = c;
        return;
      }
      if (closeOf[e] == c) return;
      if (closeOf[e] != kOwnClose) {
        for (std::size_t k = 0; k < i; ++k)
          if (colour[k] == e && !(any.size() && any[k])) setOwn(k, closeOf[e]);
        closeOf[e] = kOwnClose;
      }
      setOwn(i, c);
    };
    // Screens are mostly runs of one cell: a pixel like the one before it
    // looks nothing up again.
    std::optional<Cell> lastTarget, lastBefore;
    // With a byte a cell, each cell's are looked up once a frame: a
    // picture of fine detail has short runs.
    palette::Set cellSeen;
    std::array<std::uint16_t, 256> nearOfCell;
    std::array<const std::uint8_t*, 256> foundOfCell;
    std::uint16_t c = kNotNear;
    const std::uint8_t* found = nullptr;
    bool same = false;
    bool banded = false;
    if constexpr (std::is_same_v<Cell, std::uint8_t>) {
      const std::size_t bands = bandsFor(pool_, bh, bw);
      if (global_ && bands > 1 && y1 <= H && x1 <= W) {
        // Its own pixels take the place of these.
        Bytes().swap(colour);
        std::optional<InBands> got = pixelsInBands(before, target, canvas::Rect{x0, y0, x1, y1}, bands, trans);
        if (!got) return nullptr;
        if (got->mixed) {
          got.reset();
          colour.resize(n);
        } else {
          colour = std::move(got->colour);
          other = std::move(got->other);
          near = std::move(got->near);
          closeOf = got->closeOf;
          banded = true;
        }
      }
    }
    for (std::size_t y = 0; y < bh && !banded; ++y) {
      // A row's pixels off the screen, if any, are its last.
      const std::size_t sy = y0 + y, onScreen = sy < src_.height && x0 < W ? std::min(bw, W - x0) : 0;
      for (std::size_t x = 0; x < onScreen; ++x) {
        const std::size_t i = y * bw + x, sx = x0 + x;
        const Cell tc = target[sy * W + sx], b = before[sy * W + sx];
        if (!(lastTarget && *lastTarget == tc)) {
          auto lookUp = [&] {
            const Rgba& t = cells_.rgba(tc);
            c = bound_ && t.a ? nearIndex(t, *table, trans, near, nearOf) : kNotNear;
            found = t.a ? table->index.find(key(t)) : nullptr;
          };
          if constexpr (std::is_same_v<Cell, std::uint8_t>) {
            if (!cellSeen[tc]) {
              lookUp();
              cellSeen.set(tc);
              nearOfCell[tc] = c;
              foundOfCell[tc] = found;
            }
            c = nearOfCell[tc];
            found = foundOfCell[tc];
          } else {
            lookUp();
          }
          lastTarget = tc;
          lastBefore.reset();
        }
        if (!(lastBefore && *lastBefore == b)) {
          same = !changed(b, tc);
          lastBefore = b;
        }
        if (found) {
          colour[i] = *found;
          setOther(i, same && trans ? *trans : *found);
        } else if (same && trans) {
          colour[i] = *trans;
          setOther(i, *trans);
        } else {
          return nullptr;  // neither its colour nor transparency can draw it
        }
        if (bound_) noteClose(i, c);
      }
      for (std::size_t x = onScreen; x < bw; ++x) {
        const std::size_t i = y * bw + x;
        if (any.empty()) any.assign(n, 0);
        any[i] = 1;
        colour[i] = trans.value_or(0);
        setOther(i, colour[i]);
      }
    }
    auto holds = [](const Bytes& v, std::uint8_t e) { return std::find(v.begin(), v.end(), e) != v.end(); };
    const bool mayShowTransparent = trans && (holds(colour, *trans) || holds(other, *trans));
    Pixels px;
    if (!other.empty()) px.b = std::make_shared<const Bytes>(std::move(other));
    px.a = std::make_shared<const Bytes>(std::move(colour));
    if (!any.empty()) px.any = std::make_shared<const std::vector<std::uint8_t>>(std::move(any));
    if (bound_) px.closeOf = std::make_shared<const CloseOf>(closeOf);
    if (!ownSmall.empty())
      px.ownCloseSmall = std::make_shared<const std::vector<std::uint8_t>>(std::move(ownSmall));
    if (!own.empty()) px.ownClose = std::make_shared<const std::vector<std::uint16_t>>(std::move(own));

    auto p = std::make_unique<Prepared>();
    Image& out = p->frame.image;
    out.left = std::uint16_t(x0);
    out.top = std::uint16_t(y0);
    out.width = std::uint16_t(bw);
    out.height = std::uint16_t(bh);
    out.control = im.control;
    if (keepInstead) out.control->disposal = 1;
    if (!global_) out.local = table->model();
    p->px = std::move(px);
    p->near = std::move(near);
    p->trans = trans;
    p->forceTransparent = &im == firstImage_ && clearFirst_;
    p->mayShowTransparent = mayShowTransparent;
    if (p->forceTransparent && !trans) return nullptr;
    return p;
  }

  // What plan() finds for each pixel of a box wholly on the screen, with a
  // byte a cell and the global table, found a band of rows to each job, the
  // same as one thread finds it: the cells look their colours up in the
  // order one thread meets them, which numbers `near`. Where the pixels of
  // one entry differ in their close entries (a pixel that stays, drawn with
  // the entry for transparency, beside one that shows nothing), each would
  // keep its own: that rare frame is left to plan()'s own loop (`mixed`).
  // Empty where a pixel can be drawn neither as its colour nor as
  // transparency.
  struct InBands {
    Bytes colour, other;
    Near near;
    CloseOf closeOf;
    bool mixed = false;
  };
  // Out of line, and sharing nothing with plan() but what it returns: plan()'s
  // loop over the pixels ran more instructions where its tables were handed
  // over to be filled here.
  [[gnu::noinline]] std::optional<InBands> pixelsInBands(const Screen& before, const Screen& target,
                                                         canvas::Rect box, std::size_t bands,
                                                         std::optional<std::uint8_t> trans) {
    InBands out;
    Bytes &colour = out.colour, &other = out.other;
    Near& near = out.near;
    CloseOf& closeOf = out.closeOf;
    closeOf.fill(kNotNear);
    ColourMap<std::uint16_t> nearOf;
    const Table& table = *global_;
    const std::size_t W = src_.width, bw = box.x1 - box.x0, bh = box.y1 - box.y0, n = bw * bh;
    auto rowOf = [&](const Screen& screen, std::size_t y) { return &screen[(box.y0 + y) * W + box.x0]; };
    std::vector<std::vector<Cell>> met(bands);
    inBands(pool_, bands, bh, [&](std::size_t k, std::size_t first, std::size_t end) {
      palette::Set mine;
      std::optional<Cell> last;
      for (std::size_t y = first; y < end; ++y) {
        const Cell* row = rowOf(target, y);
        for (std::size_t x = 0; x < bw; ++x) {
          if (row[x] == last) continue;
          last = row[x];
          if (mine[row[x]]) continue;
          mine.set(row[x]);
          met[k].push_back(row[x]);
        }
      }
    });
    palette::Set cellSeen;
    std::array<std::uint16_t, 256> nearOfCell;
    std::array<const std::uint8_t*, 256> foundOfCell;
    for (const std::vector<Cell>& cells : met)
      for (Cell tc : cells) {
        if (cellSeen[tc]) continue;
        cellSeen.set(tc);
        const Rgba& t = cells_.rgba(tc);
        nearOfCell[tc] = bound_ && t.a ? nearIndex(t, table, trans, near, nearOf) : kNotNear;
        foundOfCell[tc] = t.a ? table.index.find(key(t)) : nullptr;
      }
    struct Band {
      bool failed = false, differs = false;
      palette::Set entrySeen, mixed;  // mixed: its pixels' close entries differ
      std::array<std::uint16_t, 256> firstClose;
    };
    std::vector<Band> band(bands);
    // Whether a pixel stays as it was, asked again only where the pixel
    // differs from the one before it: screens are mostly runs of one.
    auto unchangedRun = [this] {
      return [this, lastTarget = std::optional<Cell>{}, lastBefore = std::optional<Cell>{}, same = false](
                 Cell was, Cell now) mutable {
        if (!(lastTarget == now && lastBefore == was)) {
          same = !changed(was, now);
          lastTarget = now;
          lastBefore = was;
        }
        return same;
      };
    };
    colour.resize(n);
    inBands(pool_, bands, bh, [&](std::size_t k, std::size_t first, std::size_t end) {
      Band& b = band[k];
      auto unchanged = unchangedRun();
      for (std::size_t y = first; y < end && !b.failed; ++y) {
        const Cell *t = rowOf(target, y), *bf = rowOf(before, y);
        for (std::size_t x = 0; x < bw; ++x) {
          const std::size_t i = y * bw + x;
          const Cell tc = t[x];
          const bool same = unchanged(bf[x], tc);
          const std::uint8_t* found = foundOfCell[tc];
          std::uint8_t e, o;
          if (found) {
            e = *found;
            o = same && trans ? *trans : e;
          } else if (same && trans) {
            e = o = *trans;
          } else {
            b.failed = true;
            break;
          }
          colour[i] = e;
          b.differs |= o != e;
          if (!bound_) continue;
          const std::uint16_t c = nearOfCell[tc];
          if (!b.entrySeen[e]) {
            b.entrySeen.set(e);
            b.firstClose[e] = c;
          } else if (b.firstClose[e] != c) {
            b.mixed.set(e);
          }
        }
      }
    });
    bool differs = false;
    for (const Band& b : band) {
      if (b.failed) return std::nullopt;
      differs |= b.differs;
    }
    // Only where some pixel may be written otherwise: a frame that holds
    // it for every pixel while it is found held a megabyte more.
    if (differs) {
      other.resize(n);
      inBands(pool_, bands, bh, [&](std::size_t, std::size_t first, std::size_t end) {
        auto unchanged = unchangedRun();
        for (std::size_t y = first; y < end; ++y) {
          const Cell *t = rowOf(target, y), *bf = rowOf(before, y);
          for (std::size_t x = 0; x < bw; ++x) {
            const std::size_t i = y * bw + x;
            other[i] = unchanged(bf[x], t[x]) && trans ? *trans : colour[i];
          }
        }
      });
    }
    if (!bound_) return out;
    palette::Set seen, mixed;
    for (const Band& b : band)
      for (unsigned e = 0; e < 256; ++e) {
        if (!b.entrySeen[e]) continue;
        if (!seen[e]) {
          seen.set(e);
          closeOf[e] = b.firstClose[e];
        } else if (closeOf[e] != b.firstClose[e]) {
          mixed.set(e);
        }
      }
    for (const Band& b : band) mixed |= b.mixed;
    out.mixed = mixed.any();
    return out;
  }

  // budget: the bytes left before this plan cannot be the smallest.
  void searchFrame(Prepared& p, const std::function<std::size_t()>& budget) {
    if (!budget()) {
      p.encoded.givenUp = true;
      return;
    }
    Image& out = p.frame.image;
    // The plan of the smaller bound writes its frames in their own row
    // order alone: it runs in every run of the looser method too, as the
    // stricter plan that keeps that one's file no larger, which then took
    // half of it. On the set of small animations and icons the interlaced
    // order won 0.7 % of its bytes for a sixth of the instructions of a run
    // of its own, and a tenth of one of the looser method, whose bytes
    // stayed the same.
    Effort effort;
    if (bound_) {
      effort.lossy = true;
      if (bound_ == kBound2)
        effort.bothOrders = false;
      else
        effort.shorterBy = kLossyShorterBy;
    }
    auto encode = [&](const auto& make) {
      // Trials that read close entries serve a later plan only where its
      // bound is another lossy one's: only the loosest plan keeps them.
      return search(std::move(p.px), out.width, out.height, make, effort, pool_, budget, out.interlaced, shared_,
                    bound_ == kBound1);
    };
    p.encoded = bound_ ? encode([&](const Pixels& q) {
      return LossyRule<>{View(q), p.near};
    })
                       : encode([](const Pixels& q) { return ExactRule{View(q)}; });
  }

  Frame finish(Prepared& p) {
    Frame& f = p.frame;
    Image& out = f.image;
    Encoded& e = p.encoded;
    // What the chosen codes draw, in screen order: a lossy frame's draw our
    // screen for the next, and a lossless one's tell only whether the
    // transparent index shows, which it cannot where no pixel may be it.
    if (bound_ || p.mayShowTransparent) {
      out.pixels = lzw::decodeCodes(e.codes, e.minCodeSize, std::size_t(out.width) * out.height);
      if (out.interlaced) out.pixels = interlaced(out.pixels, out.width, false);
    }
    const auto trans = p.trans;
    bool usesTransparency = trans && std::find(out.pixels.begin(), out.pixels.end(), *trans) != out.pixels.end();
    if (p.forceTransparent) usesTransparency = true;
    if (usesTransparency) {
      if (!out.control) out.control = GraphicControl{};
      out.control->transparent = trans;
    } else if (out.control) {
      out.control->transparent.reset();
    }
    f.minCodeSize = e.minCodeSize;
    f.codes = std::move(e.codes);
    return std::move(f);
  }

  // The entries of the table a lossy pixel of colour t may take, kNotNear
  // where that is its own alone.
  std::uint16_t nearIndex(const Rgba& t, const Table& table, std::optional<std::uint8_t> trans, Near& near,
                          ColourMap<std::uint16_t>& nearOf) const {
    auto [it, fresh] = nearOf.emplace(key(t), kNotNear);
    if (!fresh) return *it;
    palette::Set set;
    table.index.forEach([&](std::uint32_t, std::uint8_t e) {
      if (e != trans && distance(table.colours[e], t) <= bound_) set.set(e);
    });
    // A box of more colours than the indices can tell apart keeps the
    // rest to their own entries.
    if (set.count() > 1 && near.size() < kOwnClose) {
      *it = std::uint16_t(near.size());
      Close close;
      close.list.reserve(set.count());
      for (unsigned e = 0; e < 256; ++e)
        if (set[e]) {
          close.list.push_back(std::uint8_t(e));
          close.has[e] = true;
        }
      near.push_back(std::move(close));
    }
    return *it;
  }

  bool changed(Cell before, Cell target) const {
    if (opaque(before) != opaque(target)) return true;
    if (!opaque(target)) return false;
    if (!bound_) return !(before == target);
    const Rgba &b = cells_.rgba(before), &t = cells_.rgba(target);
    return distance(Rgb{b.r, b.g, b.b}, t) > bound_;
  }

  GlobalChoice& choice_;
  const Stream& src_;
  cells::Cells<Cell> cells_;
  Progress* progress_;
  int bound_ = 0;
  std::size_t images_ = 0;
  const Image* firstImage_ = nullptr;
  bool clearFirst_ = false;  // the first image must say it is transparent
  std::optional<Table> global_;
  bool slotEntry_ = false;  // the global table needs an entry for transparency alone
  bool slot_ = true;
  const std::atomic<std::size_t>& smallest_;
  std::size_t margin_ = 0;

  std::size_t limitBytes() const {
    const std::size_t s = smallest_.load(std::memory_order_relaxed);
    return s > SIZE_MAX - margin_ ? SIZE_MAX : s + margin_;
  }
  Pool& pool_;
  SharedTrials* shared_;

 public:
  bool slotDoubles_ = false;  // the other choice of `slot` is worth a try
};

}  // namespace

// What a plan holds for each pixel of the screen besides its two screens, at
// most: a frame's pixels in both row orders and what may be written instead.
// And how much the plans under way may hold at once.
constexpr std::size_t kPlanFrameBytesPerPixel = 4;
constexpr std::size_t kPlansSideBySideBytes = std::size_t(16) << 20;
// What the trials the plans share may hold at most: the pixels they read
// and the codes they gave. The least is smaller for a small picture: a lossy
// trial holds the close entries of every colour, and on frames of a
// thousand pixels those filled the megabyte, a fifth of the run's memory,
// with trials that no plan asked for again.
constexpr std::size_t kSharedTrialsBytes = std::size_t(16) << 20;
constexpr std::size_t kSharedTrialsLeastBytes = std::size_t(1) << 20;
constexpr std::size_t kSharedTrialsSmallBytes = std::size_t(128) << 10;

// Threads for a picture: one for each 2048 pixels of its largest frame, as
// many as asked at most. The trials of a frame of a few hundred pixels take
// less time than handing them to another thread, and every thread started
// holds tables of its own, a tenth of a megabyte and more: at four threads
// such a file took more time and a third more memory than at one.
constexpr std::size_t kFramePixelsPerThread = 2048;

namespace {

struct FrameCount {
  std::size_t frames = 0, largestPixels = 0;
};

FrameCount countFrames(const Stream& stream) {
  FrameCount n;
  for (const Block& b : stream.blocks)
    if (const Image* im = std::get_if<Image>(&b)) {
      ++n.frames;
      n.largestPixels = std::max(n.largestPixels, std::size_t(im->width) * im->height);
    }
  return n;
}

int threadsFor(std::size_t largestPixels, int asked) {
  const std::size_t can = std::max<std::size_t>(1, largestPixels / kFramePixelsPerThread);
  return int(std::min<std::size_t>(std::size_t(asked > 0 ? asked : Pool::cores()), can));
}

}  // namespace

// A lossy method also tries what each stricter method finds, which stays
// within its bound, and keeps the smallest: the looser the bound, the smaller
// the file or the same. The plans run side by side.
std::vector<std::uint8_t> optimise(const Stream& stream, const OptimiseOptions& options) {
  return optimiseWithSizes(stream, options).bytes;
}

// A plan that finishes gives the same bytes whatever its limit, which only
// decides when it is given up: a stricter method's own result is the smallest
// of a faithful encoding and its plans and theirs, so it is known wherever
// all of those that finished here are, and those given up were larger.
Optimised optimiseWithSizes(const Stream& stream, const OptimiseOptions& options) {
  const int method = std::clamp(options.method, 1, 3);
  const FrameCount count = countFrames(stream);
  const std::size_t frames = count.frames, largestFrame = count.largestPixels;
  Pool pool(threadsFor(largestFrame, options.threads));
  Progress progress(options.progress);
  struct Plan {
    int method;
    bool slot;
    std::optional<Bytes> bytes;
    bool slotDoubles = false;
  };
  std::vector<Plan> plans;
  for (int m = method; m <= 3; ++m) plans.push_back({m, true, {}, false});
  // Each plan's retry without the entry for transparency, where that entry
  // doubles the table.
  std::vector<std::optional<Plan>> again(plans.size());
  // The size of the smallest whole result so far: it bounds every plan,
  // and falls as the faithful encoding and the plans finish beside each
  // other. A plan given up was larger than a result that finished, so the
  // bytes chosen never depend on the order in which they finish.
  std::atomic<std::size_t> smallest{SIZE_MAX};
  auto lower = [&](std::size_t size) { lowerTo(smallest, size); };
  Bytes faithful;
  auto encodeFaithful = [&] {
    // Once: the greedy encoder's kept table would be the largest thing a
    // small file's run holds, and stay unused to the end.
    Bytes bytes = encode(stream, true);
    // The stream as it came may win on a tiny file; its background index
    // must still point into its table, as the plans' does.
    constexpr std::size_t kBackgroundByte = 11;
    if (stream.global && stream.background >= stream.global->colours.size()) bytes[kBackgroundByte] = 0;
    lower(bytes.size());
    faithful = std::move(bytes);
  };
  // The screens hold a byte a pixel where the source has at most 255
  // colours, two where it has at most 65535, the colour itself beyond.
  const cells::ColourList colours(stream);
  const std::size_t ids = colours.byId.size();
  const std::size_t cellBytes = ids <= 0x100 ? 1 : ids <= 0x10000 ? 2 : sizeof(Rgba);
  const std::size_t planBytes =
      std::size_t(stream.width) * stream.height * (2 * cellBytes + kPlanFrameBytesPerPixel);
  // The trials shared hold no more than a quarter of what a plan holds, or
  // a megabyte: a large picture's peak memory grows little. A smaller
  // picture's hold no more than its plan does, or 128 KB.
  SharedTrials shared(std::min(std::clamp(planBytes / 4, kSharedTrialsLeastBytes, kSharedTrialsBytes),
                               std::max(planBytes, kSharedTrialsSmallBytes)));
  GlobalChoice choice;
  auto runPlan = [&]<class Cell>(Plan& plan) {
    const std::size_t margin = plan.method > method ? options.stricterMarginBytes : 0;
    Planner<Cell> planner(stream, colours, choice, plan.method, plan.slot, smallest, margin, pool,
                          plan.slot ? &progress : nullptr, &shared);
    plan.bytes = planner.run();
    plan.slotDoubles = planner.slotDoubles_;
    if (plan.bytes) lower(plan.bytes->size());
  };
  auto planned = [&](Plan& plan) {
    if (cellBytes == 1)
      runPlan.operator()<std::uint8_t>(plan);
    else if (cellBytes == 2)
      runPlan.operator()<std::uint16_t>(plan);
    else
      runPlan.operator()<Rgba>(plan);
  };
  // A plan and then its retry, which holds the screens the plan let go.
  auto planJob = [&](std::size_t i) {
    return [&, i] {
      planned(plans[i]);
      if (plans[i].slotDoubles) {
        again[i] = Plan{plans[i].method, false, {}, false};
        planned(*again[i]);
      }
    };
  };
  progress.expect(frames * plans.size());
  // The method's own plan goes first, beside the faithful encoding (which
  // holds no screen): the stricter plans seldom win, and with its result
  // known each is given up where it passes it, while beside it they ran on
  // unbounded until it finished. Then the stricter ones run side by side
  // where they fit, or one after the other: each holds its own screens,
  // and a large picture's searches keep the threads busy on their own.
  // Side by side only where every frame is searched on one thread, so
  // that a plan alone would leave the others idle. A larger frame's
  // searches use the threads themselves: two plans of it beside each other
  // finished a tenth sooner at four threads, for no less CPU, but held a
  // second plan's pixels and tables, a fifth of the run's memory.
  const auto fit = [&](std::size_t count) {
    return planBytes * count <= kPlansSideBySideBytes && largestFrame < kSerialFramePixels;
  };
  // Where every plan fits at once, a small picture's plans all go side by
  // side from the start: the method's own plan searches its frames one
  // after the other, each on one thread, and left the others idle. The
  // stricter plans then run unbounded by its result until it is known;
  // on a set of small animations and icons that cost a hundredth more CPU
  // at four threads, for a twentieth less time. One thread runs them one
  // after the other as ever.
  const bool allAtOnce = pool.threads() > 1 && fit(plans.size());
  std::vector<std::function<void()>> jobs{planJob(0), encodeFaithful};
  if (allAtOnce)
    for (std::size_t i = 1; i < plans.size(); ++i) jobs.push_back(planJob(i));
  pool.run(jobs);
  if (!allAtOnce) {
    // The loosest plan and its retry are done: no stricter one reads the
    // close entries their trials did.
    shared.forgetClose();
    jobs.clear();
    for (std::size_t i = 1; i < plans.size(); ++i) jobs.push_back(planJob(i));
    if (fit(jobs.size()))
      pool.run(jobs);
    else
      for (auto& job : jobs) job();
  }
  if (options.progress) options.progress(1.0);

  // Ties go to the earlier: the faithful encoding, the method's own plan,
  // the stricter ones, then the retries.
  Bytes best = std::move(faithful);
  const std::size_t faithfulBytes = best.size();
  std::vector<std::pair<int, std::size_t>> finished;  // method, bytes
  auto weigh = [&](Plan& plan) {
    if (!plan.bytes) return;
    finished.emplace_back(plan.method, plan.bytes->size());
    if (plan.bytes->size() < best.size()) best = std::move(*plan.bytes);
  };
  for (Plan& plan : plans) weigh(plan);
  for (std::optional<Plan>& plan : again)
    if (plan) weigh(*plan);
  Optimised out;
  for (int m = method + 1; m <= 3; ++m) {
    std::size_t size = faithfulBytes;
    for (const auto& [planned, bytes] : finished)
      if (planned >= m) size = std::min(size, bytes);
    if (size <= best.size() + options.stricterMarginBytes) out.stricterBytes[std::size_t(m)] = size;
  }
  out.bytes = std::move(best);
  return out;
}

}  // namespace gif
