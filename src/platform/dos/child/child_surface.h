#pragma once
// Where a child's terminal draws: the rows of the console's text window, on
// the text screen as cells, on the graphics screen as glyphs. Rows and
// columns count from 0 within the window.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/console/ega_model.h"

namespace pix {

// Colours of what is drawn: attributes 0-15 (the text screen shows
// backgrounds 0-7), and the text screen's blink bit.
struct ChildPen {
  std::uint8_t fg = 7, bg = 0;
  bool blink = false;
};

class ChildSurface {
 public:
  virtual ~ChildSurface() = default;
  virtual void put(int row, int col, std::uint8_t ch, const ChildPen& pen) = 0;
  // Rows [top, bottom) and columns [left, right) blank in the pen's background.
  virtual void erase(int top, int bottom, int left, int right, const ChildPen& pen) = 0;
  // The block of rows x cols at (srcRow, srcCol) copied to (destRow, destCol).
  virtual void move(int destRow, int destCol, int srcRow, int srcCol, int rows, int cols) = 0;
  // Whole rows [top, bottom) up by `by`, the rows freed blank; false when
  // the caller is to do it by move and erase.
  virtual bool scrollUp(int top, int bottom, int by, const ChildPen& pen) = 0;
  // Keeps what the window shows (before the alternate screen), and puts it back.
  virtual void save() = 0;
  virtual void restore() = 0;
  // Brings the screen up to date with what has been drawn.
  virtual void flush() {}

  // The surface for the model's current screen, in the window rows
  // [top0, top0 + rows).
  static std::unique_ptr<ChildSurface> create(EgaModel& model, int top0, int rows);
};

}  // namespace pix
