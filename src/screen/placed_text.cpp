// Draws a screen's placed texts in order, changing colour only where it changes.
#include "screen/placed_text.h"

#include "platform/services.h"

namespace pix {

void drawPlacedTexts(Services& sys, int background, const std::vector<PlacedText>& lines) {
  int colour = -1;
  for (const auto& l : lines) {
    if (l.colour != colour) sys.SetColours(l.colour, background);
    colour = l.colour;
    sys.MoveCursor(l.row, l.column);
    sys.PutLine(l.text);
  }
}

}  // namespace pix
