#pragma once
// The one truth about the screen. Console operations write it; presenters and
// snapshots only read it (and take its damage).
#include <array>
#include <bitset>
#include <cstdint>

namespace pix {

enum class ScreenMode { Text, Graphics };

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// EGA colour value bits, from bit 5 down: red 1/3, green 1/3, blue 1/3,
// red 2/3, green 2/3, blue 2/3.
constexpr Rgb egaRgb(int value) {
  auto ch = [value](int low, int high) {
    return std::uint8_t(((value >> low) & 1) * 0x55 + ((value >> high) & 1) * 0xAA);
  };
  return Rgb{ch(5, 2), ch(4, 1), ch(3, 0)};
}

// Attributes 0-15 after a mode change.
inline constexpr std::array<std::uint8_t, 16> kDefaultPalette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                                 56, 57, 58, 59, 60, 61, 62, 63};

// One cell of the 80x25 text screen: a code page 437 character and its
// attribute (foreground in the low nibble, background in the high nibble).
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

class EgaModel {
 public:
  static constexpr int Width = 640, Height = 350, Cols = 80, Rows = 25, CellW = 8, CellH = 14;

  EgaModel();

  ScreenMode mode() const { return mode_; }
  // Switches the adapter's mode: clears both screens, default palette.
  void setMode(ScreenMode m);

  std::uint8_t pixel(int x, int y) const { return pixels_[rowStart_[y] + x]; }
  // Screen line y of the graphics screen, Width attributes: whole lines
  // compare and copy at once.
  const std::uint8_t* pixelRow(int y) const { return &pixels_[rowStart_[y]]; }
  void setPixel(int x, int y, std::uint8_t attr) {
    std::uint8_t& p = pixels_[rowStart_[y] + x];
    if (p != attr) {
      p = attr;
      markCell(y / CellH, x / CellW);
    }
  }
  // Eight pixels of one cell row at once: bits set take `on`, the others
  // `off` (or keep their colour when keepOff), XOR-ing with `on` when xorOn.
  void putCellRow(int row0, int col0, int line, std::uint8_t bits, std::uint8_t on, std::uint8_t off, bool keepOff,
                  bool xorOn);
  // All rows of one cell at once, as putCellRow row by row would draw them.
  void putCell(int row0, int col0, const std::array<std::uint8_t, CellH>& rows, std::uint8_t on, std::uint8_t off,
               bool keepOff, bool xorOn);
  // Fills whole text rows [top0, bottom0] of the graphics screen with attr.
  void fillTextRows(int top0, int bottom0, std::uint8_t attr);
  // Moves text rows top0+1..bottom0 of the graphics screen up by one text row
  // and fills bottom0 with attr. The whole screen scrolls without moving a
  // pixel: its rows form a ring.
  void scrollTextRows(int top0, int bottom0, std::uint8_t attr);
  const Cell& cell(int row0, int col0) const { return cells_[row0 * Cols + col0]; }
  void setCell(int row0, int col0, Cell c) {
    Cell& cur = cells_[row0 * Cols + col0];
    if (!(cur == c)) {
      cur = c;
      markCell(row0, col0);
    }
  }

  // Text rows [top0, bottom0] of the text screen: moved up by one row, the
  // bottom row made `blank` / all made `blank`. Whole rows move at once and
  // are damaged as rows.
  void scrollCellRows(int top0, int bottom0, Cell blank);
  void fillCellRows(int top0, int bottom0, Cell blank);

  std::uint8_t paletteEntry(int attr) const { return palette_[attr & 15]; }
  void setPaletteEntry(int attr, std::uint8_t value);
  Rgb colourOf(int attr) const { return egaRgb(palette_[attr & 15]); }

  // The text cursor as the adapter shows it (0-based), and whether it shows.
  int cursorRow() const { return cursorRow_; }
  int cursorCol() const { return cursorCol_; }
  bool cursorVisible() const { return cursorVisible_; }
  void setCursor(int row0, int col0, bool visible);

  // Damage: cells whose look may have changed since the last takeDamage().
  // A palette change damages every cell.
  void markCell(int row0, int col0) {
    damage_.set(row0 * Cols + col0);
    rowVersion_[row0] = ++version_;
  }
  void markAll() {
    damage_.set();
    rowVersion_.fill(++version_);
  }
  std::bitset<Cols * Rows> takeDamage() {
    auto d = damage_;
    damage_.reset();
    return d;
  }
  bool damaged() const { return damage_.any(); }
  // Grows with every change; presenters compare it to know a redraw is due.
  std::uint64_t version() const { return version_; }
  // The version at the last damage of a row of cells: a row whose number
  // stands still looks as it did (the cursor aside), whoever took the damage.
  std::uint64_t rowVersion(int row0) const { return rowVersion_[row0]; }

  // The picture as shown: attributes through the palette (text mode: cells
  // drawn with the font), 640x350.
  void render(std::array<Rgb, Width * Height>& out) const;
  // Colours of the 8x14 pixels of one cell as shown (row-major).
  void renderCell(int row0, int col0, std::array<Rgb, CellW * CellH>& out) const;

 private:
  ScreenMode mode_ = ScreenMode::Text;
  void setRing(int offset);
  void damageRows(int top0, int bottom0);
  std::array<std::uint8_t, Width * Height> pixels_{};
  std::array<int, Height> rowStart_{};
  int ring_ = 0;
  std::array<Cell, Cols * Rows> cells_{};
  std::array<std::uint8_t, 16> palette_ = kDefaultPalette;
  int cursorRow_ = 0, cursorCol_ = 0;
  bool cursorVisible_ = false;
  std::bitset<Cols * Rows> damage_;
  std::uint64_t version_ = 0;
  std::array<std::uint64_t, Rows> rowVersion_{};
};

}  // namespace pix
