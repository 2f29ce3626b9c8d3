#pragma once
// An LZW encoder that chooses its own parse. Each pixel may be written with
// any of a few symbols (a pixel that a frame leaves as it was can be its
// colour or the transparent index; a lossy pixel any colour close enough), so
// the encoder walks every string of its table that the pixels allow.
// Flexible parsing looks one phrase ahead: of the prefixes of the longest
// match it takes the one after which the next match reaches furthest. When
// the table is full it clears, keeps the table frozen, or clears once the
// frozen table stops paying; the caller tries them and keeps the smallest.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "gif/lzw.h"

namespace gif::lzw {

class Trie {
 public:
  explicit Trie(int minCodeSize)
      : alphabet_(1u << minCodeSize),
        child_(std::size_t(kMaxCodes) << minCodeSize, 0),
        firstChild_(kMaxCodes, 0),
        sibling_(kMaxCodes, 0),
        parent_(kMaxCodes, 0),
        symbol_(kMaxCodes, 0),
        length_(kMaxCodes, 1) {
    for (unsigned s = 0; s < alphabet_; ++s) symbol_[s] = std::uint8_t(s);
  }
  std::uint16_t child(unsigned node, unsigned s) const { return child_[node * alphabet_ + s]; }
  std::uint16_t firstChild(unsigned node) const { return firstChild_[node]; }
  std::uint16_t sibling(unsigned code) const { return sibling_[code]; }
  std::uint8_t symbol(unsigned code) const { return symbol_[code]; }
  unsigned length(unsigned code) const { return length_[code]; }
  unsigned parent(unsigned code) const { return parent_[code]; }
  unsigned alphabet() const { return alphabet_; }

  void add(unsigned node, unsigned s, unsigned code) {
    child_[node * alphabet_ + s] = std::uint16_t(code);
    sibling_[code] = firstChild_[node];
    firstChild_[node] = std::uint16_t(code);
    parent_[code] = std::uint16_t(node);
    symbol_[code] = std::uint8_t(s);
    length_[code] = std::uint16_t(length_[node] + 1);
    defined_.push_back(std::uint16_t(code));
  }
  void reset() {
    for (std::uint16_t code : defined_) {
      child_[parent_[code] * alphabet_ + symbol_[code]] = 0;
      firstChild_[parent_[code]] = 0;
    }
    defined_.clear();
  }
  // The string of `code`, written at out[0 .. length).
  void spell(unsigned code, std::uint8_t* out) const {
    for (unsigned i = length_[code]; i-- > 0;) {
      out[i] = symbol_[code];
      code = parent_[code];
    }
  }

 private:
  unsigned alphabet_;
  std::vector<std::uint16_t> child_, firstChild_, sibling_, parent_;
  std::vector<std::uint8_t> symbol_;
  std::vector<std::uint16_t> length_;
  std::vector<std::uint16_t> defined_;
};

enum class ClearPolicy { WhenFull, Never, WhenWorse, Planned };

struct SearchOptions {
  ClearPolicy clear = ClearPolicy::WhenFull;
  // Flexible parsing: a shorter phrase only when the next one then reaches at
  // least this many pixels further than after the longest (0: greedy).
  unsigned lookahead = 1;
};

// Rule: size(); first(pos, add) calls add(symbol) for each symbol a phrase may
// start with at pos; extend(trie, node, pos, add) calls add(code) for each
// child of node the pixel at pos allows; allows(pos, symbol).
template <class Rule>
class SearchEncoder {
 public:
  SearchEncoder(const Rule& rule, int minCodeSize, SearchOptions options)
      : rule_(rule), minCodeSize_(minCodeSize), options_(options), trie_(minCodeSize), chosen_(rule.size()) {}

  std::vector<std::uint8_t> run() {
    Codes codes(minCodeSize_);
    BitSink sink;
    if (options_.clear == ClearPolicy::Planned)
      planned(sink, codes);
    else
      range(sink, codes, 0, rule_.size(), options_.clear, nullptr, nullptr);
    sink.put(codes.eoi(), codes.width());
    return sink.finish();
  }

  const std::vector<std::uint8_t>& chosen() const { return chosen_; }

 private:
  static constexpr std::size_t kWindow = 2048, kStep = 1024;
  static constexpr std::size_t kMaxActive = 24;

  // [begin, end) from a fresh table, after a clear code. bitsAt[k] gets the
  // bits written once pixel begin + k - 1 is, fill the pixel where the table
  // filled up.
  void range(BitSink& sink, Codes& codes, std::size_t begin, std::size_t end, ClearPolicy policy,
             std::vector<std::size_t>* bitsAt, std::size_t* fill) {
    end_ = end;
    const unsigned clear = codes.clear();
    const std::size_t base = sink.bits();
    sink.put(clear, codes.width());
    codes.reset();
    trie_.reset();
    nextEntry_ = clear + 2;
    pending_ = -1;
    if (bitsAt) bitsAt->assign(end - begin + 1, 0);
    std::size_t pos = begin, fullAt = 0, fullBits = 0, sinceClearPos = begin, sinceClearBits = sink.bits();
    double fullRatio = 0;
    while (pos < end) {
      Phrase p = choose(pos);
      if (pending_ >= 0 && nextEntry_ < kMaxCodes) {
        if (p.virtualEntry) {
          trie_.add(unsigned(pending_), chosen_[pos - trie_.length(unsigned(pending_))], nextEntry_);
        } else if (!trie_.child(unsigned(pending_), chosen_[pos])) {
          trie_.add(unsigned(pending_), chosen_[pos], nextEntry_);
        }
        ++nextEntry_;
        if (nextEntry_ == kMaxCodes && fill) *fill = pos;
      }
      if (p.virtualEntry) p.code = nextEntry_ - 1;
      sink.put(p.code, codes.width());
      codes.afterCode();
      pending_ = int(p.code);
      pos += p.length;
      if (bitsAt)
        for (std::size_t k = pos - p.length + 1; k <= pos; ++k) (*bitsAt)[k - begin] = sink.bits() - base;
      if (nextEntry_ < kMaxCodes || pos >= end) continue;
      bool clearNow = false;
      if (policy == ClearPolicy::WhenFull) {
        clearNow = true;
      } else if (policy == ClearPolicy::WhenWorse) {
        if (!fullAt) {
          fullAt = pos;
          fullBits = sink.bits();
          fullRatio = double(pos - sinceClearPos) / double(fullBits - sinceClearBits);
        } else if (pos - fullAt >= kWindow) {
          double recent = double(pos - fullAt) / double(sink.bits() - fullBits);
          clearNow = recent < fullRatio * 0.92;
          fullAt = pos;
          fullBits = sink.bits();
        }
      }
      if (clearNow) {
        sink.put(clear, codes.width());
        codes.reset();
        trie_.reset();
        nextEntry_ = clear + 2;
        pending_ = -1;
        fullAt = 0;
        sinceClearPos = pos;
        sinceClearBits = sink.bits();
      }
    }
  }

  // Clears where a fresh table would do better than the full one: after the
  // table fills, every kStep pixels the frozen table's cost over the next
  // stretch (as long as the last table took to fill) is held against a fresh
  // table's over the same pixels.
  void planned(BitSink& sink, Codes& codes) {
    const std::size_t n = rule_.size();
    std::vector<std::size_t> frozenBits;
    std::size_t a = 0;
    while (a < n) {
      std::size_t fill = 0, b = n;
      {
        BitSink trial;
        Codes trialCodes(minCodeSize_);
        range(trial, trialCodes, a, n, ClearPolicy::Never, &frozenBits, &fill);
      }
      if (fill) {
        const std::size_t stretch = std::max<std::size_t>(fill - a, kStep);
        for (std::size_t c = fill; c < n; c += kStep) {
          std::size_t e = std::min(n, c + stretch);
          BitSink trial;
          Codes trialCodes(minCodeSize_);
          trialCodes.reset();
          range(trial, trialCodes, c, e, ClearPolicy::Never, nullptr, nullptr);
          std::size_t fresh = trial.bits() + 12;
          if (fresh < frozenBits[e - a] - frozenBits[c - a]) {
            b = c;
            break;
          }
        }
      }
      range(sink, codes, a, b, ClearPolicy::Never, nullptr, nullptr);
      a = b;
    }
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

  Match longest(std::size_t pos) {
    active_.clear();
    rule_.first(pos, [&](unsigned s) { active_.push_back(std::uint16_t(s)); });
    Match m;
    if (active_.empty()) return m;
    m = {active_[0], 1};
    std::size_t p = pos + 1;
    while (p < end_) {
      next_.clear();
      for (std::uint16_t node : active_) {
        rule_.extend(trie_, node, p, [&](unsigned code) {
          if (next_.size() < kMaxActive) next_.push_back(std::uint16_t(code));
        });
      }
      if (next_.empty()) break;
      std::swap(active_, next_);
      m = {active_[0], unsigned(p - pos + 1)};
      ++p;
    }
    return m;
  }

  // Whether the string of `prev` followed by its own first symbol fits at pos:
  // the entry a decoder defines as it reads this very code.
  unsigned virtualLength(int prev, std::size_t pos, const std::uint8_t* prevString) const {
    if (prev < 0 || nextEntry_ >= kMaxCodes) return 0;
    unsigned len = trie_.length(unsigned(prev));
    if (pos + len + 1 > end_) return 0;
    for (unsigned k = 0; k < len; ++k)
      if (!rule_.allows(pos + k, prevString[k])) return 0;
    return rule_.allows(pos + len, prevString[0]) ? len + 1 : 0;
  }

  Phrase choose(std::size_t pos) {
    Match m = longest(pos);
    const std::uint8_t* prevString = pending_ >= 0 ? &chosen_[pos - trie_.length(unsigned(pending_))] : nullptr;
    unsigned v = virtualLength(pending_, pos, prevString);
    if (v > m.length) {
      std::copy(prevString, prevString + v - 1, &chosen_[pos]);
      chosen_[pos + v - 1] = prevString[0];
      // Found only if the walk dropped it: the string is in the table already.
      if (unsigned code = trie_.child(unsigned(pending_), prevString[0])) return {code, v, false};
      return {0, v, true};
    }
    unsigned node = m.node;
    if (options_.lookahead && m.length > 1 && pos + m.length < end_) {
      trie_.spell(node, &chosen_[pos]);
      unsigned bestReach = 0, bestLen = m.length;
      for (unsigned l = m.length; l >= 1; --l) {
        unsigned reach = l + std::max(longest(pos + l).length, virtualAfter(pos, l));
        if (l < m.length) reach = reach >= options_.lookahead ? reach - (options_.lookahead - 1) : 0;
        if (reach > bestReach) {
          bestReach = reach;
          bestLen = l;
        }
      }
      while (trie_.length(node) > bestLen) node = trie_.parent(node);
    }
    trie_.spell(node, &chosen_[pos]);
    return {node, trie_.length(node), false};
  }

  // The virtual entry's reach after taking the first l symbols of the string
  // spelt at chosen_[pos..].
  unsigned virtualAfter(std::size_t pos, unsigned l) const {
    if (nextEntry_ + 1 >= kMaxCodes) return 0;
    std::size_t at = pos + l;
    if (at + l + 1 > end_) return 0;
    for (unsigned k = 0; k < l; ++k)
      if (!rule_.allows(at + k, chosen_[pos + k])) return 0;
    return rule_.allows(at + l, chosen_[pos]) ? l + 1 : 0;
  }

  const Rule& rule_;
  int minCodeSize_;
  SearchOptions options_;
  Trie trie_;
  std::vector<std::uint8_t> chosen_;
  std::vector<std::uint16_t> active_, next_;
  unsigned nextEntry_ = 0;
  int pending_ = -1;
  std::size_t end_ = 0;
};

}  // namespace gif::lzw
