#pragma once
// What the terminal shows, kept beside what it should show, so that only the
// cells that differ are written: runs of neighbours without cursor moves, a
// short hop over a few unchanged cells by rewriting them, colours only when
// they change.
#include <array>
#include <bitset>
#include <optional>
#include <string>

#include "platform/presenters/cell_art.h"
#include "platform/presenters/term_colour.h"

namespace pix {

inline constexpr int kTermCols = EgaModel::Cols, kTermRows = EgaModel::Rows;
using TermCells = std::array<CellArt, kTermCols * kTermRows>;

struct TermCursor {
  int row = 0, col = 0;  // 0-based
  bool visible = false;
  bool operator==(const TermCursor&) const = default;
};

class ScreenWriter {
 public:
  // Without colours (ColourDepth::None) a cell's background is either the
  // screen's own (given as black) or stands out from it (white): shown in
  // reverse video, turned on by `reverse` and off by `plain`.
  ScreenWriter(ColourDepth depth, std::string hideCursor, std::string showCursor, std::string reverse = "\x1b[7m",
               std::string plain = "\x1b[m");

  // The terminal's cells, pen and cursor are unknown (it was cleared, resized,
  // or another program had it): the next update writes everything.
  void forget();

  // The bytes that bring the terminal from what it shows to `want`.
  std::string update(const TermCells& want, TermCursor cursor);

 private:
  void moveTo(std::string& out, int row, int col, const TermCells& want);
  void setPen(std::string& out, const CellArt& c);
  void put(std::string& out, const CellArt& c);

  ColourDepth depth_;
  std::string hideCursor_, showCursor_, reverse_, plain_;
  TermCells shown_{};
  std::bitset<kTermCols * kTermRows> known_;
  std::optional<Rgb> penFg_, penBg_;
  int row_ = -1, col_ = -1;  // -1: where the cursor is, is not known
  std::optional<bool> cursorShown_;
};

// The same cell as the terminal would show it: a blank has no foreground.
CellArt canonical(CellArt c);

// A cell for a terminal without colours: white on black where its
// background is the screen's, black on white (reverse video) elsewhere.
CellArt withoutColour(CellArt c, Rgb screenBackground);

}  // namespace pix
