// The EGA model's pixel and cell buffers: glyphs drawn eight pixels a word, the
// text window scrolled as a ring of rows.
#include "platform/console/ega_model.h"

#include <algorithm>
#include <cstring>

#include "platform/console/font.h"

namespace pix {

// Keeps a buffer of pixel attributes and a grid of character cells, and turns whichever one the
// mode selects into RGB. Pixels are reached through rowStart_, which maps a screen line to its
// offset in the buffer, so a full-screen scroll rebuilds that table and moves no pixels. Drawing,
// filling and scrolling end by marking damage and raising the version; rendering changes neither.
// Rows and columns are 0-based and go straight into the index arithmetic, so callers must keep
// them inside the 25 by 80 grid.
EgaModel::EgaModel() {
  setRing(0);
  damage_.set();
}

void EgaModel::setRing(int offset) {
  ring_ = offset % Rows;
  for (int y = 0; y < Height; ++y) rowStart_[y] = (((y / CellH) + ring_) % Rows * CellH + y % CellH) * Width;
}

namespace {

constexpr std::uint64_t kEachByte = 0x0101010101010101ULL;

// For each pattern of eight pixel bits, 0xFF in the bytes of the pixels set.
const std::array<std::uint64_t, 256>& pixelMasks() {
  static const std::array<std::uint64_t, 256> masks = [] {
    std::array<std::uint64_t, 256> m{};
    for (int bits = 0; bits < 256; ++bits) {
      // Filled as bytes in pixel order and then copied into the word, so the mask lines up with
      // pixels loaded by memcpy whatever the machine's byte order.
      std::uint8_t bytes[EgaModel::CellW];
      for (int x = 0; x < EgaModel::CellW; ++x) bytes[x] = (bits & (0x80 >> x)) ? 0xFF : 0;
      std::memcpy(&m[std::size_t(bits)], bytes, sizeof bytes);
    }
    return m;
  }();
  return masks;
}

// The eight pixels of one cell row, worked on as one word. Attributes have
// four bits, so XOR-ing keeps the low nibble of every byte. The two ways of
// drawing are template arguments so that a whole glyph in plain colours runs
// without a test per row.
template <bool keepOff, bool xorOn>
void drawCellRow(std::uint8_t* p, std::uint64_t mask, std::uint64_t on, std::uint64_t off) {
  std::uint64_t cur = 0;
  if constexpr (keepOff || xorOn) std::memcpy(&cur, p, sizeof cur);
  // Works on eight attributes at once: a pixel of 7 XOR-ed with 15 becomes 8, and no bit crosses
  // into a neighbour.
  const std::uint64_t set = xorOn ? (cur ^ on) & (kEachByte * 15) : on;
  const std::uint64_t clear = keepOff ? cur : off;
  const std::uint64_t out = (set & mask) | (clear & ~mask);
  std::memcpy(p, &out, sizeof out);
}

using RowDrawer = void (*)(std::uint8_t*, std::uint64_t, std::uint64_t, std::uint64_t);

RowDrawer rowDrawer(bool keepOff, bool xorOn) {
  if (keepOff) return xorOn ? drawCellRow<true, true> : drawCellRow<true, false>;
  return xorOn ? drawCellRow<false, true> : drawCellRow<false, false>;
}

template <bool keepOff, bool xorOn>
void drawRows(std::uint8_t* const* rows, const std::array<std::uint8_t, EgaModel::CellH>& bits, std::uint64_t on,
              std::uint64_t off) {
  const auto& masks = pixelMasks();
  for (int line = 0; line < EgaModel::CellH; ++line)
    drawCellRow<keepOff, xorOn>(rows[line], masks[bits[line]], on, off);
}

}  // namespace

void EgaModel::putCellRow(int row0, int col0, int line, std::uint8_t bits, std::uint8_t on, std::uint8_t off,
                          bool keepOff, bool xorOn) {
  // Multiplying by kEachByte repeats the attribute in all eight bytes: 0x0E becomes
  // 0x0E0E0E0E0E0E0E0E.
  rowDrawer(keepOff, xorOn)(&pixels_[rowStart_[row0 * CellH + line] + col0 * CellW], pixelMasks()[bits],
                            on * kEachByte, off * kEachByte);
  markCell(row0, col0);
}

void EgaModel::putCell(int row0, int col0, const std::array<std::uint8_t, CellH>& rows, std::uint8_t on,
                       std::uint8_t off, bool keepOff, bool xorOn) {
  std::uint8_t* at[CellH];
  for (int line = 0; line < CellH; ++line) at[line] = &pixels_[rowStart_[row0 * CellH + line] + col0 * CellW];
  const std::uint64_t onBytes = on * kEachByte, offBytes = off * kEachByte;
  if (keepOff)
    xorOn ? drawRows<true, true>(at, rows, onBytes, offBytes) : drawRows<true, false>(at, rows, onBytes, offBytes);
  else
    xorOn ? drawRows<false, true>(at, rows, onBytes, offBytes)
          : drawRows<false, false>(at, rows, onBytes, offBytes);
  markCell(row0, col0);
}

void EgaModel::fillTextRows(int top0, int bottom0, std::uint8_t attr) {
  for (int y = top0 * CellH; y < (bottom0 + 1) * CellH; ++y) std::fill_n(&pixels_[rowStart_[y]], Width, attr);
  damageRows(top0, bottom0);
}

void EgaModel::scrollTextRows(int top0, int bottom0, std::uint8_t attr) {
  if (top0 == 0 && bottom0 == Rows - 1) {
    // The old top row becomes the bottom one. The fill below must come after this, since it finds
    // that row through the new rowStart_.
    setRing(ring_ + 1);
  } else {
    // Runs from the top down so that each line is read before it is overwritten. A span of one row
    // copies nothing and is only filled.
    for (int y = top0 * CellH; y < bottom0 * CellH; ++y)
      std::copy_n(&pixels_[rowStart_[y + CellH]], Width, &pixels_[rowStart_[y]]);
  }
  for (int y = bottom0 * CellH; y < (bottom0 + 1) * CellH; ++y) std::fill_n(&pixels_[rowStart_[y]], Width, attr);
  damageRows(top0, bottom0);
}

void EgaModel::scrollCellRows(int top0, int bottom0, Cell blank) {
  Cell* first = &cells_[std::size_t(top0) * Cols];
  // A forward copy suits this overlap because the destination lies before the source.
  std::copy(first + Cols, first + std::size_t(bottom0 - top0 + 1) * Cols, first);
  std::fill_n(&cells_[std::size_t(bottom0) * Cols], Cols, blank);
  damageRows(top0, bottom0);
}

void EgaModel::fillCellRows(int top0, int bottom0, Cell blank) {
  std::fill(&cells_[std::size_t(top0) * Cols], &cells_[std::size_t(bottom0 + 1) * Cols], blank);
  damageRows(top0, bottom0);
}

void EgaModel::damageRows(int top0, int bottom0) {
  // The damage of rows [0, r) for every r: a span of rows is two lookups.
  static const std::array<std::bitset<Cols * Rows>, Rows + 1> rowsAbove = [] {
    std::array<std::bitset<Cols * Rows>, Rows + 1> a{};
    for (int r = 1; r <= Rows; ++r) {
      a[r] = a[r - 1];
      for (int c = 0; c < Cols; ++c) a[r].set((r - 1) * Cols + c);
    }
    return a;
  }();
  // For rows 2 to 4 this takes the cells of rows 0 to 4 and removes those of rows 0 and 1. The
  // whole span shares one version step.
  damage_ |= rowsAbove[bottom0 + 1] & ~rowsAbove[top0];
  ++version_;
  for (int r = top0; r <= bottom0; ++r) rowVersion_[std::size_t(r)] = version_;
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
  // Only the version rises: a cursor move leaves the damage and the row versions alone, so a
  // presenter has to compare the cursor itself.
  ++version_;
}

void EgaModel::renderCell(int row0, int col0, std::array<Rgb, CellW * CellH>& out) const {
  if (mode_ == ScreenMode::Graphics) {
    for (int y = 0; y < CellH; ++y)
      for (int x = 0; x < CellW; ++x) out[y * CellW + x] = colourOf(pixel(col0 * CellW + x, row0 * CellH + y));
    return;
  }
  const Cell& c = cell(row0, col0);
  // The background uses three bits, so bit 7 of the attribute has no effect here: 0x9E gives
  // foreground 14 on background 1.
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
        for (int x = 0; x < CellW; ++x) out[(r * CellH + y) * Width + c * CellW + x] = cellPixels[y * CellW + x];
    }
}

}  // namespace pix
