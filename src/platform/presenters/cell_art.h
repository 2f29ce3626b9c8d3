#pragma once
// A terminal cell can show one character in two colours. For a cell of the
// graphics screen that is no glyph of the font (an outline crossing it, the
// edge of a filled panel) this picks the block or line character that looks
// most like its pixels.
#include <array>
#include <optional>

#include "platform/console/ega_model.h"

namespace pix {

struct CellArt {
  char32_t ch = U' ';
  Rgb fg, bg;
  bool operator==(const CellArt&) const = default;
};

using CellPixels = std::array<Rgb, EgaModel::CellW * EgaModel::CellH>;

// The characters a terminal's font can be trusted to have.
enum class CellCharset {
  Full,          // block elements, quadrants and lines
  LinuxConsole,  // lines, the full and the lower half block only
};

// The pixels just outside a cell, for outlines that run on into the next
// cell: the row above and below it, the column left and right of it; none
// where the cell lies at the screen's edge.
struct CellSurround {
  std::optional<std::array<Rgb, EgaModel::CellW>> above, below;
  std::optional<std::array<Rgb, EgaModel::CellH>> left, right;
};

// Whether the charset has this block or line character (any other
// character is taken to be there).
bool cellCharsetHas(CellCharset charset, char32_t ch);

// A cell that holds an outline (colours one pixel wide, crossing areas of
// fill or margin) shows the outline: its character in the outline's colour
// on the commonest area colour. A two-colour dashed outline takes its
// colours in turn from cell to cell (`oddCell`: (row + column) is odd), so
// the dashes still read along every side. Any other cell: the colour
// covering most of it is the background and every other pixel counts as
// drawn, shown in the commonest of the other colours.
// An outline drawn on a cell's last pixel row or column turns its corner
// in the next cell: a line that ends on the cell's edge where, just across
// it, the outline goes on (`around`), is that corner (or tee), so a panel
// shows its four corners however its outline falls on the cells.
CellArt chooseCellArt(const CellPixels& pixels, bool oddCell = false, CellCharset charset = CellCharset::Full,
                      const CellSurround* around = nullptr);

}  // namespace pix
