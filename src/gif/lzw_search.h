#pragma once
// An LZW encoder that chooses its own parse. Each pixel may be written with
// any of a few symbols (a pixel that a frame leaves as it was can be its
// colour or the transparent index; a lossy pixel any colour close enough), so
// the encoder walks every string of its table that the pixels allow.
// Flexible parsing looks one phrase ahead: of the longest match and its
// longer prefixes it takes the one after which the next match reaches
// furthest. Clears come either when the table is full or where clearPoints()
// places them: the caller tries both and keeps the smaller.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "gif/lzw.h"

namespace gif::lzw {

class Trie {
 public:
  // About 130 KB: made on the heap, as TrieLease and SearchEncoder do.
  explicit Trie(int minCodeSize) {
    slots_.fill(kEmpty);
    length_.fill(1);
    reshape(minCodeSize);
  }
  // The same table for another code size: one table serves a thread's
  // encodings of every size.
  void reshape(int minCodeSize) {
    reset();
    minCodeSize_ = minCodeSize;
    alphabet_ = 1u << minCodeSize;
    for (unsigned s = 0; s < alphabet_; ++s) {
      symbol_[s] = std::uint8_t(s);
      length_[s] = 1;
      lead_[s] = std::uint8_t(s);
    }
  }
  [[gnu::always_inline]] std::uint16_t child(unsigned node, unsigned s) const {
    const std::uint32_t k = keyOf(node, s);
    for (std::uint32_t h = hash(k);; h = (h + 1) & (kSlots - 1)) {
      const std::uint32_t v = slots_[h];
      if (v == kEmpty) return 0;
      if (v >> 12 == k) return std::uint16_t(v & 0xFFF);
    }
  }
  // child() for a walk along one string, where the child is mostly there
  // and in the first slot probed: then one test finds it, as only the slot
  // of this key leaves no bit above the code's once the key is taken out,
  // and no child is code 0.
  [[gnu::always_inline]] std::uint16_t childOnWalk(unsigned node, unsigned s) const {
    const std::uint32_t k = keyOf(node, s), h = hash(k), v = slots_[h], code = v ^ k << 12;
    if (__builtin_expect(code - 1 < kMaxCodes - 1, 1)) return std::uint16_t(code);
    if (v == kEmpty) return 0;
    return childFurther(k, (h + 1) & (kSlots - 1));
  }
  std::uint16_t firstChild(unsigned node) const { return firstChild_[node]; }
  std::uint16_t sibling(unsigned code) const { return sibling_[code]; }
  unsigned children(unsigned node) const { return children_[node]; }
  std::uint8_t symbol(unsigned code) const { return symbol_[code]; }
  std::uint8_t lead(unsigned code) const { return lead_[code]; }  // the string's first symbol
  unsigned length(unsigned code) const { return length_[code]; }
  unsigned parent(unsigned code) const { return parent_[code]; }
  unsigned alphabet() const { return alphabet_; }
  int minCodeSize() const { return minCodeSize_; }
  // The longest string the table holds: no match can be longer.
  unsigned longestString() const { return longestString_; }
  // The longest string the table holds that starts with symbol s.
  unsigned longestFrom(unsigned s) const { return longestFrom_[s]; }

  void add(unsigned node, unsigned s, unsigned code) {
    const std::uint32_t k = keyOf(node, s);
    std::uint32_t h = hash(k);
    while (slots_[h] != kEmpty) h = (h + 1) & (kSlots - 1);
    put(h, k, node, s, code);
  }
  // add() where node has no child for s yet; false, and nothing added, where
  // it has: one probe of the table for both the question and the answer.
  bool addNew(unsigned node, unsigned s, unsigned code) {
    const std::uint32_t k = keyOf(node, s);
    std::uint32_t h = hash(k);
    for (std::uint32_t v; (v = slots_[h]) != kEmpty; h = (h + 1) & (kSlots - 1))
      if (v >> 12 == k) return false;
    put(h, k, node, s, code);
    return true;
  }
  void reset() {
    for (unsigned d = 0; d < definedCount_; ++d) {
      const unsigned code = defined_[d];
      slots_[slotOf_[code]] = kEmpty;
      firstChild_[parent_[code]] = 0;
      children_[parent_[code]] = 0;
    }
    definedCount_ = 0;
    longestString_ = 1;
    longestFrom_.fill(1);
  }
  // The string of `code`, written at out[0 .. length).
  void spell(unsigned code, std::uint8_t* out) const {
    for (unsigned i = length_[code]; i-- > 0;) {
      out[i] = symbol_[code];
      code = parent_[code];
    }
  }

 private:
  // The children live in one small open-addressed table rather than a
  // table of every node by every symbol: that one is megabytes, and each
  // step of a walk would miss the cache. Four slots a code keeps probes
  // short; a slot holds node, symbol and child in 32 bits. No slot in use
  // holds 0, as no child is code 0.
  static constexpr std::uint32_t kSlots = 4 * kMaxCodes, kEmpty = 0;
  static std::uint32_t keyOf(unsigned node, unsigned s) { return std::uint32_t(node) << 8 | s; }
  static std::uint32_t hash(std::uint32_t k) { return (k * 0x9E3779B1u) >> 18; }
  // child() from slot h on, past a first slot taken by another key.
  std::uint16_t childFurther(std::uint32_t k, std::uint32_t h) const {
    for (std::uint32_t v; (v = slots_[h]) != kEmpty; h = (h + 1) & (kSlots - 1))
      if (v >> 12 == k) return std::uint16_t(v & 0xFFF);
    return 0;
  }
  // The new string `code`, node and s, into the empty slot h.
  [[gnu::always_inline]] void put(std::uint32_t h, std::uint32_t k, unsigned node, unsigned s, unsigned code) {
    slots_[h] = k << 12 | code;
    slotOf_[code] = std::uint16_t(h);
    sibling_[code] = firstChild_[node];
    firstChild_[node] = std::uint16_t(code);
    ++children_[node];
    parent_[code] = std::uint16_t(node);
    symbol_[code] = std::uint8_t(s);
    length_[code] = std::uint16_t(length_[node] + 1);
    longestString_ = std::max(longestString_, unsigned(length_[code]));
    lead_[code] = lead_[node];
    longestFrom_[lead_[code]] = std::max(longestFrom_[lead_[code]], length_[code]);
    defined_[definedCount_++] = std::uint16_t(code);  // each code once a table's life
  }

  int minCodeSize_ = 0;
  unsigned alphabet_ = 0;
  unsigned longestString_ = 1;
  // Held in place rather than each behind a pointer of its own: every
  // step of a walk reads them.
  std::array<std::uint32_t, kSlots> slots_;
  std::array<std::uint16_t, kMaxCodes> slotOf_{}, firstChild_{}, sibling_{}, parent_{};
  std::array<std::uint8_t, kMaxCodes> symbol_{};
  std::array<std::uint16_t, kMaxCodes> length_;
  std::array<std::uint16_t, kMaxCodes> children_{};
  std::array<std::uint8_t, kMaxCodes> lead_{};  // each string's first symbol
  std::array<std::uint16_t, 256> longestFrom_{};
  std::array<std::uint16_t, kMaxCodes> defined_;
  unsigned definedCount_ = 0;
};

// A table borrowed from the thread's spares for one encoding, handed back
// when it ends. A thread keeps only as many tables as it ever has in use at
// once: a search and the trials it waits on need two, a worker that only
// ever runs one encoding at a time needs one, whichever kind it runs, and
// every table is about 130 KB.
class TrieLease {
 public:
  explicit TrieLease(int minCodeSize) {
    auto& spare = spares();
    if (spare.empty()) {
      trie_ = std::make_unique<Trie>(minCodeSize);
    } else {
      trie_ = std::move(spare.back());
      spare.pop_back();
      if (trie_->minCodeSize() != minCodeSize) trie_->reshape(minCodeSize);
    }
  }
  ~TrieLease() {
    // Left as the encoding left it: every encoding empties its table as it
    // starts.
    try {
      spares().push_back(std::move(trie_));
    } catch (...) {  // no room to keep it: it goes
    }
  }
  TrieLease(const TrieLease&) = delete;
  TrieLease& operator=(const TrieLease&) = delete;
  Trie& operator*() { return *trie_; }

 private:
  static std::vector<std::unique_ptr<Trie>>& spares() {
    thread_local std::vector<std::unique_ptr<Trie>> spare;
    return spare;
  }
  std::unique_ptr<Trie> trie_;
};

// Runs every job of a list, on whatever threads it has, and returns when all
// are done.
using Runner = std::function<void(std::vector<std::function<void()>>&)>;

// WhenFull: a clear code whenever the table fills. At: clears at
// SearchOptions::clears alone, a full table kept frozen in between.
enum class ClearPolicy { WhenFull, At };

struct SearchOptions {
  ClearPolicy clear = ClearPolicy::WhenFull;
  // Flexible parsing: a shorter phrase only when the next one then reaches at
  // least this many pixels further than after the longest (0: greedy).
  unsigned lookahead = 1;
  std::vector<std::size_t> clears;  // for At: ascending, the first 0
  // An encoding that grows past this many bits cannot win: it stops there
  // and gives no codes.
  std::size_t maxBits = SIZE_MAX;
  // Flexible parsing tries the longest match and its prefixes down to this
  // much shorter: long runs would cost the square of their length, and on
  // real pictures going further down gains one byte in a thousand at a
  // third more time.
  unsigned shorterBy = 8;
};

// What a trial run reports at each multiple of `step` it passes (and at
// the end): the bits written by then, its leading clear code not counted,
// and the width the next code would be written at.
struct TrialWatch {
  std::size_t step = 0;
  std::vector<std::size_t> at, bits;
  std::vector<int> width;
  std::size_t filled = 0;  // where the table filled up, 0 for never
  // The best costs known so far at each point, and the cost at the start:
  // a run that falls too far behind stops.
  const std::vector<std::size_t>* best = nullptr;
  std::size_t base = 0;
  bool behind = false;  // no better than the best known way to the last point
};

// Rule: size(); first(pos, add) calls add(symbol) for each symbol a phrase may
// start with at pos; extend(trie, node, pos, add) calls add(code) for each
// child of node the pixel at pos allows; allows(pos, symbol); only(pos) the
// one symbol the pixel allows, or -1 where it allows more.
template <class Rule>
class SearchEncoder {
 public:
  SearchEncoder(const Rule& rule, int minCodeSize, SearchOptions options)
      : rule_(rule),
        minCodeSize_(minCodeSize),
        options_(std::move(options)),
        own_(std::make_unique<Trie>(minCodeSize)),
        trie_(*own_) {}
  // With a table of the caller's, to spare setting up a new one for each
  // encoding of the same pixels.
  SearchEncoder(const Rule& rule, Trie& trie, SearchOptions options)
      : rule_(rule), minCodeSize_(trie.minCodeSize()), options_(std::move(options)), trie_(trie) {}

  // record: for a greedy pass with clears when full, where it never clears,
  // gets what clearPoints() would see of its first trial run, which is the
  // same pass; it is left empty otherwise.
  std::vector<std::uint8_t> run(TrialWatch* record = nullptr) {
    Codes codes(minCodeSize_);
    BitSink sink;
    const std::size_t n = rule_.size();
    if (options_.clear == ClearPolicy::WhenFull) {
      const bool recording = record && !options_.lookahead;
      if (recording) {
        *record = TrialWatch{};
        record->step = kMinStep;
      }
      range(sink, codes, 0, n, true, recording ? record : nullptr);
      // A table that filled before the end was cleared there.
      if (recording && ((record->filled && record->filled < n) || sink.bits() > options_.maxBits))
        *record = TrialWatch{};
    } else {
      const auto& at = options_.clears;
      for (std::size_t c = 0; c < at.size() && sink.bits() <= options_.maxBits; ++c)
        range(sink, codes, at[c], c + 1 < at.size() ? at[c + 1] : n, false, nullptr);
    }
    bits_ = sink.bits();
    if (bits_ > options_.maxBits) return {};
    sink.put(codes.eoi(), codes.width());
    return sink.finish();
  }
  // The bits run() wrote before its end code, or by where it stopped.
  std::size_t bits() const { return bits_; }
  // Whether the table ever filled up: a run that clears when full and one
  // with the same clears that keeps a full table frozen are the same run
  // where it never did.
  bool filled() const { return filled_; }

  // What run() writes for ClearPolicy::At, its stretches between clears
  // encoded side by side (with `run`, each on a table of its own). A
  // stretch starts from a fresh table and reads nothing before its start:
  // of the one before it, only the width its clear code is written at.
  std::vector<std::uint8_t> runApart(const Runner& run) {
    const auto& at = options_.clears;
    const std::size_t n = rule_.size();
    if (!run || options_.clear != ClearPolicy::At || at.size() < 2 || n < kPixelsForTrialsApart)
      return this->run();
    struct Stretch {
      std::vector<std::uint8_t> bytes;  // its clear code first
      std::size_t bits = 0;
      int width = 0;  // the code width at its end
      bool filled = false;
    };
    std::vector<Stretch> stretches(at.size());
    std::vector<std::function<void()>> jobs;
    // Every stretch writes at least its own bits: a stretch may stop once
    // it passes what those finished before it leave of the bound, and once
    // one has, those not yet started are not. The codes where none stops
    // are the same, and an encoding cut short here would have stopped
    // run one stretch after the other as well.
    std::atomic<std::size_t> finishedBits{0};
    std::atomic<bool> stopped{false};
    for (std::size_t c = 0; c < at.size(); ++c)
      jobs.push_back([this, c, n, &at, &stretches, &finishedBits, &stopped] {
        if (stopped.load(std::memory_order_relaxed)) return;
        SearchOptions options = options_;
        if (options.maxBits != SIZE_MAX) options.maxBits -= std::min(options.maxBits, finishedBits.load());
        const std::size_t stretchMaxBits = options.maxBits;
        TrieLease trie(minCodeSize_);
        SearchEncoder alone(rule_, *trie, std::move(options));
        Codes codes(minCodeSize_);
        BitSink sink;
        alone.range(sink, codes, at[c], c + 1 < at.size() ? at[c + 1] : n, false, nullptr);
        finishedBits += sink.bits();
        if (sink.bits() > stretchMaxBits) stopped = true;
        stretches[c].bits = sink.bits();
        stretches[c].width = codes.width();
        stretches[c].filled = alone.filled();
        stretches[c].bytes = sink.finish();
      });
    run(jobs);
    if (stopped) {
      bits_ = std::max(finishedBits.load(), options_.maxBits + 1);
      return {};
    }
    Codes codes(minCodeSize_);
    const int opening = codes.width();
    BitSink sink;
    int width = opening;
    for (const Stretch& s : stretches) {
      sink.put(codes.clear(), width);
      for (std::size_t bit = std::size_t(opening); bit < s.bits;) {
        const unsigned take = unsigned(std::min<std::size_t>(16, s.bits - bit));
        unsigned v = 0;
        for (unsigned k = 0; k < take; ++k, ++bit) v |= unsigned(s.bytes[bit / 8] >> (bit % 8) & 1) << k;
        sink.put(v, int(take));
      }
      width = s.width;
      filled_ = filled_ || s.filled;
      bits_ = sink.bits();
      if (bits_ > options_.maxBits) return {};
    }
    sink.put(codes.eoi(), width);
    return sink.finish();
  }

  // Where to clear, ascending from 0: a shortest path over candidate points.
  // From each point a greedy trial run from a fresh table gives the cost of
  // every stretch that starts there and ends at a later point, clear code
  // included. The points lie 1/pointsPerLife of the first table's life
  // apart (at most 8 × pointsPerLife of them, none closer than 64 pixels).
  // Trials of a large frame go kTrialsAtOnce points at a time, each knowing
  // the costs found before its group: a group can run side by side (with
  // `run`, on tables of their own) and the points come out the same however
  // it is run.
  // firstRun: what run() recorded of a greedy pass over the same pixels, if
  // anything: the first trial run is that pass.
  std::vector<std::size_t> clearPoints(std::size_t pointsPerLife, const Runner& run = {},
                                       const TrialWatch* firstRun = nullptr) {
    const std::size_t n = rule_.size();
    const unsigned lookahead = options_.lookahead;
    options_.lookahead = 0;
    constexpr std::size_t kNone = SIZE_MAX;
    std::vector<std::size_t> best;
    Watch first;
    first.step = kMinStep;
    if (firstRun && firstRun->step == kMinStep)
      first = *firstRun;
    else
      trial(0, first);
    const std::size_t life = first.filled ? first.filled : n;
    const std::size_t maxPoints = 8 * pointsPerLife;
    const std::size_t step = std::max({kMinStep, life / pointsPerLife / kMinStep * kMinStep,
                                       (n / maxPoints + kMinStep - 1) / kMinStep * kMinStep});
    const std::size_t points = (n + step - 1) / step;  // point k is pixel min(k * step, n)
    best.assign(points + 1, kNone);
    std::vector<std::size_t> from(points + 1, 0);
    best[0] = std::size_t(minCodeSize_ + 1);
    auto take = [&](std::size_t k, const Watch& watch) {
      for (std::size_t w = 0; w < watch.at.size(); ++w) {
        if (watch.at[w] < n && watch.at[w] % step) continue;
        std::size_t j = watch.at[w] >= n ? points : watch.at[w] / step;
        std::size_t cost = best[k] + watch.bits[w] + std::size_t(watch.width[w]);
        if (cost < best[j]) {
          best[j] = cost;
          from[j] = k;
        }
      }
    };
    take(0, first);
    // The trials are most of the search even on a small picture; below a
    // few thousand pixels they take less time than handing them round.
    const bool apart = run && n >= kPixelsForTrialsApart;
    std::array<Watch, kTrialsAtOnce> group;
    // Trials too small to run side by side go one at a time: each then
    // knows the costs of all before it, and stops sooner where it falls
    // behind them.
    const std::size_t atOnce = n >= kPixelsForTrialsApart ? kTrialsAtOnce : 1;
    for (std::size_t k0 = 1; k0 < points; k0 += atOnce) {
      const std::size_t k1 = std::min(points, k0 + atOnce);
      std::vector<std::function<void()>> jobs;
      for (std::size_t k = k0; k < k1; ++k) {
        Watch& watch = group[k - k0];
        watch = Watch{};
        watch.step = step;
        watch.best = &best;
        watch.base = best[k];
        if (best[k] == kNone) continue;
        if (apart)
          jobs.push_back([this, k, step, &watch] {
            TrieLease trie(minCodeSize_);
            SearchEncoder alone(rule_, *trie, options_);
            alone.trial(k * step, watch);
          });
        else
          trial(k * step, watch);
      }
      if (apart) run(jobs);
      for (std::size_t k = k0; k < k1; ++k)
        if (group[k - k0].base != kNone) take(k, group[k - k0]);
    }
    options_.lookahead = lookahead;
    std::vector<std::size_t> cuts;
    for (std::size_t j = points; j > 0; j = from[j]) cuts.push_back(from[j] * step);
    if (cuts.empty()) cuts.push_back(0);
    std::reverse(cuts.begin(), cuts.end());
    return cuts;
  }

 private:
  // kSlack: how far behind the best known cost a trial run may fall before
  // it stops, in bits. Half of 1024 costs the clear search a tenth less
  // time for 0.02 % more bytes lossless, 0.05 % at most lossy.
  static constexpr std::size_t kMinStep = 64, kSlack = 512;
  static constexpr std::size_t kTrialsAtOnce = 4, kPixelsForTrialsApart = 1 << 14;

  using Watch = TrialWatch;

  // A greedy trial run from a fresh table at `begin`, reported to `watch`.
  void trial(std::size_t begin, Watch& watch) {
    BitSink sink{BitSink::Counting{}};
    Codes codes(minCodeSize_);
    range(sink, codes, begin, rule_.size(), false, &watch);
  }

  // Records the points a trial run has passed; false where it falls behind.
  bool watched(Watch& watch, std::size_t pos, std::size_t end, std::size_t& next, std::size_t bits, int width) {
    if (!watch.filled && nextEntry_ >= kMaxCodes) watch.filled = pos;
    for (; next <= pos || (pos >= end && next < end + watch.step); next += watch.step) {
      watch.at.push_back(std::min(next, end));
      watch.bits.push_back(bits);
      watch.width.push_back(width);
      if (watch.best && next < end) {
        std::size_t known = (*watch.best)[next / watch.step], cost = watch.base + bits + std::size_t(width);
        watch.behind = known != SIZE_MAX && cost >= known;
        if (known != SIZE_MAX && cost > known + kSlack) return false;
      }
    }
    return true;
  }

  // [begin, end) after a clear code, from a fresh table. A trial run (with a
  // watch) stops where it falls far behind, and once the table has been
  // full for as long as it took to fill unless it is still the best way to
  // the points it passes: a table that keeps paying may stay to the end.
  void range(BitSink& sink, Codes& codes, std::size_t begin, std::size_t end, bool clearWhenFull, Watch* watch) {
    end_ = end;
    const unsigned clear = codes.clear();
    auto fresh = [&] {
      sink.put(clear, codes.width());
      codes.reset();
      trie_.reset();
      nextEntry_ = clear + 2;
      pending_ = -1;
      ahead_.pos = kNowhere;
    };
    fresh();
    const std::size_t startBits = sink.bits();
    std::size_t pos = begin, nextWatch = watch ? (begin / watch->step + 1) * watch->step : 0;
    while (pos < end) {
      Phrase p = choose(pos);
      if (pending_ >= 0 && nextEntry_ < kMaxCodes) {
        // The entry the decoder defines here: the phrase before and the
        // first symbol of this one, which for the virtual entry is the
        // first of the phrase before.
        if (p.virtualEntry)
          trie_.add(unsigned(pending_), trie_.lead(unsigned(pending_)), nextEntry_);
        else
          trie_.addNew(unsigned(pending_), trie_.lead(p.code), nextEntry_);
        ++nextEntry_;
      }
      if (p.virtualEntry) p.code = nextEntry_ - 1;
      sink.put(p.code, codes.width());
      codes.afterCode();
      pending_ = int(p.code);
      pos += p.length;
      if (sink.bits() > options_.maxBits) break;
      if (watch && !watched(*watch, pos, end, nextWatch, sink.bits() - startBits, codes.width())) break;
      if (watch && watch->filled && pos - watch->filled >= watch->filled - begin && watch->behind) break;
      if (clearWhenFull && nextEntry_ >= kMaxCodes && pos < end) {
        filled_ = true;
        fresh();
      }
    }
    if (nextEntry_ >= kMaxCodes) filled_ = true;
  }

  struct Phrase {
    unsigned code = 0;
    unsigned length = 0;
    bool virtualEntry = false;
  };

  // The longest match at pos, the node it ends on (one of them), and whether
  // the entry the decoder is about to define matches as far.
  struct Match {
    unsigned node = 0;
    unsigned length = 0;
  };

  // The strings a walk follows at once: past this many, later ones are
  // dropped. Held in place, as a walk is the innermost loop of the search.
  static constexpr std::size_t kMaxActive = 24;
  struct Nodes {
    std::array<std::uint16_t, kMaxActive> at;
    std::size_t size = 0;
    void add(unsigned code) {
      if (size < kMaxActive) at[size++] = std::uint16_t(code);
    }
  };

  // With kWatch, `touched` is set where the walk looks at the children of
  // `watch`: a walk that does not stays the same once `watch` gains one.
  template <bool kWatch = false>
  [[gnu::always_inline]] Match longest(std::size_t pos, unsigned watch = 0, bool* touched = nullptr) {
    // Most phrases are a pixel or two of one symbol each: those are walked
    // here, without a call.
    Nodes active;
    rule_.first(pos, [&](unsigned s) { active.add(s); });
    if (!active.size) return {};
    std::size_t p = pos + 1;
    if (active.size == 1) {
      unsigned node = active.at[0];
      if (walkPlain<kWatch>(node, p, watch, touched) || p >= end_) return {node, unsigned(p - pos)};
      active.at[0] = std::uint16_t(node);
    }
    return longestOn<kWatch>(pos, p, active, watch, touched);
  }

  // Walks node on from p over pixels with one symbol each, to the end or to
  // a pixel with several: true where it stopped at a symbol node has no
  // child for, which ends the match.
  template <bool kWatch>
  [[gnu::always_inline]] bool walkPlain(unsigned& node, std::size_t& p, unsigned watch, bool* touched) {
    int s;
    while (p < end_ && (s = rule_.only(p)) >= 0) {
      if constexpr (kWatch) *touched |= node == watch;
      const unsigned c = trie_.childOnWalk(node, unsigned(s));
      if (!c) return true;
      node = c;
      ++p;
    }
    return false;
  }

  // longest() on from p, where the strings of `from` match [pos, p): the
  // walk goes on in `from` itself, which the caller has no more use for.
  // Throughout, the strings of `active` match [pos, p) and the first of them
  // is the match: it is read once, at the end.
  template <bool kWatch>
  Match longestOn(std::size_t pos, std::size_t p, Nodes& from, unsigned watch, bool* touched) {
    Nodes b;
    Nodes* active = &from;
    Nodes* next = &b;
    while (p < end_) {
      next->size = 0;
      auto at = [&] {
        if constexpr (requires { rule_.pixel(p); })
          return rule_.pixel(p);
        else
          return p;
      }();
      for (std::size_t k = 0; k < active->size; ++k) {
        if constexpr (kWatch) *touched |= active->at[k] == watch;
        rule_.extend(trie_, active->at[k], at, [&](unsigned code) { next->add(code); });
      }
      if (!next->size) break;
      std::swap(active, next);
      ++p;
      if (active->size == 1 && p < end_) {
        // One string so far and pixels with one symbol each: a plain walk.
        unsigned node = active->at[0];
        if (walkPlain<kWatch>(node, p, watch, touched)) return {node, unsigned(p - pos)};
        active->at[0] = std::uint16_t(node);
      }
    }
    return {active->at[0], unsigned(p - pos)};
  }

  // Whether the string of `prev`, the phrase before pos, followed by its own
  // first symbol fits at pos: the entry a decoder defines as it reads this
  // very code. Spells that phrase where it was left unspelt and is wanted.
  unsigned virtualLength(int prev, std::size_t pos) {
    if (prev < 0 || nextEntry_ >= kMaxCodes) return 0;
    const unsigned len = trie_.length(unsigned(prev)), lead = trie_.lead(unsigned(prev));
    if (pos + len + 1 > end_ || !rule_.allows(pos, lead)) return 0;
    const std::uint8_t* prevString = chosenAt(pos - len);
    if (!spelt_) {
      if constexpr (!kFixed) trie_.spell(unsigned(prev), chosen(pos - len));
      spelt_ = true;
    }
    for (unsigned k = 1; k < len; ++k)
      if (!rule_.allows(pos + k, prevString[k])) return 0;
    return rule_.allows(pos + len, lead) ? len + 1 : 0;
  }

  Phrase choose(std::size_t pos) {
    const Match m = ahead_.pos == pos ? ahead_.match : longest(pos);
    ahead_.pos = kNowhere;
    slide(pos);
    const unsigned v = virtualLength(pending_, pos);
    if (v > m.length) {
      // Spelt by virtualLength(), which found it fits.
      const std::uint8_t* prevString = chosenAt(pos - trie_.length(unsigned(pending_)));
      if constexpr (!kFixed) {
        std::copy(prevString, prevString + v - 1, chosen(pos));
        *chosen(pos + v - 1) = prevString[0];
      }
      spelt_ = true;
      // Found only if the walk dropped it: the string is in the table already.
      if (unsigned code = trie_.child(unsigned(pending_), prevString[0])) return {code, v, false};
      return {0, v, true};
    }
    unsigned node = m.node;
    // A phrase chosen by the longest match alone is spelt only if the next
    // one asks: most never do, as the virtual entry rarely fits.
    spelt_ = options_.lookahead && m.length > 1 && pos + m.length < end_;
    if (spelt_) {
      if constexpr (!kFixed) trie_.spell(node, chosen(pos));
      unsigned bestReach = 0, bestLen = m.length;
      // The phrase after this one starts where the chosen one ends, and its
      // longest match is walked here already: the table gains one entry
      // before then, a child of the phrase before this one, which leaves
      // that walk as it is unless it looked at that phrase's children.
      Match after;
      bool afterTouched = true;
      const bool grows = pending_ >= 0 && nextEntry_ < kMaxCodes;
      for (unsigned l = m.length; l >= 1 && l + options_.shorterBy >= m.length; --l) {
        // A shorter phrase reaches no further than its length and the
        // longest string there is (or the entry about to be defined): in
        // long runs that rules out all but the longest match unwalked.
        if (l < m.length) {
          const unsigned most = l + std::max(trie_.longestString(), l + 1);
          if (most < options_.lookahead || most - (options_.lookahead - 1) <= bestReach) break;
          // Nor further than the longest string that starts with a symbol
          // the pixel there may start a phrase with.
          unsigned from = 0;
          rule_.first(pos + l, [&](unsigned s) { from = std::max(from, trie_.longestFrom(s)); });
          const unsigned here = l + std::max(from, l + 1);
          if (here < options_.lookahead || here - (options_.lookahead - 1) <= bestReach) continue;
        }
        bool touched = false;
        const Match next = grows ? longest<true>(pos + l, unsigned(pending_), &touched) : longest(pos + l);
        unsigned reach = l + std::max(next.length, virtualAfter(pos, l));
        if (l < m.length) reach = reach >= options_.lookahead ? reach - (options_.lookahead - 1) : 0;
        if (reach > bestReach) {
          bestReach = reach;
          bestLen = l;
          after = next;
          afterTouched = touched;
        }
      }
      if (!afterTouched) ahead_ = {pos + bestLen, after};
      // Spelt already: the chosen phrase is a prefix of the longest match.
      while (trie_.length(node) > bestLen) node = trie_.parent(node);
      return {node, trie_.length(node), false};
    }
    return {node, trie_.length(node), false};
  }

  // The symbols chosen are read back no further than the phrase before, and
  // written no further ahead than one phrase and the virtual entry's symbol:
  // a window of a few table lengths holds them, whatever the frame's size.
  static constexpr std::size_t kReach = kMaxCodes + 2, kWindow = 4 * kReach;
  // Where each pixel allows one symbol (the rule gives them as symbols()),
  // those are the symbols chosen: read there, nothing is spelt.
  static constexpr bool kFixed = requires(const Rule& r) { r.symbols(); };
  std::uint8_t* chosen(std::size_t pos) { return &chosen_[pos - base_]; }
  const std::uint8_t* chosenAt(std::size_t pos) const {
    if constexpr (kFixed)
      return rule_.symbols() + pos;
    else
      return &chosen_[pos - base_];
  }
  // Moves the window so that it holds [pos - kReach, pos + kReach). A range
  // that starts over from a fresh table reads nothing before its start.
  void slide(std::size_t pos) {
    if constexpr (kFixed) return;
    if (pos >= base_ && pos + kReach <= base_ + kWindow) return;
    const std::size_t from = pos > kReach ? pos - kReach : 0;
    if (from > base_ && from < base_ + kWindow)
      std::copy(chosen_.get() + (from - base_), chosen_.get() + kWindow, chosen_.get());
    base_ = from;
  }

  // The virtual entry's reach after taking the first l symbols of the string
  // spelt at chosen_[pos..].
  unsigned virtualAfter(std::size_t pos, unsigned l) const {
    if (nextEntry_ + 1 >= kMaxCodes) return 0;
    std::size_t at = pos + l;
    if (at + l + 1 > end_) return 0;
    for (unsigned k = 0; k < l; ++k)
      if (!rule_.allows(at + k, *chosenAt(pos + k))) return 0;
    return rule_.allows(at + l, *chosenAt(pos)) ? l + 1 : 0;
  }

  // The longest match at a pixel ahead, walked while choosing the phrase
  // before it; kNowhere for none.
  static constexpr std::size_t kNowhere = SIZE_MAX;
  struct Ahead {
    std::size_t pos = kNowhere;
    Match match;
  };
  Ahead ahead_;
  const Rule& rule_;
  int minCodeSize_;
  SearchOptions options_;
  std::unique_ptr<Trie> own_;
  Trie& trie_;
  // Left unset: a pixel's symbol is read back only once it is chosen, and
  // clearing the window cost more than a small frame's encoding.
  std::unique_ptr<std::uint8_t[]> chosen_{kFixed ? nullptr : new std::uint8_t[kWindow]};
  std::size_t base_ = 0;  // the pixel chosen_[0] stands for
  unsigned nextEntry_ = 0;
  int pending_ = -1;
  bool spelt_ = false;  // whether chosen_ holds the string of pending_ yet
  std::size_t end_ = 0;
  std::size_t bits_ = 0;
  bool filled_ = false;
};

}  // namespace gif::lzw
