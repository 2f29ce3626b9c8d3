// The session cast: each change of the screen as a cropped, lossless GIF frame with
// its real delay, the trailer rewritten after every frame.
#include "platform/record/cast_recorder.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "gif/gif.h"
#include "gif/writer.h"
#include "platform/console/cursor_blink.h"
#include "platform/console/font.h"

namespace pix {

namespace {

constexpr int W = EgaModel::Width, H = EgaModel::Height;
constexpr std::uint8_t kTrailer = 0x3B;
// The delay a frame carries until the next one tells how long it lasted:
// what a viewer shows of a session that ended without a word.
constexpr long kOpenDelayCs = long(CastRecorder::kLongestPauseSeconds * 100);
// Offset of the delay in a frame's bytes: 21 F9 04 <flags> <delay lo> <delay hi>.
constexpr std::size_t kDelayOffset = 4;
// A frame before the one written is written again with it, for its delay,
// when it is at most this long.
constexpr std::size_t kRewrittenBytes = 4096;
// Rectangles of at least this many pixels are kept with their bytes.
constexpr std::size_t kKeptPixels = 16384;

long centiseconds(double seconds) { return std::lround(seconds * 100); }

static_assert(sizeof(Cell) == 2, "a row of cells compares as bytes");

using Palette = std::array<std::uint8_t, 16>;

const std::uint8_t* line(const CastBytes& p, int y) { return p.data() + std::size_t(y) * W; }
std::uint8_t* line(CastBytes& p, int y) { return p.data() + std::size_t(y) * W; }

// The attributes that are not their own index (another attribute shows the
// same colour): few, so a line is mapped as it is and then once for each.
struct Remaps {
  int n = 0;
  std::uint8_t from[16], to[16];
};

Remaps remapsOf(const std::array<std::uint8_t, 16>& canon) {
  Remaps r;
  for (int a = 0; a < 16; ++a)
    if (canon[std::size_t(a)] != a) {
      r.from[r.n] = std::uint8_t(a);
      r.to[r.n++] = canon[std::size_t(a)];
    }
  return r;
}

// A line of attributes into a line of indices: to[i] = canon[from[i] & 15];
// whether any index changed. Without branches or table look-ups, so that
// the compiler does it many bytes at a time.
bool mapLine(const std::uint8_t* __restrict from, std::uint8_t* __restrict to, const Remaps& remaps) {
  std::uint8_t diff = 0;
  if (remaps.n == 0) {
    // Most lines of a damaged row stayed as they were. Indices stay below
    // 16, so a line equal to its indices is mapped already.
    if (std::memcmp(from, to, W) == 0) return false;
    for (int x = 0; x < W; ++x) {
      const std::uint8_t index = from[x] & 15;
      diff |= std::uint8_t(index ^ to[x]);
      to[x] = index;
    }
    return diff != 0;
  }
  std::uint8_t mapped[W];
  for (int x = 0; x < W; ++x) mapped[x] = from[x] & 15;
  for (int i = 0; i < remaps.n; ++i) {
    const std::uint8_t a = remaps.from[i], b = remaps.to[i];
    for (int x = 0; x < W; ++x) mapped[x] = mapped[x] == a ? b : mapped[x];
  }
  for (int x = 0; x < W; ++x) diff |= std::uint8_t(mapped[x] ^ to[x]);
  if (diff) std::memcpy(to, mapped, W);
  return diff != 0;
}

// Whether any of the n indices in `which` is on the line.
bool holdsAny(const std::uint8_t* __restrict p, const std::uint8_t* which, int n) {
  for (int i = 0; i < n; ++i) {
    const std::uint8_t v = which[i];
    std::uint8_t found = 0;
    for (int x = 0; x < W; ++x) found |= std::uint8_t(p[x] == v);
    if (found) return true;
  }
  return false;
}

constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;
static_assert(EgaModel::CellW == 8, "a cell's row of pixels is one word");
static_assert(std::endian::native == std::endian::little, "a word's first byte is its lowest");

// For each row of a glyph, the byte of its leftmost pixel first: 0xFF where
// the glyph draws, 0 where the background shows.
const std::array<std::uint64_t, 256>& glyphRowMasks() {
  static const auto masks = [] {
    std::array<std::uint64_t, 256> m{};
    for (int bits = 0; bits < 256; ++bits)
      for (int x = 0; x < 8; ++x)
        if (bits & (0x80 >> x)) m[std::size_t(bits)] |= std::uint64_t(0xFF) << (8 * x);
    return m;
  }();
  return masks;
}

// Each attribute as the first attribute of the palette with its colour.
Palette canonical(const Palette& pal) {
  Palette canon;
  for (int a = 0; a < 16; ++a) {
    canon[std::size_t(a)] = std::uint8_t(a);
    for (int b = 0; b < a; ++b)
      if (pal[std::size_t(b)] == pal[std::size_t(a)]) {
        canon[std::size_t(a)] = std::uint8_t(b);
        break;
      }
  }
  return canon;
}

// Where line y of a and b differ in colour: false when nowhere, else the
// first and last pixel that do.
bool changedSpan(const CastPicture& a, const CastPicture& b, int y, int& l, int& r) {
  const std::uint8_t* p = line(a.index, y);
  const std::uint8_t* q = line(b.index, y);
  if (a.palette == b.palette) {
    if (std::memcmp(p, q, W) == 0) return false;
    l = 0;
    r = W;
    // Eight pixels at a time from each end, then the last few one by one.
    std::uint64_t u, v;
    while (std::memcpy(&u, p + l, 8), std::memcpy(&v, q + l, 8), u == v) l += 8;
    l += __builtin_ctzll(u ^ v) / 8;
    while (std::memcpy(&u, p + r - 8, 8), std::memcpy(&v, q + r - 8, 8), u == v) r -= 8;
    r = r - 1 - __builtin_clzll(u ^ v) / 8;
    return true;
  }
  l = 0;
  r = W - 1;
  while (l < W && a.palette[p[l]] == b.palette[q[l]]) ++l;
  if (l == W) return false;
  while (a.palette[p[r]] == b.palette[q[r]]) --r;
  return true;
}

Palette paletteOf(const EgaModel& model) {
  Palette pal;
  for (int a = 0; a < 16; ++a) pal[std::size_t(a)] = model.paletteEntry(a);
  return pal;
}

// The index of a colour of the palette (the first attribute showing it).
std::uint8_t indexOf(const Palette& pal, std::uint8_t colour) {
  for (int a = 0; a < 16; ++a)
    if (pal[std::size_t(a)] == colour) return std::uint8_t(a);
  return 15;
}

bool sameLine(const CastPicture& a, const CastPicture& b, int y) {
  int l, r;
  return !changedSpan(a, b, y, l, r);
}

// `to` takes `from`'s lines in `lines`; the others show the same colours in
// both. Under another palette their indices may differ: then all of them.
void copyLines(CastPicture& to, const CastPicture& from, const std::bitset<H>& lines) {
  if (to.palette != from.palette) {
    to = from;
    return;
  }
  for (int y = 0; y < H; ++y)
    if (lines[std::size_t(y)]) std::memcpy(line(to.index, y), line(from.index, y), W);
}

// Two 64-bit hashes of a w x h rectangle of a screen, from its rows. Every
// byte of a key has its high nibble set and indices stay below 16, so no
// step's multiplier is ever zero and each step keeps what came before. A frame shown
// again is known by its place and these 128 bits instead of a copy of its
// pixels: a copy would be a screen's worth of pages for each one kept.
std::array<std::uint64_t, 2> rectangleHash(const std::uint8_t* first, int w, int h) {
  constexpr std::uint64_t k0 = 0xF1E2D3C4B5A69788ull, k1 = 0x9AABBCCDDEEFF1E2ull, k2 = 0xC3D4E5F6A7B8C9DAull,
                          k3 = 0xEBFCADBECFD0E1F2ull;
  const auto mum = [](std::uint64_t a, std::uint64_t b) {
    const unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
    return std::uint64_t(r) ^ std::uint64_t(r >> 64);
  };
  // Four lanes of 32 bytes a step: the multiplications of one step do not
  // wait for each other. Whole lines lie one after the other and are taken
  // as one run of bytes.
  std::uint64_t a = k2 ^ std::uint64_t(w), b = k3 ^ std::uint64_t(h), c = k0 ^ std::uint64_t(w),
                d = k1 ^ std::uint64_t(h);
  const int rows = w == W ? 1 : h;
  const std::size_t length = w == W ? std::size_t(W) * std::size_t(h) : std::size_t(w);
  for (int y = 0; y < rows; ++y) {
    const std::uint8_t* p = first + std::size_t(y) * W;
    std::size_t x = 0;
    for (; x + 32 <= length; x += 32) {
      std::uint64_t u[4];
      std::memcpy(u, p + x, 32);
      a = mum(a ^ u[0], u[1] ^ k0);
      b = mum(b ^ u[1], u[0] ^ k1);
      c = mum(c ^ u[2], u[3] ^ k2);
      d = mum(d ^ u[3], u[2] ^ k3);
    }
    for (; x < length; x += 16) {
      std::uint64_t u = 0, v = 0;
      const std::size_t left = length - x;
      std::memcpy(&u, p + x, std::min<std::size_t>(left, 8));
      if (left > 8) std::memcpy(&v, p + x + 8, std::min<std::size_t>(left - 8, 8));
      a = mum(a ^ u, v ^ k0);
      b = mum(b ^ v, u ^ k1);
    }
  }
  return {mum(a ^ k2, c ^ k1), mum(b ^ k3, d ^ k0)};
}

gif::Rgb gifColour(int value) {
  const Rgb c = egaRgb(value);
  return gif::Rgb{c.r, c.g, c.b};
}

// The global table holds the adapter's colours after a mode change; a frame
// showing others (a palette the Shell set) carries a table of its own.
gif::ColourTable globalTable() {
  gif::ColourTable t;
  for (std::uint8_t v : kDefaultPalette) t.colours.push_back(gifColour(v));
  return t;
}

gif::Stream emptyStream() {
  gif::Stream s;
  s.width = W;
  s.height = H;
  s.global = globalTable();
  return s;
}

}  // namespace

CastRecorder::CastRecorder(UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {
  for (Picture* p : {&cur_, &base_}) p->index.resize(W * H);
  // Every buffer at the largest it gets, once: a frame written allocates
  // nothing, and a big allocation freed and made again costs page faults.
  // The copy of the picture kept under new colours is made when first
  // needed: base_ mostly stands in for it, and a screen's worth of pages
  // costs about as much to map as a large frame to encode.
  gif::Stream s = emptyStream();
  // Played over and over, as a picture in a page is.
  gif::Extension loop;
  loop.label = 0xFF;
  loop.blocks = {{'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'}, {1, 0, 0}};
  s.blocks.push_back(loop);
  std::vector<std::uint8_t> bytes = gif::encode(s);
  if (bytes.empty() || bytes.back() != kTrailer) throw std::logic_error("GIF encoder wrote no trailer");
  bytes.pop_back();
  put(bytes.data(), bytes.size(), 0);
  headerBytes_ = bytes.size();
  endFileAt(headerBytes_);
}

void CastRecorder::put(const std::uint8_t* bytes, std::size_t n, std::uint64_t at) {
  const iovec one[1] = {{const_cast<std::uint8_t*>(bytes), n}};
  putParts(one, at);
}

void CastRecorder::putAfter(const std::uint8_t* first, std::size_t n, std::uint64_t at) {
  // Both pieces in one call, the first at `at`, the frame right after it.
  const iovec parts[2] = {{const_cast<std::uint8_t*>(first), n}, {frameBytes_.data(), frameBytes_.size()}};
  putParts(parts, at);
}

void CastRecorder::putParts(std::span<const iovec> parts, std::uint64_t at) {
  std::size_t total = 0;
  for (const iovec& part : parts) total += part.iov_len;
  std::size_t done = 0;
  while (done < total) {
    // What is left of the parts after a short write.
    iovec left[2];
    assert(parts.size() <= 2);
    int count = 0;
    std::size_t skip = done;
    for (const iovec& part : parts) {
      if (skip >= part.iov_len) {
        skip -= part.iov_len;
        continue;
      }
      left[count++] = {static_cast<std::uint8_t*>(part.iov_base) + skip, part.iov_len - skip};
      skip = 0;
    }
    const ssize_t k = ::pwritev(fd_.get(), left, count, off_t(at + done));
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(k < 0 ? errno : ENOSPC));
    done += std::size_t(k);
  }
}

void CastRecorder::putFrameBytes(std::uint64_t at) {
  // The frame and the trailer after it in one write: the file ends in a
  // trailer whenever the session is stopped. The delay the frame before it
  // now has goes in the same write when that frame's bytes are still here
  // and end where this one starts: its tail is written again after the
  // delay, one call in place of two, as long as the tail is short (a
  // cursor's blink, a field's character) and costs less than a call.
  if (delayDue_ && writtenValid_ && delayDue_->at == writtenAt_ && writtenAt_ + written_.size() - 1 == at &&
      written_.size() <= kRewrittenBytes) {
    const std::uint8_t le[2] = {std::uint8_t(delayDue_->cs & 0xFF), std::uint8_t(delayDue_->cs >> 8)};
    std::memcpy(written_.data() + kDelayOffset, le, 2);
    putAfter(written_.data() + kDelayOffset, written_.size() - 1 - kDelayOffset, writtenAt_ + kDelayOffset);
    delayDue_.reset();
  } else {
    writeDueDelay();
    put(frameBytes_.data(), frameBytes_.size(), at);
  }
  if (at + frameBytes_.size() < fileBytes_ && ::ftruncate(fd_.get(), off_t(at + frameBytes_.size())) != 0)
    throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(errno));
  fileBytes_ = at + frameBytes_.size();
  end_ = fileBytes_ - 1;
  std::swap(written_, frameBytes_);
  writtenAt_ = at;
  writtenValid_ = true;
}

void CastRecorder::endFileAt(std::uint64_t at) {
  put(&kTrailer, 1, at);
  // A frame written over a longer one leaves nothing of it behind.
  if (at + 1 < fileBytes_ && ::ftruncate(fd_.get(), off_t(at + 1)) != 0)
    throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(errno));
  fileBytes_ = at + 1;
  end_ = at;
  // The frame last written is cut off or ends as before.
  if (writtenValid_ && at != writtenAt_ + written_.size() - 1) writtenValid_ = false;
}

bool CastRecorder::render(const EgaModel& model, Lines& changed) {
  const Palette pal = paletteOf(model);
  const Palette canon = canonical(pal);
  const bool graphics = model.mode() == ScreenMode::Graphics;
  // New colours change the picture even where no index does: the lines
  // that show them are found against the picture kept before (liftCursor).
  // The indices are drawn again only where an attribute's index changed
  // with them; a palette set anew entry by entry, or the same colours in
  // other places, leaves every index as it was.
  bool colours = false;
  if (pal != cur_.palette) {
    cur_.palette = pal;
    if (canon != canon_) {
      canon_ = canon;
      textValid_ = graphicsValid_ = false;
    }
    colours = true;
  }
  return (graphics ? renderGraphics(model, canon, changed) : renderText(model, canon, changed)) || colours;
}

bool CastRecorder::renderGraphics(const EgaModel& model, const Palette& canon, Lines& changed) {
  // A job's picture changes a few lines at a time: only lines whose
  // attributes changed are looked at again, unless the colours or the mode
  // changed. cur_ holds each line as the palette maps it, so a line is
  // compared with cur_ as it maps, in one pass that writes only the words
  // that changed.
  const bool whole = !graphicsValid_;
  textValid_ = false;
  graphicsValid_ = true;
  const Remaps remaps = remapsOf(canon);
  bool any = false;
  for (int y = 0; y < H; ++y) {
    // Rows of cells the model did not damage are not looked at.
    if (const int r = y / EgaModel::CellH; y % EgaModel::CellH == 0) {
      const std::uint64_t v = model.rowVersion(r);
      if (!whole && v == rowsSeen_[std::size_t(r)]) {
        y += EgaModel::CellH - 1;
        continue;
      }
      rowsSeen_[std::size_t(r)] = v;
    }
    if (mapLine(model.pixelRow(y), line(cur_.index, y), remaps)) {
      changed.set(std::size_t(y));
      any = true;
    }
  }
  return any;
}

bool CastRecorder::renderText(const EgaModel& model, const Palette& canon, Lines& changed) {
  // The text screen changes a few cells at a time: only those are drawn
  // again, unless the colours or the mode changed.
  const bool whole = !textValid_;
  textValid_ = true;
  graphicsValid_ = false;
  bool any = false;
  for (int r = 0; r < EgaModel::Rows; ++r) {
    const std::uint64_t v = model.rowVersion(r);
    if (!whole && v == rowsSeen_[std::size_t(r)]) continue;
    rowsSeen_[std::size_t(r)] = v;
    Cell* seenRow = &textCells_[std::size_t(r) * EgaModel::Cols];
    if (!whole && std::memcmp(&model.cell(r, 0), seenRow, sizeof(Cell) * EgaModel::Cols) == 0) continue;
    bool lineChanged[EgaModel::CellH] = {};
    for (int c = 0; c < EgaModel::Cols; ++c) {
      const Cell& cell = model.cell(r, c);
      Cell& seen = seenRow[c];
      if (!whole && cell == seen) continue;
      seen = cell;
      // Eight pixels a word: the glyph's row as a mask of bytes picks the
      // foreground's bytes or the background's.
      const std::uint64_t fg = kEveryByte * canon[cell.attr & 15], bg = kEveryByte * canon[(cell.attr >> 4) & 7];
      const Glyph& g = glyph(cell.ch);
      for (int y = 0; y < EgaModel::CellH; ++y) {
        std::uint8_t* p = line(cur_.index, r * EgaModel::CellH + y) + c * EgaModel::CellW;
        const std::uint64_t mask = glyphRowMasks()[g[y]];
        const std::uint64_t v = (fg & mask) | (bg & ~mask);
        std::uint64_t was;
        std::memcpy(&was, p, 8);
        lineChanged[y] |= was != v;
        std::memcpy(p, &v, 8);
      }
    }
    for (int y = 0; y < EgaModel::CellH; ++y)
      if (lineChanged[y]) {
        changed.set(std::size_t(r * EgaModel::CellH + y));
        any = true;
      }
  }
  return any;
}

void CastRecorder::liftCursor(const CursorLook& next, bool newColours) {
  // What the change is measured against: the lines the cursor leaves or
  // takes, or, before new colours, every line.
  keptCount_ = 0;
  keptWhole_ = newColours;
  keptInBase_ = false;
  liftedRow_ = drawn_.visible ? drawn_.row : -1;
  if (newColours) {
    // Right after a frame was sealed base_ holds cur_ as it stands: the
    // picture need not be copied to be kept.
    keptInBase_ = baseKnown_ && lastLines_.none() && base_.palette == cur_.palette;
    if (!keptInBase_) {
      keptPicture_.resize(std::size_t(W) * H);
      std::memcpy(keptPicture_.data(), cur_.index.data(), std::size_t(W) * H);
    }
    keptPalette_ = cur_.palette;
  } else {
    const auto keep = [this](const CursorLook& c) {
      for (int y = kCursorFirstLine; y <= kCursorLastLine; ++y) {
        const int at = c.row * EgaModel::CellH + y;
        bool have = false;
        for (int i = 0; i < keptCount_; ++i) have |= keptLines_[std::size_t(i)].y == at;
        if (have) continue;
        KeptLine& k = keptLines_[std::size_t(keptCount_++)];
        k.y = at;
        std::memcpy(k.index.data(), line(cur_.index, at), W);
      }
    };
    if (drawn_.visible) keep(drawn_);
    if (next.visible) keep(next);
  }
  if (drawn_.visible)
    for (int y = 0; y < 2; ++y)
      std::memcpy(
          line(cur_.index, drawn_.row * EgaModel::CellH + kCursorFirstLine + y) + drawn_.col * EgaModel::CellW,
          under_.data() + y * EgaModel::CellW, EgaModel::CellW);
}

void CastRecorder::dropCursor(bool lit, Lines& changed) {
  static_assert(kCursorLastLine - kCursorFirstLine + 1 == 2, "the cursor is two lines of a cell");
  drawn_ = CursorLook{};
  if (cursor_.visible && lit) {
    const std::uint8_t index = indexOf(cur_.palette, cursor_.colour);
    for (int y = 0; y < 2; ++y) {
      std::uint8_t* p =
          line(cur_.index, cursor_.row * EgaModel::CellH + kCursorFirstLine + y) + cursor_.col * EgaModel::CellW;
      std::memcpy(under_.data() + y * EgaModel::CellW, p, EgaModel::CellW);
      std::fill_n(p, EgaModel::CellW, index);
    }
    drawn_ = cursor_;
  }
  if (keptWhole_) {
    // Under new colours a line changed where any of its pixels shows
    // another colour than before: where its indices stayed, where it holds
    // an index whose colour changed.
    std::uint8_t recoloured[16];
    int n = 0;
    for (int a = 0; a < 16; ++a)
      if (cur_.palette[std::size_t(a)] != keptPalette_[std::size_t(a)]) recoloured[n++] = std::uint8_t(a);
    const CastBytes& kept = keptInBase_ ? base_.index : keptPicture_;
    // Render marked the lines it gave other indices; besides them only the
    // cursor's lines, where it was and where it is, can hold other indices
    // than the picture kept.
    const auto onCursor = [](int y, int row) {
      return row >= 0 && y >= row * EgaModel::CellH + kCursorFirstLine &&
             y <= row * EgaModel::CellH + kCursorLastLine;
    };
    const int nowRow = drawn_.visible ? drawn_.row : -1;
    bool moved = false;
    for (int y = 0; y < H; ++y) {
      const std::uint8_t* p = line(cur_.index, y);
      const std::uint8_t* q = line(kept, y);
      const bool mayMove = changed[std::size_t(y)] || onCursor(y, liftedRow_) || onCursor(y, nowRow);
      bool same;
      if (!mayMove || std::memcmp(p, q, W) == 0) {
        same = !holdsAny(p, recoloured, n);
      } else {
        moved = true;
        same = true;
        for (int x = 0; x < W && same; ++x) same = cur_.palette[p[x]] == keptPalette_[q[x]];
      }
      changed.set(std::size_t(y), !same);
    }
    if (moved) hashedValid_ = false;
  } else {
    for (int i = 0; i < keptCount_; ++i) {
      const KeptLine& k = keptLines_[std::size_t(i)];
      changed.set(std::size_t(k.y), std::memcmp(k.index.data(), line(cur_.index, k.y), W) != 0);
    }
    // The palette stands: the lines marked are exactly those whose indices
    // changed (render compares what it draws, the cursor's lines are
    // compared above).
    if (changed.any()) hashedValid_ = false;
  }
  keptCount_ = 0;
  keptWhole_ = false;
  keptInBase_ = false;
}

double CastRecorder::castTime(double t) const {
  return idleCast_ + std::min(t - idleSince_, kLongestPauseSeconds);
}

void CastRecorder::beginChange(double cast) {
  if (haveLast_ && !sealed_ && centiseconds(cast) != centiseconds(last_.start)) seal();
}

void CastRecorder::seal() {
  // The newest frame has its centisecond: nothing drawn later takes its
  // place. It goes into the file now, from cur_ as it stands, and becomes
  // the picture the next frame is measured against.
  flush();
  if (baseKnown_)
    copyLines(base_, cur_, lastLines_);
  else
    base_ = cur_;
  baseKnown_ = true;
  lastLines_.reset();
  sealed_ = true;
}

void CastRecorder::blinkUntil(double t) {
  if (!seen_ || !cursor_.visible) return;
  // Past the longest pause the cast stands still: no more blinks.
  const double limit = std::min(t, idleSince_ + kLongestPauseSeconds);
  for (;;) {
    const double change = double(phase_ + 1) * kBlinkHalfPeriodSeconds;
    if (change > limit) return;
    ++phase_;
    const double cast = castTime(change);
    beginChange(cast);
    Lines changed;
    liftCursor(cursor_, false);
    dropCursor(phase_ % 2 == 0, changed);
    emit(cast, changed);
  }
}

void CastRecorder::show(const EgaModel& model, double t) {
  t = std::max(t, lastT_);
  blinkUntil(t);
  lastT_ = t;

  CursorLook look;
  const int row = model.cursorRow(), col = model.cursorCol();
  if (model.cursorVisible() && row >= 0 && row < EgaModel::Rows && col >= 0 && col < EgaModel::Cols) {
    look.visible = true;
    look.row = row;
    look.col = col;
    // The adapter draws the cursor in the cell's foreground; the graphics
    // screen has no cell colours and uses the brightest attribute.
    const int attr = model.mode() == ScreenMode::Text ? model.cell(row, col).attr & 15 : 15;
    look.colour = model.paletteEntry(attr);
  }
  if (seen_ && model.version() == version_ && look == cursor_) return;

  const double cast = seen_ ? castTime(t) : 0.0;
  beginChange(cast);
  bool changed = !seen_ || !(look == cursor_);
  Lines lines;
  const bool redraw = !seen_ || model.version() != version_;
  liftCursor(look, seen_ && redraw && paletteOf(model) != cur_.palette);
  if (redraw) {
    version_ = model.version();
    if (render(model, lines)) changed = true;
  }
  if (!changed) {
    // Nothing the user sees moved: the cursor goes back as it was.
    dropCursor(drawn_.visible, lines);
    return;
  }
  seen_ = true;
  cursor_ = look;
  idleSince_ = t;
  idleCast_ = cast;
  phase_ = long(std::floor(t / kBlinkHalfPeriodSeconds));
  dropCursor(phase_ % 2 == 0, lines);
  emit(cast, lines);
}

void CastRecorder::emit(double cast, const Lines& changed) {
  if (!haveLast_) {
    pending_ = Pending{headerBytes_, true, Lines{}};
    last_ = {headerBytes_, cast};
    haveLast_ = true;
    lastIsWhole_ = true;
    baseKnown_ = false;
    sealed_ = false;
    frames_ = 1;
    return;
  }
  if (changed.none()) return;
  if (!sealed_) {
    // The last frame would be shown for no time at all: this one takes its
    // place.
    if (lastIsWhole_) {
      pending_ = Pending{last_.at, true, Lines{}};
      return;
    }
    const Lines fromBase = lastLines_ | changed;
    bool asBase = true;
    for (int y = 0; y < H && asBase; ++y)
      if (fromBase[std::size_t(y)] && !sameLine(cur_, base_, y)) asBase = false;
    if (asBase) {
      // Back to the frame before: that one goes on instead, and stands
      // open again until a later frame says how long.
      pending_.reset();
      endFileAt(last_.at);
      last_ = prev_;
      delayDue_ = DelayDue{last_.at, kOpenDelayCs};
      lastIsWhole_ = last_.at == headerBytes_;
      lastLines_.reset();
      sealed_ = true;
      --frames_;
      return;
    }
    pending_ = Pending{last_.at, false, fromBase};
    lastLines_ = fromBase;
    return;
  }
  // Written with the next frame, or at the next flush.
  delayDue_ = DelayDue{last_.at, std::clamp(centiseconds(cast) - centiseconds(last_.start), 1L, 65535L)};
  prev_ = last_;
  const std::uint64_t at = end_;
  pending_ = Pending{at, false, changed};
  last_ = {at, cast};
  lastIsWhole_ = false;
  lastLines_ = changed;
  sealed_ = false;
  ++frames_;
}

void CastRecorder::flush() {
  if (!pending_) return writeDueDelay();
  const Pending p = *pending_;
  pending_.reset();
  writeFrame(p.at, cur_, p.whole ? nullptr : &base_, p.lines);
}

void CastRecorder::writeFrame(std::uint64_t at, const Picture& picture, const Picture* before,
                              const Lines& lines) {
  int x0 = 0, y0 = 0, x1 = W - 1, y1 = H - 1;
  if (before) {
    // The smallest rectangle holding every pixel that changed.
    x0 = W, y0 = H, x1 = -1, y1 = -1;
    for (int y = 0; y < H; ++y) {
      int l, r;
      if (!lines[std::size_t(y)] || !changedSpan(picture, *before, y, l, r)) continue;
      if (y0 == H) y0 = y;
      y1 = y;
      x0 = std::min(x0, l);
      x1 = std::max(x1, r);
    }
    if (y1 < 0) x0 = y0 = x1 = y1 = 0;  // nothing changed: one pixel keeps the frame's time
  }

  const int w = x1 - x0 + 1, h = y1 - y0 + 1;
  const std::size_t n = std::size_t(w) * h;
  const std::uint8_t* first = picture.index.data() + std::size_t(y0) * W + x0;

  gif::Image im;
  im.left = std::uint16_t(x0);
  im.top = std::uint16_t(y0);
  im.width = std::uint16_t(w);
  im.height = std::uint16_t(h);
  im.control = gif::GraphicControl{1, false, std::nullopt, std::uint16_t(kOpenDelayCs)};
  // A palette the Shell set: the frame's own table.
  if (picture.palette != kDefaultPalette) {
    gif::ColourTable local;
    for (std::uint8_t v : picture.palette) local.colours.push_back(gifColour(v));
    im.local = std::move(local);
  }
  frameBytes_.clear();
  // Only large rectangles are kept: small ones (the cursor's blinks) cost
  // little to encode again and would push the menus out. One written before
  // (a menu drawn again, or shown once more under new colours) takes the
  // codes it was written with: they depend on the indices alone.
  const bool kept = n >= kKeptPixels;
  std::array<std::uint64_t, 2> hash{};
  if (kept) {
    if (&picture == &cur_ && hashedValid_ && hashed_.x == x0 && hashed_.y == y0 && hashed_.w == w &&
        hashed_.h == h) {
      hash = hashed_.hash;
    } else {
      hash = rectangleHash(first, w, h);
      if (&picture == &cur_) {
        hashed_ = Hashed{x0, y0, w, h, hash};
        hashedValid_ = true;
      }
    }
    ++uses_;
    for (Encoded& e : encoded_)
      if (e.x == x0 && e.y == y0 && e.w == w && e.h == h && e.hash == hash) {
        e.used = uses_;
        gif::writer::image(frameBytes_, im, gif::lzw::KeptGreedy::kMinCodeSize, e.codes);
        frameBytes_.push_back(kTrailer);
        putFrameBytes(at);
        return;
      }
  }
  // Encoded where it lies in the picture; whole lines are one run of bytes.
  if (w == W)
    lzw_.encode({first, n}, codes_);
  else
    lzw_.encode(first, std::size_t(w), std::size_t(h), W, codes_);
  gif::writer::image(frameBytes_, im, gif::lzw::KeptGreedy::kMinCodeSize, codes_);
  frameBytes_.push_back(kTrailer);
  putFrameBytes(at);
  if (kept) {
    // In place of the one used longest ago.
    Encoded& e = *std::min_element(encoded_.begin(), encoded_.end(),
                                   [](const Encoded& a, const Encoded& b) { return a.used < b.used; });
    e.x = x0;
    e.y = y0;
    e.w = w;
    e.h = h;
    e.used = uses_;
    e.hash = hash;
    e.codes.assign(codes_.begin(), codes_.end());  // into the room the one it replaces had
  }
}

void CastRecorder::patchDelay(std::uint64_t frameAt, long delayCs) {
  delayCs = std::clamp(delayCs, 0L, 65535L);
  const std::uint8_t le[2] = {std::uint8_t(delayCs & 0xFF), std::uint8_t(delayCs >> 8)};
  put(le, 2, frameAt + kDelayOffset);
  if (writtenValid_ && frameAt == writtenAt_) std::memcpy(written_.data() + kDelayOffset, le, 2);
}

void CastRecorder::writeDueDelay() {
  if (!delayDue_) return;
  const DelayDue d = *delayDue_;
  delayDue_.reset();
  patchDelay(d.at, d.cs);
}

void CastRecorder::finish(double t) {
  if (!haveLast_) return;
  t = std::max(t, lastT_);
  blinkUntil(t);
  lastT_ = t;
  flush();
  patchDelay(last_.at, std::max(1L, centiseconds(castTime(t)) - centiseconds(last_.start)));
}

}  // namespace pix
