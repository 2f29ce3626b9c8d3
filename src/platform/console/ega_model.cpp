#include "platform/console/ega_model.h"

#include <algorithm>

#include "platform/console/font.h"

namespace pix {

EgaModel::EgaModel() {
  setRing(0);
  damage_.set();
}

void EgaModel::setRing(int offset) {
  ring_ = offset % Rows;
  for (int y = 0; y < Height; ++y) rowStart_[y] = (((y / CellH) + ring_) % Rows * CellH + y % CellH) * Width;
}

void EgaModel::putCellRow(int row0, int col0, int line, std::uint8_t bits, std::uint8_t on, std::uint8_t off,
                          bool keepOff, bool xorOn) {
  std::uint8_t* p = &pixels_[rowStart_[row0 * CellH + line] + col0 * CellW];
  for (int x = 0; x < CellW; ++x) {
    if (bits & (0x80 >> x))
      p[x] = xorOn ? std::uint8_t((p[x] ^ on) & 15) : on;
    else if (!keepOff)
      p[x] = off;
  }
  markCell(row0, col0);
}

void EgaModel::fillTextRows(int top0, int bottom0, std::uint8_t attr) {
  for (int y = top0 * CellH; y < (bottom0 + 1) * CellH; ++y)
    std::fill_n(&pixels_[rowStart_[y]], Width, attr);
  damageRows(top0, bottom0);
}

void EgaModel::scrollTextRows(int top0, int bottom0, std::uint8_t attr) {
  if (top0 == 0 && bottom0 == Rows - 1) {
    setRing(ring_ + 1);
  } else {
    for (int y = top0 * CellH; y < bottom0 * CellH; ++y)
      std::copy_n(&pixels_[rowStart_[y + CellH]], Width, &pixels_[rowStart_[y]]);
  }
  for (int y = bottom0 * CellH; y < (bottom0 + 1) * CellH; ++y)
    std::fill_n(&pixels_[rowStart_[y]], Width, attr);
  damageRows(top0, bottom0);
}

void EgaModel::damageRows(int top0, int bottom0) {
  static const std::bitset<Cols * Rows> oneRow = [] {
    std::bitset<Cols * Rows> b;
    for (int c = 0; c < Cols; ++c) b.set(c);
    return b;
  }();
  if (top0 == 0 && bottom0 == Rows - 1) {
    damage_.set();
  } else {
    for (int r = top0; r <= bottom0; ++r) damage_ |= oneRow << (r * Cols);
  }
  ++version_;
}

void EgaModel::setMode(ScreenMode m) {
  mode_ = m;
  setRing(0);
  pixels_.fill(0);
  cells_.fill(Cell{' ', 0x07});
  palette_ = kDefaultPalette;
  markAll();
}

void EgaModel::setPaletteEntry(int attr, std::uint8_t value) {
  if (palette_[attr & 15] != value) {
    palette_[attr & 15] = value;
    markAll();
  }
}

void EgaModel::setCursor(int row0, int col0, bool visible) {
  if (row0 == cursorRow_ && col0 == cursorCol_ && visible == cursorVisible_) return;
  cursorRow_ = row0;
  cursorCol_ = col0;
  cursorVisible_ = visible;
  ++version_;
}

void EgaModel::renderCell(int row0, int col0, std::array<Rgb, CellW * CellH>& out) const {
  if (mode_ == ScreenMode::Graphics) {
    for (int y = 0; y < CellH; ++y)
      for (int x = 0; x < CellW; ++x) out[y * CellW + x] = colourOf(pixel(col0 * CellW + x, row0 * CellH + y));
    return;
  }
  const Cell& c = cell(row0, col0);
  const Rgb fg = colourOf(c.attr & 15), bg = colourOf((c.attr >> 4) & 7);
  const Glyph& g = glyph(c.ch);
  for (int y = 0; y < CellH; ++y)
    for (int x = 0; x < CellW; ++x) out[y * CellW + x] = (g[y] & (0x80 >> x)) ? fg : bg;
}

void EgaModel::render(std::array<Rgb, Width * Height>& out) const {
  std::array<Rgb, CellW * CellH> cellPixels;
  for (int r = 0; r < Rows; ++r)
    for (int c = 0; c < Cols; ++c) {
      renderCell(r, c, cellPixels);
      for (int y = 0; y < CellH; ++y)
        for (int x = 0; x < CellW; ++x)
          out[(r * CellH + y) * Width + c * CellW + x] = cellPixels[y * CellW + x];
    }
}

}  // namespace pix
