#pragma once
// Texts placed with MoveCursor and written with PutLine, as data.
#include <vector>

namespace pix {
class Services;

// A text placed with MoveCursor and written with PutLine in a colour.
struct PlacedText {
  int row, column, colour;
  const char* text;
};

// Draws the lines in order; the colour is set (with the given background
// colour value) whenever it changes from one line to the next.
void drawPlacedTexts(Services& sys, int background, const std::vector<PlacedText>& lines);

}  // namespace pix
