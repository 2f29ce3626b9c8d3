// Where a child's output is drawn: the text screen's cells, or glyphs straight into
// the graphics screen's pixels.
#include "platform/dos/child/child_surface.h"

#include <algorithm>

#include "platform/console/font.h"

namespace pix {

namespace {

// Draws a child's output in the console's text window, with window rows shifted by top0_ to reach
// screen rows. In text mode the drawing calls change a private copy of the cells and mark rows
// dirty, so nothing reaches the model until flush. In graphics mode each call changes the model's
// pixels at once, and flush stays the empty default. A restore puts back what the latest save
// kept.
constexpr int kCols = EgaModel::Cols;

// Packs the pen into one attribute byte: blink in bit 7, background in bits 4-6, foreground in
// bits 0-3. Background 12 loses its high bit, which would otherwise land on the blink bit: 12 on 7
// gives 0x47, or 0xC7 blinking.
std::uint8_t cellAttr(const ChildPen& pen) {
  return std::uint8_t(((pen.bg & 7) << 4) | (pen.fg & 15) | (pen.blink ? 0x80 : 0));
}

// The text screen: the window's cells are kept here as a ring of rows, so
// that scrolling costs one row, and are written to the screen row by row
// when the terminal's output has been taken in.
class TextSurface : public ChildSurface {
 public:
  TextSurface(EgaModel& model, int top0, int rows)
      : model_(model),
        top0_(top0),
        rows_(rows),
        cells_(std::size_t(rows) * kCols),
        dirty_(std::size_t(rows), false) {
    // The copy starts out equal to the screen, so no row needs to be dirty yet.
    for (int r = 0; r < rows_; ++r)
      for (int c = 0; c < kCols; ++c) at(r, c) = model_.cell(top0_ + r, c);
  }

  void put(int row, int col, std::uint8_t ch, const ChildPen& pen) override {
    at(row, col) = Cell{ch, cellAttr(pen)};
    dirty_[std::size_t(row)] = true;
  }
  void erase(int top, int bottom, int left, int right, const ChildPen& pen) override {
    const Cell blank{' ', cellAttr(pen)};
    for (int r = top; r < bottom; ++r) {
      std::fill_n(&at(r, left), right - left, blank);
      dirty_[std::size_t(r)] = true;
    }
  }
  void move(int destRow, int destCol, int srcRow, int srcCol, int rows, int cols) override {
    // When the block moves down, rows are copied from the last to the first, so an overlapping
    // source row is read before it is overwritten.
    const bool down = destRow > srcRow;
    for (int i = 0; i < rows; ++i) {
      const int r = down ? rows - 1 - i : i;
      Cell* from = &at(srcRow + r, srcCol);
      // The copy through a buffer keeps a sideways shift within one row right when source and
      // destination overlap.
      Cell line[kCols];
      std::copy_n(from, cols, line);
      std::copy_n(line, cols, &at(destRow + r, destCol));
      dirty_[std::size_t(destRow + r)] = true;
    }
  }
  bool scrollUp(int top, int bottom, int by, const ChildPen& pen) override {
    // Turning the ring moves the whole window, so a partial band, or a scroll by the full height
    // or more, is left to the caller.
    if (top != 0 || bottom != rows_ || by >= rows_) return false;
    // With 25 rows and first_ at 24, scrolling by 1 wraps to 0. The old top row is now window row
    // 24, which is why the erase comes after this step.
    first_ = (first_ + by) % rows_;
    erase(rows_ - by, rows_, 0, kCols, pen);
    // Each window row now shows another ring row, so the whole screen has to be rewritten.
    std::fill(dirty_.begin(), dirty_.end(), true);
    return true;
  }
  void save() override {
    flush();
    saved_.clear();
    // Rows are saved in window order, so restore works even if first_ has changed since.
    for (int r = 0; r < rows_; ++r) saved_.insert(saved_.end(), &at(r, 0), &at(r, 0) + kCols);
  }
  void restore() override {
    for (int r = 0; r < rows_; ++r) std::copy_n(&saved_[std::size_t(r) * kCols], kCols, &at(r, 0));
    std::fill(dirty_.begin(), dirty_.end(), true);
  }
  void flush() override {
    for (int r = 0; r < rows_; ++r) {
      if (!dirty_[std::size_t(r)]) continue;
      dirty_[std::size_t(r)] = false;
      for (int c = 0; c < kCols; ++c) model_.setCell(top0_ + r, c, at(r, c));
    }
  }

 private:
  Cell& at(int row, int col) { return cells_[std::size_t((first_ + row) % rows_) * kCols + std::size_t(col)]; }

  EgaModel& model_;
  const int top0_, rows_;
  int first_ = 0;  // the ring's row that shows as the window's first
  std::vector<Cell> cells_;
  std::vector<bool> dirty_;
  std::vector<Cell> saved_;
};

// The graphics screen: glyphs drawn straight into its pixels, whole rows
// scrolled as the console scrolls them.
class GraphicsSurface : public ChildSurface {
 public:
  GraphicsSurface(EgaModel& model, int top0, int rows) : model_(model), top0_(top0), rows_(rows) {}

  void put(int row, int col, std::uint8_t ch, const ChildPen& pen) override {
    model_.putCell(top0_ + row, col, glyph(ch), pen.fg, pen.bg, false, false);
  }
  void erase(int top, int bottom, int left, int right, const ChildPen& pen) override {
    if (bottom <= top) return;
    // fillTextRows takes its last row inclusively, hence bottom - 1.
    if (left == 0 && right == kCols) return model_.fillTextRows(top0_ + top, top0_ + bottom - 1, pen.bg);
    static const Glyph kBlank{};
    for (int r = top; r < bottom; ++r)
      for (int c = left; c < right; ++c) model_.putCell(top0_ + r, c, kBlank, pen.bg, pen.bg, false, false);
  }
  void move(int destRow, int destCol, int srcRow, int srcCol, int rows, int cols) override {
    const bool down = destRow > srcRow;
    const int width = cols * EgaModel::CellW;
    std::uint8_t line[kCols * EgaModel::CellW];
    for (int i = 0; i < rows; ++i) {
      const int r = down ? rows - 1 - i : i;
      const int fromY = (top0_ + srcRow + r) * EgaModel::CellH, toY = (top0_ + destRow + r) * EgaModel::CellH;
      for (int y = 0; y < EgaModel::CellH; ++y) {
        for (int x = 0; x < width; ++x) line[x] = model_.pixel(srcCol * EgaModel::CellW + x, fromY + y);
        for (int x = 0; x < width; ++x) model_.setPixel(destCol * EgaModel::CellW + x, toY + y, line[x]);
      }
    }
  }
  bool scrollUp(int top, int bottom, int by, const ChildPen& pen) override {
    // Unlike the text surface, this accepts a band of rows inside the window.
    if (by >= bottom - top) return false;
    for (int i = 0; i < by; ++i) model_.scrollTextRows(top0_ + top, top0_ + bottom - 1, pen.bg);
    return true;
  }
  void save() override {
    const int firstY = top0_ * EgaModel::CellH;
    saved_.resize(std::size_t(rows_) * EgaModel::CellH * EgaModel::Width);
    // One byte per pixel, row after row: i % Width is x, and i / Width counts lines down from the
    // window's top.
    for (std::size_t i = 0; i < saved_.size(); ++i)
      saved_[i] = model_.pixel(int(i % EgaModel::Width), firstY + int(i / EgaModel::Width));
  }
  void restore() override {
    const int firstY = top0_ * EgaModel::CellH;
    for (std::size_t i = 0; i < saved_.size(); ++i)
      model_.setPixel(int(i % EgaModel::Width), firstY + int(i / EgaModel::Width), saved_[i]);
  }

 private:
  EgaModel& model_;
  const int top0_, rows_;
  std::vector<std::uint8_t> saved_;
};

}  // namespace

// The mode is looked at only here; a surface keeps its kind for life.
std::unique_ptr<ChildSurface> ChildSurface::create(EgaModel& model, int top0, int rows) {
  if (model.mode() == ScreenMode::Graphics) return std::make_unique<GraphicsSurface>(model, top0, rows);
  return std::make_unique<TextSurface>(model, top0, rows);
}

}  // namespace pix
