// The greedy LZW encoder (longest match, clear when the table is full) and the
// sub-blocks the codes are stored in.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "gif/lzw.h"
#include "gif/lzw_pack.h"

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

namespace {

// The child table of greedy encodings, kept by each thread from one encoding
// to the next: emptying only the slots an encoding defined costs far less than
// a fresh table of 4096 x alphabet entries for every image.
struct ChildTable {
  // child[code << minCodeSize | pixel]: that string extended, 0 for none.
  // Zeroed by the system as it is first touched: a small picture reaches
  // few of its 4096 x alphabet entries, and filling them all would make
  // every page of its two megabytes resident.
  struct Free {
    void operator()(std::uint16_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint16_t[], Free> child;
  std::vector<std::uint32_t> defined;
  // Runs of one pixel: runs[p][k - 1] is the code of k pixels p. A run is
  // defined only after the run one shorter was written, so the codes of every
  // length up to the longest are there. runLength[code]: how many pixels of
  // one value the code stands for, 0 when it is no run.
  std::array<std::vector<std::uint16_t>, 256> runs;
  std::vector<std::uint16_t> runLength = std::vector<std::uint16_t>(kMaxCodes, 0);
};

// One for each code size, each made on a thread's first greedy encoding of
// that size: held in place, the 14 KB each would be set up for every
// thread, the optimiser's workers too, which never encode greedily, and a
// picture's images mostly share one or two sizes of the nine.
thread_local std::array<std::unique_ptr<ChildTable>, 9> threadTables;

ChildTable& tableOfThread(int minCodeSize) {
  std::unique_ptr<ChildTable>& t = threadTables[std::size_t(minCodeSize)];
  if (!t) t = std::make_unique<ChildTable>();
  return *t;
}

class BorrowedTable {
 public:
  // direct: with the table of every code by every pixel.
  BorrowedTable(int minCodeSize, bool direct) : alphabet_(1u << minCodeSize) {
    t_ = &tableOfThread(minCodeSize);
    if (direct && !t_->child) {
      t_->child.reset(static_cast<std::uint16_t*>(std::calloc(std::size_t(kMaxCodes) << minCodeSize, 2)));
      if (!t_->child) throw std::bad_alloc();
    }
    startRuns();
  }
  // Whatever ends the encoding, the table is left empty for the next.
  ~BorrowedTable() { empty(); }
  BorrowedTable(const BorrowedTable&) = delete;
  BorrowedTable& operator=(const BorrowedTable&) = delete;
  ChildTable& operator*() { return *t_; }
  void empty() {
    for (std::uint32_t slot : t_->defined) t_->child[slot] = 0;  // defined only with the direct table
    t_->defined.clear();
    startRuns();
  }

 private:
  void startRuns() {
    for (unsigned p = 0; p < alphabet_; ++p) {
      t_->runs[p].assign(1, std::uint16_t(p));
      t_->runLength[p] = 1;
    }
  }
  unsigned alphabet_;
  ChildTable* t_;
};

// A string's children in the table of every code by every pixel.
class DirectChildren {
 public:
  DirectChildren(ChildTable& t, int minCodeSize)
      : child_(t.child.get()), defined_(t.defined), shift_(unsigned(minCodeSize)) {}
  std::uint16_t get(unsigned code, unsigned pixel) const { return child_[(code << shift_) | pixel]; }
  void set(unsigned code, unsigned pixel, unsigned child) {
    const std::uint32_t slot = std::uint32_t((code << shift_) | pixel);
    defined_.push_back(slot);
    child_[slot] = std::uint16_t(child);
  }
  void empty() {}  // the borrowed table empties itself

 private:
  std::uint16_t* child_;
  std::vector<std::uint32_t>& defined_;
  unsigned shift_;
};

// A string's children in an open-addressed table of four slots a code,
// 64 KB, each slot holding code, pixel and child in 32 bits.
class HashedChildren {
 public:
  std::uint16_t get(unsigned code, unsigned pixel) const {
    const std::uint32_t k = std::uint32_t(code) << 8 | pixel;
    for (std::uint32_t h = hash(k);; h = (h + 1) & (kSlots - 1)) {
      const std::uint32_t v = slots_[h];
      if (v == kEmpty) return 0;
      if (v >> 12 == k) return std::uint16_t(v & 0xFFF);
    }
  }
  void set(unsigned code, unsigned pixel, unsigned child) {
    const std::uint32_t k = std::uint32_t(code) << 8 | pixel;
    std::uint32_t h = hash(k);
    while (slots_[h] != kEmpty) h = (h + 1) & (kSlots - 1);
    slots_[h] = k << 12 | child;
    used_.push_back(h);
  }
  void empty() {
    for (std::uint32_t h : used_) slots_[h] = kEmpty;
    used_.clear();
  }

 private:
  static constexpr std::uint32_t kSlots = 4 * kMaxCodes, kEmpty = 0xFFFFFFFF;
  static std::uint32_t hash(std::uint32_t k) { return (k * 0x9E3779B1u) >> 18; }
  std::vector<std::uint32_t> slots_ = std::vector<std::uint32_t>(kSlots, kEmpty);
  std::vector<std::uint32_t> used_;
};

// The codes of `pixels` from a table just cleared (the clear code itself not
// written), with a clear code wherever the table fills.
template <class Children>
void greedyCodes(std::span<const std::uint8_t> pixels, Codes& codes, CodeWriter& sink, BorrowedTable& table,
                 Children& children) {
  ChildTable& t = *table;
  std::uint16_t* const runLength = t.runLength.data();
  const std::uint8_t* p = pixels.data();
  const std::uint8_t* const end = p + pixels.size();
  // The encoder defines an entry as it emits, one step ahead of the decoder.
  unsigned nextEntry = codes.clear() + 2;
  while (p < end) {
    unsigned code = *p;
    // Screens are mostly runs of one colour: the longest run known is the
    // code the walk through the table would reach, found without the walk.
    if (const std::vector<std::uint16_t>& run = t.runs[code]; run.size() > 1 && p + 1 < end && p[1] == code) {
      const std::size_t k = runFrom(p, std::min<std::size_t>(run.size(), std::size_t(end - p)));
      code = run[k - 1];
      p += k;
    } else {
      ++p;
    }
    while (p < end) {
      const std::uint16_t c = children.get(code, *p);
      if (!c) break;
      code = c;
      ++p;
    }
    sink.put(code, codes.width());
    codes.afterCode();
    if (p == end) break;
    if (nextEntry < kMaxCodes) {
      children.set(code, *p, nextEntry);
      // A run one longer than the longest of its pixel.
      std::vector<std::uint16_t>& run = t.runs[*p];
      const unsigned k = runLength[code];
      runLength[nextEntry] = 0;
      if (k == run.size() && run.back() == code) {
        run.push_back(std::uint16_t(nextEntry));
        runLength[nextEntry] = std::uint16_t(k + 1);
      }
      ++nextEntry;
    } else {
      sink.put(codes.clear(), codes.width());
      codes.reset();
      table.empty();
      children.empty();
      nextEntry = codes.clear() + 2;
    }
  }
}

}  // namespace

std::vector<std::uint8_t> encodeGreedy(std::span<const std::uint8_t> pixels, int minCodeSize, GreedyTable kind) {
  Codes codes(minCodeSize);
  std::vector<std::uint8_t> out;
  CodeWriter sink(out, pixels.size());
  BorrowedTable table(minCodeSize, kind == GreedyTable::Kept);
  sink.put(codes.clear(), codes.width());
  if (kind == GreedyTable::Kept) {
    DirectChildren children(*table, minCodeSize);
    greedyCodes(pixels, codes, sink, table, children);
  } else {
    HashedChildren children;
    greedyCodes(pixels, codes, sink, table, children);
  }
  sink.put(codes.eoi(), codes.width());
  sink.finish();
  return out;
}

std::vector<std::uint8_t> decodeCodes(std::span<const std::uint8_t> codes, int minCodeSize, std::size_t count) {
  Strings strings(minCodeSize);
  const unsigned clear = 1u << minCodeSize, eoi = clear + 1;
  std::vector<std::uint8_t> out;
  out.reserve(count);
  // Bits come in a byte at a time, least significant first; a code is
  // taken once the bits held cover its width.
  std::uint64_t held = 0;
  unsigned heldBits = 0;
  std::size_t byte = 0;
  unsigned next = clear + 2, width = unsigned(minCodeSize) + 1;
  int prev = -1;
  while (out.size() < count) {
    while (heldBits < width && byte < codes.size()) {
      held |= std::uint64_t(codes[byte++]) << heldBits;
      heldBits += 8;
    }
    if (heldBits < width) break;
    const unsigned code = unsigned(held) & ((1u << width) - 1);
    held >>= width;
    heldBits -= width;
    if (code == clear) {
      next = clear + 2;
      width = unsigned(minCodeSize) + 1;
      prev = -1;
      continue;
    }
    if (code == eoi || code > next || (prev < 0 && code > clear)) break;
    if (prev >= 0 && next < kMaxCodes) {
      strings.define(next, unsigned(prev), code);
      ++next;
      if (next == (1u << width) && width < 12) ++width;
    }
    strings.append(code, out, count);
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
