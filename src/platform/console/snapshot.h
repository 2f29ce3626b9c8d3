#pragma once
// What a person sees, in files: the screen as a PNG and as 25 lines of text.
#include <string>
#include <vector>

#include "platform/console/ega_model.h"
#include "platform/text.h"

namespace pix {

// How one cell reads. A cell all of one colour is a blank; a cell that is one
// glyph of the font in one colour on another is that glyph (the colour covering
// more of the cell is the background; among identical glyphs the lowest code
// wins, printable ASCII first); anything else is not a character.
struct CellReading {
  bool isGlyph = false;  // false: mixed pixels that are no single glyph
  std::uint8_t code = ' ';
  Rgb fg, bg;  // for a non-glyph cell: the two colours covering most of it
};
CellReading readCell(const EgaModel& model, int row0, int col0);

// 25 lines of 80 cells, UTF-8, a non-glyph cell as U+FFFD, each ended by "\n".
std::string screenText(const EgaModel& model);

// Writes NAME.png and NAME.txt into dir. Throws std::runtime_error on failure.
void writeSnapshot(const EgaModel& model, const std::string& dir, const std::string& name);
void writePng(const EgaModel& model, const std::string& path);

}  // namespace pix
