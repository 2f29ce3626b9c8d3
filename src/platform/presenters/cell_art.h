#pragma once
// A terminal cell can show one character in two colours. For a cell of the
// graphics screen that is no glyph of the font (an outline crossing it, the
// edge of a filled panel) this picks the block or line character that looks
// most like its pixels.
#include <array>

#include "platform/console/ega_model.h"

namespace pix {

struct CellArt {
  char32_t ch = U' ';
  Rgb fg, bg;
  bool operator==(const CellArt&) const = default;
};

using CellPixels = std::array<Rgb, EgaModel::CellW * EgaModel::CellH>;

// The colour covering most of the cell is the background; every other pixel
// counts as drawn, shown in the commonest of the other colours.
CellArt chooseCellArt(const CellPixels& pixels);

}  // namespace pix
