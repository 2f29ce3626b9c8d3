// Writing the cells that changed to the terminal with as few bytes as it takes.
#include "platform/presenters/term_screen.h"

#include <cstdio>

#include "platform/console/snapshot.h"

namespace pix {

namespace {

// Formatted with snprintf: g++ 12 sees false overlaps in optimised string
// concatenation here.
std::string csi(int n, char final) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "\x1b[%d%c", n, final);
  return buf;
}

std::string cursorPosition(int row, int col) {
  char buf[32];
  if (col > 0)
    std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", row + 1, col + 1);
  else
    std::snprintf(buf, sizeof buf, "\x1b[%dH", row + 1);
  return buf;
}

}  // namespace

CellArt canonical(CellArt c) {
  if (c.ch == U' ') c.fg = c.bg;
  return c;
}

ScreenWriter::ScreenWriter(ColourDepth depth, std::string hideCursor, std::string showCursor, std::string reverse,
                           std::string plain)
    : depth_(depth),
      hideCursor_(std::move(hideCursor)),
      showCursor_(std::move(showCursor)),
      reverse_(std::move(reverse)),
      plain_(std::move(plain)) {}

CellArt withoutColour(CellArt c, Rgb screenBackground) {
  const Rgb black{0, 0, 0}, white{0xFF, 0xFF, 0xFF};
  const bool standsOut = !(c.bg == screenBackground);
  return CellArt{c.ch, standsOut ? black : white, standsOut ? white : black};
}

void ScreenWriter::forget() {
  known_.reset();
  penFg_.reset();
  penBg_.reset();
  row_ = col_ = -1;
  cursorShown_.reset();
}

void ScreenWriter::setPen(std::string& out, const CellArt& c) {
  if (depth_ == ColourDepth::None) {
    if (penBg_ != c.bg) out += c.bg == Rgb{0xFF, 0xFF, 0xFF} ? reverse_ : plain_;
    penFg_ = c.fg;
    penBg_ = c.bg;
    return;
  }
  std::string params;
  // A blank shows only its background, whatever the pen's foreground.
  if (c.ch != U' ' && penFg_ != c.fg) {
    params = sgrColour(c.fg, true, depth_);
    penFg_ = c.fg;
  }
  if (penBg_ != c.bg) {
    if (!params.empty()) params += ';';
    params += sgrColour(c.bg, false, depth_);
    penBg_ = c.bg;
  }
  if (!params.empty()) out += "\x1b[" + params + "m";
}

void ScreenWriter::put(std::string& out, const CellArt& c) {
  setPen(out, c);
  out += utf8(c.ch);
  const int i = row_ * kTermCols + col_;
  shown_[i] = c;
  known_.set(i);
  // After the last column the cursor waits to wrap; terminals disagree on
  // where it then is.
  if (++col_ >= kTermCols) row_ = col_ = -1;
}

void ScreenWriter::moveTo(std::string& out, int row, int col, const TermCells& want) {
  if (row_ == row && col_ == col) return;
  if (row_ == row && col_ >= 0 && col > col_) {
    // Rewriting the cells in between is cheaper than a move when they are few
    // and already in the pen's colours (a blank in its background).
    std::string rewrite;
    bool canRewrite = true;
    for (int c = col_; c < col && canRewrite; ++c) {
      const int i = row * kTermCols + c;
      const CellArt& s = shown_[i];
      canRewrite = known_.test(i) && s == canonical(want[i]) && penBg_ == s.bg && (s.ch == U' ' || penFg_ == s.fg);
      if (canRewrite) rewrite += utf8(s.ch);
    }
    const std::string hop = col - col_ == 1 ? std::string("\x1b[C") : csi(col - col_, 'C');
    out += canRewrite && rewrite.size() <= hop.size() ? rewrite : hop;
    col_ = col;
    return;
  }
  out += cursorPosition(row, col);
  row_ = row;
  col_ = col;
}

std::string ScreenWriter::update(const TermCells& want, TermCursor cursor) {
  std::string out;
  for (int r = 0; r < kTermRows; ++r)
    for (int c = 0; c < kTermCols; ++c) {
      const int i = r * kTermCols + c;
      const CellArt w = canonical(want[i]);
      if (known_.test(i) && shown_[i] == w) continue;
      moveTo(out, r, c, want);
      put(out, w);
    }
  if (cursor.visible) {
    moveTo(out, cursor.row, cursor.col, want);
    if (cursorShown_ != true) out += showCursor_;
    cursorShown_ = true;
  } else if (cursorShown_ != false) {
    out += hideCursor_;
    cursorShown_ = false;
  }
  return out;
}

}  // namespace pix
