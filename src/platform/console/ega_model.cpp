#include "platform/console/ega_model.h"

#include "platform/console/font.h"

namespace pix {

EgaModel::EgaModel() { damage_.set(); }

void EgaModel::setMode(ScreenMode m) {
  mode_ = m;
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
