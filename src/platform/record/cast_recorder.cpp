// The session cast: each change of the screen as a cropped, lossless GIF frame with
// its real delay, the trailer rewritten after every frame.
#include "platform/record/cast_recorder.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "gif/gif.h"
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
// Rectangles of at least this many pixels are kept with their bytes.
constexpr std::size_t kKeptPixels = 16384;

long centiseconds(double seconds) { return std::lround(seconds * 100); }

static_assert(sizeof(Cell) == 2, "a row of cells compares as bytes");

const std::uint8_t* line(const std::vector<std::uint8_t>& p, int y) { return p.data() + std::size_t(y) * W; }
std::uint8_t* line(std::vector<std::uint8_t>& p, int y) { return p.data() + std::size_t(y) * W; }
bool sameLine(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int y) {
  return std::memcmp(line(a, y), line(b, y), W) == 0;
}
// out[i] = table[in[i] & mask] for n bytes. Screens are mostly runs of one
// colour: eight bytes equal to the eight before take the eight written before.
void mapBytes(const std::uint8_t* in, std::uint8_t* out, std::size_t n, const std::uint8_t* table, unsigned mask) {
  std::size_t i = 0;
  std::uint64_t lastIn = 0, lastOut = 0;
  bool haveLast = false;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, in + i, 8);
    if (!haveLast || word != lastIn) {
      for (int k = 0; k < 8; ++k) out[i + k] = table[in[i + k] & mask];
      std::memcpy(&lastOut, out + i, 8);
      lastIn = word;
      haveLast = true;
    } else {
      std::memcpy(out + i, &lastOut, 8);
    }
  }
  for (; i < n; ++i) out[i] = table[in[i] & mask];
}

// Which of the 64 colour values occur in n bytes.
std::uint64_t valuesUsed(const std::uint8_t* in, std::size_t n) {
  std::uint64_t used = 0, last = 0;
  bool haveLast = false;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, in + i, 8);
    if (haveLast && word == last) continue;
    for (int k = 0; k < 8; ++k) used |= std::uint64_t(1) << (in[i + k] & 63);
    last = word;
    haveLast = true;
  }
  for (; i < n; ++i) used |= std::uint64_t(1) << (in[i] & 63);
  return used;
}

void copyLines(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& from, const std::bitset<H>& lines) {
  for (int y = 0; y < H; ++y)
    if (lines[std::size_t(y)]) std::memcpy(line(to, y), line(from, y), W);
}

gif::Rgb gifColour(int value) {
  const Rgb c = egaRgb(value);
  return gif::Rgb{c.r, c.g, c.b};
}

// The global table holds the adapter's colours after a mode change; a frame
// showing others (a palette the Shell set) carries a table of its own.
const std::array<int, 64>& globalIndex() {
  static const auto index = [] {
    std::array<int, 64> m;
    m.fill(-1);
    for (int i = 15; i >= 0; --i) m[kDefaultPalette[i]] = i;
    return m;
  }();
  return index;
}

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

CastRecorder::CastRecorder(UniqueFd fd, std::string path)
    : fd_(std::move(fd)),
      path_(std::move(path)),
      plain_(W * H),
      graphicsAttrs_(W * H),
      frame_(W * H),
      shown_(W * H),
      base_(W * H) {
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
  std::size_t done = 0;
  while (done < n) {
    const ssize_t k = ::pwrite(fd_.get(), bytes + done, n - done, off_t(at + done));
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(k < 0 ? errno : ENOSPC));
    done += std::size_t(k);
  }
}

void CastRecorder::putFrame(const std::vector<std::uint8_t>& frame, std::uint64_t at) {
  // The frame and the trailer after it in one write: the file ends in a
  // trailer whenever the session is stopped.
  frameBytes_.assign(frame.begin(), frame.end());
  frameBytes_.push_back(kTrailer);
  put(frameBytes_.data(), frameBytes_.size(), at);
  if (at + frameBytes_.size() < fileBytes_ && ::ftruncate(fd_.get(), off_t(at + frameBytes_.size())) != 0)
    throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(errno));
  fileBytes_ = at + frameBytes_.size();
  end_ = at + frame.size();
}

void CastRecorder::endFileAt(std::uint64_t at) {
  put(&kTrailer, 1, at);
  // A frame written over a longer one leaves nothing of it behind.
  if (at + 1 < fileBytes_ && ::ftruncate(fd_.get(), off_t(at + 1)) != 0)
    throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(errno));
  fileBytes_ = at + 1;
  end_ = at;
}

bool CastRecorder::render(const EgaModel& model) {
  std::array<std::uint8_t, 16> pal;
  for (int a = 0; a < 16; ++a) pal[a] = model.paletteEntry(a);
  return model.mode() == ScreenMode::Graphics ? renderGraphics(model, pal) : renderText(model, pal);
}

bool CastRecorder::renderGraphics(const EgaModel& model, const std::array<std::uint8_t, 16>& pal) {
  // A job's picture changes a few lines at a time: only lines whose
  // attributes changed go through the palette again, unless the colours or
  // the mode changed.
  const bool whole = !graphicsValid_ || pal != shownPalette_;
  textValid_ = false;
  graphicsValid_ = true;
  shownPalette_ = pal;
  bool changed = false;
  for (int y = 0; y < H; ++y) {
    const std::uint8_t* src = model.pixelRow(y);
    std::uint8_t* seen = line(graphicsAttrs_, y);
    if (!whole && std::memcmp(src, seen, W) == 0) continue;
    std::memcpy(seen, src, W);
    std::uint8_t colours[W];
    mapBytes(src, colours, W, pal.data(), 15);
    std::uint8_t* p = line(plain_, y);
    const bool lineChanged = std::memcmp(p, colours, W) != 0;
    if (lineChanged) std::memcpy(p, colours, W);
    if (lineChanged) plainNew_.set(std::size_t(y));
    changed |= lineChanged;
  }
  return changed;
}

bool CastRecorder::renderText(const EgaModel& model, const std::array<std::uint8_t, 16>& pal) {
  // The text screen changes a few cells at a time: only those are drawn
  // again, unless the colours or the mode changed.
  const bool whole = !textValid_ || pal != shownPalette_;
  textValid_ = true;
  graphicsValid_ = false;
  shownPalette_ = pal;
  bool changed = false;
  for (int r = 0; r < EgaModel::Rows; ++r) {
    Cell* seenRow = &textCells_[std::size_t(r) * EgaModel::Cols];
    if (!whole && std::memcmp(&model.cell(r, 0), seenRow, sizeof(Cell) * EgaModel::Cols) == 0) continue;
    bool lineChanged[EgaModel::CellH] = {};
    for (int c = 0; c < EgaModel::Cols; ++c) {
      const Cell& cell = model.cell(r, c);
      Cell& seen = seenRow[c];
      if (!whole && cell == seen) continue;
      seen = cell;
      const std::uint8_t fg = pal[cell.attr & 15], bg = pal[(cell.attr >> 4) & 7];
      const Glyph& g = glyph(cell.ch);
      for (int y = 0; y < EgaModel::CellH; ++y) {
        std::uint8_t* p = line(plain_, r * EgaModel::CellH + y) + c * EgaModel::CellW;
        for (int x = 0; x < EgaModel::CellW; ++x) {
          const std::uint8_t v = (g[y] & (0x80 >> x)) ? fg : bg;
          lineChanged[y] |= p[x] != v;
          p[x] = v;
        }
      }
    }
    for (int y = 0; y < EgaModel::CellH; ++y)
      if (lineChanged[y]) {
        plainNew_.set(std::size_t(r * EgaModel::CellH + y));
        changed = true;
      }
  }
  return changed;
}

void CastRecorder::compose(bool lit) {
  // frame_ is plain_ with the cursor drawn where drawn_ says: the lines that
  // changed and those the cursor leaves or takes are all that move.
  Lines moved = plainNew_;
  plainNew_.reset();
  const auto cursorLines = [&moved](const CursorLook& c) {
    for (int y = kCursorFirstLine; y <= kCursorLastLine; ++y) moved.set(std::size_t(c.row * EgaModel::CellH + y));
  };
  if (drawn_.visible) cursorLines(drawn_);
  copyLines(frame_, plain_, moved);
  drawn_ = CursorLook{};
  if (cursor_.visible && lit) {
    for (int y = kCursorFirstLine; y <= kCursorLastLine; ++y)
      std::fill_n(line(frame_, cursor_.row * EgaModel::CellH + y) + cursor_.col * EgaModel::CellW, EgaModel::CellW,
                  cursor_.colour);
    drawn_ = cursor_;
    cursorLines(drawn_);
  }
  frameLines_ |= moved;
}

double CastRecorder::castTime(double t) const {
  return idleCast_ + std::min(t - idleSince_, kLongestPauseSeconds);
}

void CastRecorder::blinkUntil(double t) {
  if (!seen_ || !cursor_.visible) return;
  // Past the longest pause the cast stands still: no more blinks.
  const double limit = std::min(t, idleSince_ + kLongestPauseSeconds);
  for (;;) {
    const double change = double(phase_ + 1) * kBlinkHalfPeriodSeconds;
    if (change > limit) return;
    ++phase_;
    compose(phase_ % 2 == 0);
    emit(castTime(change));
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

  bool changed = !seen_ || !(look == cursor_);
  if (!seen_ || model.version() != version_) {
    version_ = model.version();
    if (render(model)) changed = true;
  }
  if (!changed) return;
  const double cast = seen_ ? castTime(t) : 0.0;
  seen_ = true;
  cursor_ = look;
  idleSince_ = t;
  idleCast_ = cast;
  phase_ = long(std::floor(t / kBlinkHalfPeriodSeconds));
  compose(phase_ % 2 == 0);
  emit(cast);
}

void CastRecorder::emit(double cast) {
  if (!haveLast_) {
    writeFrame(headerBytes_, nullptr, Lines{});
    last_ = {headerBytes_, cast};
    haveLast_ = true;
    lastIsWhole_ = true;
    baseKnown_ = false;
    frames_ = 1;
    shown_ = frame_;
    frameLines_.reset();
    return;
  }
  // Only the lines that really differ stay marked.
  for (int y = 0; y < H; ++y)
    if (frameLines_[std::size_t(y)] && sameLine(frame_, shown_, y)) frameLines_.reset(std::size_t(y));
  if (frameLines_.none()) return;
  if (centiseconds(cast) == centiseconds(last_.start)) {
    // The last frame would be shown for no time at all: this one takes its
    // place.
    if (lastIsWhole_) {
      writeFrame(last_.at, nullptr, Lines{});
      copyLines(shown_, frame_, frameLines_);
      frameLines_.reset();
      return;
    }
    if (baseKnown_) {
      const Lines fromBase = frameLines_ | shownLines_;
      bool asBase = true;
      for (int y = 0; y < H && asBase; ++y)
        if (fromBase[std::size_t(y)] && !sameLine(frame_, base_, y)) asBase = false;
      if (asBase) {
        endFileAt(last_.at);
        last_ = prev_;
        lastIsWhole_ = last_.at == headerBytes_;
        copyLines(shown_, frame_, frameLines_);
        frameLines_.reset();
        baseKnown_ = false;
        --frames_;
        return;
      }
      writeFrame(last_.at, &base_, fromBase);
      copyLines(shown_, frame_, frameLines_);
      shownLines_ = fromBase;
      frameLines_.reset();
      return;
    }
  }
  patchDelay(last_.at, std::max(1L, centiseconds(cast) - centiseconds(last_.start)));
  // The frame shown becomes the base of the next, line by line where it can.
  if (baseKnown_)
    copyLines(base_, shown_, shownLines_);
  else
    base_ = shown_;
  baseKnown_ = true;
  prev_ = last_;
  const std::uint64_t at = end_;
  writeFrame(at, &base_, frameLines_);
  last_ = {at, cast};
  lastIsWhole_ = false;
  copyLines(shown_, frame_, frameLines_);
  shownLines_ = frameLines_;
  frameLines_.reset();
  ++frames_;
}

void CastRecorder::writeFrame(std::uint64_t at, const Picture* before, const Lines& lines) {
  int x0 = 0, y0 = 0, x1 = W - 1, y1 = H - 1;
  if (before) {
    // The smallest rectangle holding every pixel that changed.
    x0 = W, y0 = H, x1 = -1, y1 = -1;
    for (int y = 0; y < H; ++y) {
      if (!lines[std::size_t(y)]) continue;
      const std::uint8_t* a = frame_.data() + y * W;
      const std::uint8_t* b = before->data() + y * W;
      if (std::memcmp(a, b, W) == 0) continue;
      if (y0 == H) y0 = y;
      y1 = y;
      int l = 0, r = W - 1;
      while (a[l] == b[l]) ++l;
      while (a[r] == b[r]) --r;
      x0 = std::min(x0, l);
      x1 = std::max(x1, r);
    }
    if (y1 < 0) x0 = y0 = x1 = y1 = 0;  // nothing changed: one pixel keeps the frame's time
  }

  // The screen's colours in the rectangle, row by row: a rectangle shown
  // before (a menu drawn again) takes the bytes it was written with.
  const int w = x1 - x0 + 1, h = y1 - y0 + 1;
  std::vector<std::uint8_t>& values = values_;
  values.resize(std::size_t(w) * h);
  for (int y = y0; y <= y1; ++y)
    std::memcpy(values.data() + std::size_t(y - y0) * w, frame_.data() + y * W + x0, w);
  for (const Encoded& e : encoded_)
    if (e.x == x0 && e.y == y0 && e.w == w && e.h == h && e.values == values) {
      putFrame(e.bytes, at);
      return;
    }

  gif::Image im;
  im.left = std::uint16_t(x0);
  im.top = std::uint16_t(y0);
  im.width = std::uint16_t(w);
  im.height = std::uint16_t(h);
  im.control = gif::GraphicControl{1, false, std::nullopt, std::uint16_t(kOpenDelayCs)};
  // The narrowest codes the indices allow: the encoder's table grows with
  // the alphabet, and a frame has at most 16 colours, not 256.
  im.minCodeSize = 2;
  im.pixels = std::move(indices_);  // its buffer used again, frame after frame
  im.pixels.resize(values.size());

  const std::uint64_t usedBits = valuesUsed(values.data(), values.size());
  bool used[64];
  for (int v = 0; v < 64; ++v) used[v] = (usedBits >> v) & 1;
  int distinct = 0;
  bool allGlobal = true;
  for (int v = 0; v < 64; ++v)
    if (used[v]) {
      ++distinct;
      if (globalIndex()[v] < 0) allGlobal = false;
    }
  std::array<int, 64> index = globalIndex();
  // A colour the global table lacks (a palette the Shell set): this frame's
  // own table. (Narrower tables for frames of few colours came out larger.)
  if (!allGlobal) {
    gif::ColourTable local;
    index.fill(-1);
    for (int u = 0; u < 64; ++u)
      if (used[u]) {
        index[u] = int(local.colours.size());
        local.colours.push_back(gifColour(u));
      }
    std::size_t size = 2;
    while (size < std::size_t(distinct)) size *= 2;
    local.colours.resize(size);
    im.local = std::move(local);
  }
  std::array<std::uint8_t, 64> toIndex;
  for (int v = 0; v < 64; ++v) toIndex[v] = std::uint8_t(index[v]);
  mapBytes(values.data(), im.pixels.data(), values.size(), toIndex.data(), 63);

  gif::Stream s = emptyStream();
  s.blocks.push_back(std::move(im));
  const std::vector<std::uint8_t> bytes = gif::encode(s);
  indices_ = std::move(std::get<gif::Image>(s.blocks.back()).pixels);
  // The stream's header and trailer are already in the file: only the
  // frame's own blocks go in.
  const std::size_t from = 13 + 3 * 16;
  if (bytes.size() < from + 10 || bytes[from] != 0x21 || bytes[from + 1] != 0xF9 || bytes.back() != kTrailer)
    throw std::logic_error("GIF encoder wrote an unexpected frame layout");
  std::vector<std::uint8_t> frame(bytes.begin() + std::ptrdiff_t(from), bytes.end() - 1);
  putFrame(frame, at);
  // Only large rectangles are kept: small ones (the cursor's blinks) cost
  // little to encode again and would push the menus out.
  if (values.size() >= kKeptPixels)
    encoded_[nextEncoded_++ % encoded_.size()] = Encoded{x0, y0, w, h, values, std::move(frame)};
}

void CastRecorder::patchDelay(std::uint64_t frameAt, long delayCs) {
  delayCs = std::clamp(delayCs, 0L, 65535L);
  const std::uint8_t le[2] = {std::uint8_t(delayCs & 0xFF), std::uint8_t(delayCs >> 8)};
  put(le, 2, frameAt + kDelayOffset);
}

void CastRecorder::finish(double t) {
  if (!haveLast_) return;
  t = std::max(t, lastT_);
  blinkUntil(t);
  lastT_ = t;
  patchDelay(last_.at, std::max(1L, centiseconds(castTime(t)) - centiseconds(last_.start)));
}

}  // namespace pix
